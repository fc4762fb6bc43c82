// What the list reader makes of a capital shortcut, of decimals, and of
// characters beyond ASCII.
#include "plan/list_hints.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fragments/fragments.h"
#include "textio/fields.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

Problem problem(const Problem& at, ProblemKind kind, std::string message) {
  Problem p = at;
  p.kind = kind;
  p.message = std::move(message);
  return p;
}

// The numbers of an item with a full stop: "8.9" is read as 8.
void decimals(std::string_view item, const Problem& at, Problems& out) {
  item = without_blanks(item);
  const std::size_t end = item.find_first_of(" \t/");
  const std::string_view value = item.substr(0, end);
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos) return;
  // The number the full stop is in: from the hyphen of a range before it
  // to the hyphen after it.
  const std::size_t hyphen = value.find('-');
  const std::size_t start = hyphen != std::string_view::npos && hyphen < dot ? hyphen + 1 : 0;
  const std::size_t stop = value.find('-', dot);
  const std::string_view number =
      value.substr(start, stop == value.npos ? value.npos : stop - start);
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = number.substr(point + 1);
  bool digits = !whole.empty() && !fraction.empty();
  for (char c : whole) digits = digits && is_digit(c);
  for (char c : fraction) digits = digits && is_digit(c);
  std::string message = "the number " + c_quoted(number) + " is read as " +
                        (whole.empty() ? std::string("0") : std::string(whole)) +
                        ": the list reader drops what follows the full stop";
  if (digits) {
    message += "; if it stands for atoms " + std::string(whole) + " and " + std::string(fraction) +
               ", write " + c_quoted(std::string(whole) + "," + std::string(fraction));
  }
  out.push_back(problem(at, ProblemKind::decimal_in_list, message + "."));
}

struct Character {
  uint32_t code = 0;  // 0: a byte that does not begin a UTF-8 sequence
  std::size_t length = 1;
};

Character character_at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
  if (n == 0 || i + n > s.size()) return {};
  uint32_t code = c & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (b(i + k) & 0x3Fu);
  }
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  return {code, n};
}

struct Known {
  uint32_t code;
  const char* name;
  const char* instead;  // what to type
};

// The characters beyond ASCII that word processors and web pages put into
// lists of numbers.
constexpr Known known[] = {
    {0x00A0, "NO-BREAK SPACE", ","},
    {0x2009, "THIN SPACE", ","},
    {0x202F, "NARROW NO-BREAK SPACE", ","},
    {0x2010, "HYPHEN", "-"},
    {0x2011, "NON-BREAKING HYPHEN", "-"},
    {0x2012, "FIGURE DASH", "-"},
    {0x2013, "EN DASH", "-"},
    {0x2014, "EM DASH", "-"},
    {0x2212, "MINUS SIGN", "-"},
    {0xFE63, "SMALL HYPHEN-MINUS", "-"},
    {0xFF0D, "FULLWIDTH HYPHEN-MINUS", "-"},
    {0xFF0C, "FULLWIDTH COMMA", ","},
    {0x3001, "IDEOGRAPHIC COMMA", ","},
    {0x060C, "ARABIC COMMA", ","},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE", ""},
    {0x200B, "ZERO WIDTH SPACE", ""},
};

void beyond_ascii(std::string_view text, const Problem& at, Problems& out) {
  std::size_t column = 0, found = 0;
  Character first;
  std::size_t first_at = 0, first_column = 0;
  for (std::size_t i = 0; i < text.size(); ++column) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Character c = character_at(text, i);
    if (found++ == 0) {
      first = c;
      first_at = i;
      first_column = column + 1;
    }
    i += c.length;
  }
  if (found == 0) return;
  char code[32];
  std::string what;
  const char* instead = nullptr;
  if (first.code == 0) {
    std::snprintf(code, sizeof code, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[first_at])));
    what = "the byte " + std::string(code) + ", which is not UTF-8 text,";
  } else {
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first.code));
    what = c_quoted(text.substr(first_at, first.length)) + " (" + code;
    for (const Known& k : known) {
      if (k.code == first.code) {
        what += std::string(" ") + k.name;
        instead = k.instead;
      }
    }
    what += ")";
  }
  std::string message = "the list holds " + what + " at character " + std::to_string(first_column);
  if (found > 1) message += " and " + std::to_string(found - 1) + " more beyond ASCII";
  message += "; the list reader takes only digits, \"-\" and \",\"";
  if (instead != nullptr && *instead != '\0') message += std::string(": type \"") + instead + "\"";
  if (instead != nullptr && *instead == '\0') message += ": delete it";
  out.push_back(problem(at, ProblemKind::non_ascii_character, message + "."));
}

}  // namespace

bool capital_shortcut(std::string_view definition) {
  // Only a definition that begins with a letter can be meant as the
  // shortcut; a list of numbers is told at its first character.
  const std::string_view text = without_blanks(definition);
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  if (text.find(SHORTCUT_LETTER) != std::string_view::npos) return false;
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  std::string word(text.substr(0, i));
  for (char& c : word) c = ascii_lower(c);
  if (word != SHORTCUT_LETTER && word != "all") return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!is_digit(text[k])) return false;
  }
  return true;
}

void list_hints(std::string_view definition, const Problem& at, Problems& out) {
  const std::string_view text =
      definition.substr(0, static_cast<std::size_t>(trimmed_length(definition)));
  if (capital_shortcut(text)) {
    std::string meant(without_blanks(text));
    for (char& c : meant) c = ascii_lower(c);
    out.push_back(problem(at, ProblemKind::shortcut_capital,
                          "the shortcut letter is a lowercase \"" + std::string(SHORTCUT_LETTER) +
                              "\": " + c_quoted(without_blanks(text)) +
                              " is read as an atom list; write " + c_quoted(meant) +
                              " for the shortcut."));
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    decimals(text.substr(start, end - start), at, out);
    start = end + 1;
  }
  beyond_ascii(text, at, out);
}

}  // namespace quindrelax
