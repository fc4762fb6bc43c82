// The companions' text kit.
#include "tool/text.h"

#include <algorithm>
#include <cmath>

namespace quindrelax {

namespace {

bool control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    default:
      break;
  }
  if (control(c)) {
    const auto u = static_cast<unsigned char>(c);
    out += '\\';
    out += static_cast<char>('0' + (u >> 6));
    out += static_cast<char>('0' + ((u >> 3) & 7));
    out += static_cast<char>('0' + (u & 7));
    return;
  }
  out += c;
}

bool same_letter(char a, char b) {
  return ascii_lower(a) == ascii_lower(b);
}

}  // namespace

std::string_view without_blanks(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view without_leading_blanks(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  return text.substr(first == std::string_view::npos ? text.size() : first);
}

std::string_view without_trailing_blanks(std::string_view text, std::string_view blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

bool only_blanks(std::string_view text, std::string_view blanks) {
  return text.find_first_not_of(blanks) == std::string_view::npos;
}

std::vector<std::string_view> words(std::string_view text, std::string_view blanks) {
  std::vector<std::string_view> out;
  for (;;) {
    text = without_leading_blanks(text, blanks);
    if (text.empty()) return out;
    const std::size_t end = std::min(text.find_first_of(blanks), text.size());
    out.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

std::string_view first_word(std::string_view text, std::string_view blanks) {
  text = without_leading_blanks(text, blanks);
  return text.substr(0, text.find_first_of(blanks));
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_letter);
}

bool starts_ignoring_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(), same_letter);
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  return part.empty() ||
         std::search(text.begin(), text.end(), part.begin(), part.end(), same_letter) != text.end();
}

std::optional<double> whole_real(std::string_view token, Plus plus) {
  if (!text_detail::drop_plus(token, plus) || token.empty()) return std::nullopt;
  double value = 0;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), control);
}

std::string c_quoted(std::string_view text, std::size_t limit) {
  std::string out = "\"";
  for (char c : text.substr(0, limit)) append_escaped(out, c);
  if (text.size() > limit) out += "...";
  return out + "\"";
}

std::string c_name(std::string_view name, std::size_t limit) {
  if (has_control_character(name)) return c_quoted(name, limit);
  std::string out(name.substr(0, limit));
  if (name.size() > limit) out += "...";
  return out;
}

std::string single_quoted(std::string_view text) {
  if (has_control_character(text)) return c_quoted(text, std::string_view::npos);
  std::string out = "'";
  out += text;
  out += '\'';
  return out;
}

std::string file_line(std::string_view file, int64_t line) {
  std::string out = c_name(file);
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
  }
  return out;
}

std::string file_place(std::string_view file, int64_t line) {
  std::string out = file_line(file, line);
  out += ": ";
  return out;
}

}  // namespace quindrelax
