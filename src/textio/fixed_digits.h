// Fixed-point text of a double with a given number of decimals, as
// std::to_chars(first, last, value, std::chars_format::fixed, decimals)
// writes it, character for character. Private to src/textio/.
#pragma once

#include <charconv>
#include <cstddef>

namespace quindrelax {

// Writes [-]digits[.decimals] into [first, last) and returns where the text
// ends, with ec set as std::to_chars sets it. The common case (a magnitude
// below 2^52, at most 18 decimals, room for 19 characters more than the
// decimals) is worked out exactly in integer arithmetic, about twice as fast
// as the general conversion; every other value goes to std::to_chars itself.
std::to_chars_result fixed_chars(char* first, char* last, double value, int decimals);

// The same exact path laid out as a fixed-point field of `width` characters
// at `field`: the text (a minus sign for a negative value other than -0.0,
// the integer digits, the period, the decimals) right-aligned behind blanks.
// Returns false, having written nothing, when the value is not in the range
// of the exact path or its text does not fit the width; the caller then
// lays the field out the general way.
bool fixed_field(char* field, std::size_t width, double value, int decimals);

}  // namespace quindrelax
