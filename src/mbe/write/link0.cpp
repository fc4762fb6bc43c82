// Link 0 lines that name files.
#include "mbe/write/link0.h"

#include <cctype>

#include "chem/link0.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view WRITTEN_KEYS[] = {
    key_word(CHECKPOINT_KEY), key_word(READ_WRITE_FILE_KEY), key_word(INTEGRAL_FILE_KEY),
    key_word(DERIVATIVE_FILE_KEY), key_word(SAVED_CHECKPOINT_KEY)};

bool blank(char c) {
  return BLANKS.find(c) != std::string_view::npos;
}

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

Link0Line read_link0_line(std::string_view text) {
  Link0Line l;
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || text[i] != '%') return l;
  const std::size_t key_start = ++i;
  while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
  std::string key;
  for (std::size_t k = key_start; k < i; ++k) key += ascii_lower(text[k]);
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || text[i] != '=') return l;
  const std::size_t head_end = ++i;
  while (i < text.size() && blank(text[i])) ++i;
  std::size_t end = text.size();
  while (end > i && blank(text[end - 1])) --end;
  for (std::string_view w : WRITTEN_KEYS) {
    if (key == w) {
      l.kind = Link0Line::written;
      l.checkpoint = key == key_word(CHECKPOINT_KEY);
    }
  }
  if (key == key_word(OLD_CHECKPOINT_KEY)) l.kind = Link0Line::old_checkpoint;
  if (l.kind == Link0Line::none) return l;
  l.head = std::string(text.substr(0, head_end));
  l.value = std::string(text.substr(i, end - i));
  return l;
}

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
