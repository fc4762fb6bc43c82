// Link 0 lines that name files.
#include "mbe/write/link0.h"

#include <cctype>

#include "chem/link0.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// 60GB, 500MW, 1024, -1: a size in a list of files.
bool size_word(std::string_view text) {
  if (text == "-1") return true;
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == 0) return false;
  const std::string_view unit = text.substr(i);
  if (unit.empty()) return true;
  if (unit.size() != 2) return false;
  const char scale = ascii_lower(unit[0]), word = ascii_lower(unit[1]);
  return (scale == 'k' || scale == 'm' || scale == 'g' || scale == 't') &&
         (word == 'b' || word == 'w');
}

}  // namespace

std::vector<Link0Part> link0_parts(const Link0Line& line) {
  std::vector<Link0Part> parts;
  std::string_view value = line.value;
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view part = value.substr(0, comma);
    if (!part.empty() && (part.back() == '/' || part.back() == '\\' || size_word(part))) {
      parts.push_back({std::string(part), false});
    } else {
      const std::size_t slash = part.find_last_of("/\\");
      const std::string_view base = slash == std::string_view::npos ? part : part.substr(slash + 1);
      const std::size_t dot = base.rfind('.');
      std::string extension =
          dot == std::string_view::npos || dot == 0 ? std::string() : std::string(base.substr(dot));
      if (extension.empty() && line.checkpoint) extension = ".chk";
      parts.push_back({std::move(extension), true});
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return parts;
}

std::string link0_key(std::string_view head) {
  std::size_t i = head.find('%') + 1;
  std::string key;
  while (i < head.size() && std::isalnum(static_cast<unsigned char>(head[i])))
    key += ascii_lower(head[i++]);
  return key;
}

std::string own_link0_value(const std::vector<Link0Part>& parts, std::string_view stem) {
  int files = 0;
  for (const Link0Part& p : parts) files += p.file;
  std::string value;
  int k = 0;
  for (const Link0Part& p : parts) {
    if (!value.empty() || &p != &parts.front()) value += ',';
    if (!p.file) {
      value += p.text;
      continue;
    }
    value += stem;
    value += p.qualifier;
    if (files > 1) value += "_" + std::to_string(++k);
    value += p.text;
  }
  return value;
}

}  // namespace quindrelax
