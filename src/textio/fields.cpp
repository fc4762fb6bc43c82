// Text fields: storing text into a field, blanks, searching, trimming, and
// substrings with their range check.
#include "textio/fields.h"

#include <algorithm>
#include <cstring>

#include "textio/errors.h"

namespace quindrelax {

Field make_field(std::size_t length) {
  return Field(length, ' ');
}

void store_text(char* chars, std::size_t length, std::string_view text) {
  std::size_t n = std::min(length, text.size());
  std::memcpy(chars, text.data(), n);
  std::memset(chars + n, ' ', length - n);
}

void store_text(Field& field, std::string_view text) {
  store_text(field.data(), field.size(), text);
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

int32_t find_first(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 1;
  std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t trimmed_length(std::string_view text) {
  // Fields are mostly blanks after a short text (a typed definition in its
  // 2000 characters, a template line in its 200), so the blanks at the end
  // are passed over 32 and then eight at a time before the last few one by
  // one.
  constexpr uint64_t eight_blanks = 0x2020202020202020u;
  const char* const begin = text.data();
  const char* end = begin + text.size();
  while (end - begin >= 32) {
    uint64_t words[4];
    std::memcpy(words, end - 32, 32);
    if (((words[0] ^ eight_blanks) | (words[1] ^ eight_blanks) | (words[2] ^ eight_blanks) |
         (words[3] ^ eight_blanks)) != 0) {
      break;
    }
    end -= 32;
  }
  while (end - begin >= 8) {
    uint64_t word;
    std::memcpy(&word, end - 8, 8);
    if (word != eight_blanks) break;
    end -= 8;
  }
  while (end != begin && end[-1] == ' ') --end;
  return static_cast<int32_t>(end - begin);
}

std::string_view trimmed(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(trimmed_length(text)));
}

std::string_view substring(std::string_view text, int32_t a, int32_t b) {
  if (b < a) return {};
  return text.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

void check_substring(std::string_view name, int64_t start, int64_t end, int64_t length) {
  if (start > end) return;
  if (start < 1) {
    fatal_bounds_error(5, "Variable " + std::string(name) + " has substring starting point " +
                              std::to_string(start) + " which is less than one");
  }
  if (end > length) {
    fatal_bounds_error(
        4, "Variable " + std::string(name) + " has substring ending point " + std::to_string(end) +
               " which is greater than the variable length of " + std::to_string(length));
  }
}

}  // namespace quindrelax
