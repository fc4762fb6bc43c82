// Text fields: the field type, the operations on its characters, and
// substrings with their range check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quindrelax {

// A field of declared length L is a std::string of exactly L bytes, padded on
// the right with blanks (code 32). Only code 32 is a blank. The type does not
// hold the length fixed; the services do: make_field sets it, and store_text,
// read_record and format_into_field write a field in place without changing
// its size. Nothing else resizes a field.
using Field = std::string;

Field make_field(std::size_t length);                  // L blanks
void store_text(Field& field, std::string_view text);  // pad or cut to the field's length
void store_text(char* chars, std::size_t length, std::string_view text);

bool is_blank(std::string_view text);  // every character is code 32 (true for empty text)
// Smallest position (from 1) where pattern starts in text; 0 when absent or
// longer than text; 1 for an empty pattern. Case-sensitive, byte for byte.
int32_t find_first(std::string_view text, std::string_view pattern);
int32_t trimmed_length(std::string_view text);    // length without trailing code-32 blanks
std::string_view trimmed(std::string_view text);  // the first trimmed_length characters

// Substrings: an empty one (start > end) passes; otherwise fatal error 408
// with the bounds diagnostic, check 5 when start is below 1, check 4 when end
// is above the declared length.
void check_substring(std::string_view name, int64_t start, int64_t end, int64_t length);
// Characters a to b inclusive (positions from 1); empty when b < a. The
// caller has already checked the positions with check_substring.
std::string_view substring(std::string_view text, int32_t a, int32_t b);

}  // namespace quindrelax
