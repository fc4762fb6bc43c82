// The companions' text kit: blanks and words, whole-token numbers, letters
// in any case, texts and file names as a user must see them, and the place
// "FILE:LINE: " a message begins with.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quindrelax {

// The sets of blanks. Each reader names the one of the text it reads:
// BLANKS, space and tab, for the companions' own files and options; SPACE,
// code 32 alone, for text of the program's line buffer and the names it
// opens (the program's only blank); LINE_BLANKS, space, tab and CR, for a
// line of a Gaussian input as Gaussian reads it (a CR LF file keeps its CR).
inline constexpr std::string_view BLANKS = " \t";
inline constexpr std::string_view SPACE = " ";
inline constexpr std::string_view LINE_BLANKS = " \t\r";

// The text without the blanks at its start and at its end.
std::string_view without_blanks(std::string_view text, std::string_view blanks = BLANKS);
// The text without the blanks at its start.
std::string_view without_leading_blanks(std::string_view text, std::string_view blanks = BLANKS);
// The text without the blanks at its end.
std::string_view without_trailing_blanks(std::string_view text, std::string_view blanks = BLANKS);
// True when the text is empty or holds only blanks.
bool only_blanks(std::string_view text, std::string_view blanks = BLANKS);
// The words of a text, in order: the runs of characters between blanks.
std::vector<std::string_view> words(std::string_view text, std::string_view blanks = BLANKS);
// The first word of a text; empty when it holds none.
std::string_view first_word(std::string_view text, std::string_view blanks = BLANKS);

// The ASCII digits 0 to 9, whatever the locale.
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// True when the text is not empty and holds only digits.
bool all_digits(std::string_view text);

// Letters compared in any case: the ASCII letters only, whatever the
// locale; every other byte stands for itself.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_ignoring_case(std::string_view text, std::string_view start);
bool contains_ignoring_case(std::string_view text, std::string_view part);

// Whole-token numbers: the token is read whole or not at all, no blank
// around it, nothing after the number. One rule for a sign: at most one,
// at the start; a minus where the type has one, a plus only where the
// caller takes it (Plus::taken), so that "+2" is refused by the readers
// whose users never write one and "+-1" by all. The rest is what
// std::from_chars reads in base 10 (integers) or in its general format
// (reals: "1.5", ".5", "2e-3"; no hexadecimal).
enum class Plus { refused, taken };

namespace text_detail {
// The token without the one plus sign the caller takes; false when the
// token holds a sign after it.
inline bool drop_plus(std::string_view& token, Plus plus) {
  if (plus == Plus::taken && !token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) return false;
  }
  return true;
}
}  // namespace text_detail

template <class Int>
std::optional<Int> whole_integer(std::string_view token, Plus plus = Plus::refused) {
  if (!text_detail::drop_plus(token, plus) || token.empty()) return std::nullopt;
  Int value{};
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A finite real; an infinity, a NaN and a number too large for a double
// are none.
std::optional<double> whole_real(std::string_view token, Plus plus = Plus::refused);

// The text holds a control character (codes 0-31 and 127), which no
// message, terminal or script can show as it is.
bool has_control_character(std::string_view text);

// A text between double quotes as a user must see it: control characters
// (codes 0-31 and 127), the backslash and the double quote written as C
// escapes ("\r", "\t", "\033"), cut after `limit` characters with "...".
std::string c_quoted(std::string_view text, std::size_t limit = 60);

// A file name as it is (cut after `limit` characters with "..."): quoted as
// by c_quoted when it holds a control character, so that "mol.gjf\r" is not
// taken for "mol.gjf" and no name can move the terminal's cursor.
std::string c_name(std::string_view name, std::size_t limit = std::string_view::npos);

// A value as the user gave it (an option's, a field's) between single
// quotes; one that holds a control character as c_quoted shows it, whole.
std::string single_quoted(std::string_view text);

// "FILE:LINE", or "FILE" for line 0, the file as c_name shows it: the one
// way a message names its place in a file. file_place adds the ": " a
// message goes on after.
std::string file_line(std::string_view file, int64_t line = 0);
std::string file_place(std::string_view file, int64_t line = 0);  // "FILE:LINE: "

}  // namespace quindrelax
