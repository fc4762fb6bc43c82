// The Units keyword of a route section. Keywords are separated by blanks,
// tabs or commas; a keyword's options follow "=" or "(", one word or a
// list in parentheses; the last length unit named wins, as Gaussian takes
// its options in order.
#include "chem/route_units.h"

#include <string>

#include "tool/text.h"

namespace quindrelax {

namespace {

std::string lowered(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = ascii_lower(c);
  return s;
}

bool keyword_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '#' || c == '\r' || c == '/';
}

}  // namespace

bool route_in_bohr(std::string_view route) {
  const std::string text = lowered(route);
  constexpr std::string_view KEY = "units";
  bool bohr = false;
  for (std::size_t at = text.find(KEY); at != std::string::npos; at = text.find(KEY, at + 1)) {
    if (at > 0 && !keyword_separator(text[at - 1])) continue;
    std::size_t i = at + KEY.size();
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && text[i] == ' ') ++i;
    } else if (i >= text.size() || text[i] != '(') {
      continue;  // another keyword that begins with "units"
    }
    std::string_view options;
    if (i < text.size() && text[i] == '(') {
      const std::size_t close = text.find(')', i);
      options = std::string_view(text).substr(
          i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    } else {
      std::size_t end = i;
      while (end < text.size() && !keyword_separator(text[end]) && text[end] != ')') ++end;
      options = std::string_view(text).substr(i, end - i);
    }
    std::size_t j = 0;
    while (j < options.size()) {
      while (j < options.size() && (options[j] == ',' || options[j] == ' ')) ++j;
      std::size_t end = j;
      while (end < options.size() && options[end] != ',' && options[end] != ' ') ++end;
      const std::string_view word = options.substr(j, end - j);
      if (word == "bohr" || word == "au") bohr = true;
      if (word == "ang" || word == "angstrom" || word == "angstroms") bohr = false;
      j = end;
    }
  }
  return bohr;
}

}  // namespace quindrelax
