// Real conversion: a numeric token of the free-form reader to a double,
// correctly rounded, through std::from_chars.
#pragma once

#include <string_view>

namespace quindrelax {

// Converts a token that passed the free-form token syntax: an optional sign,
// digits with at most one period, and an exponent (a letter E, D or Q in
// either case with an optional signed number, or a sign directly followed by
// digits); or one of the words of convert_word. Correctly rounded, ties to
// even; a result below half the smallest subnormal is a zero of the token's
// sign. Returns false on overflow (error 64 for the caller) or a bad token,
// leaving value unchanged.
bool convert_real(std::string_view token, double& value);

// The exact path of convert_real for the plainest form, [-]digits[.digits]
// at the start of [first, last): at most 19 digits after leading zeros,
// whose value is at most 2^53, at most 22 digits after the period. Returns where the number ends,
// having set value to the correctly rounded double, or nullptr (value
// unchanged) when the text there is not of that form; std::from_chars then
// takes it.
const char* convert_short_decimal(const char* first, const char* last, double& value);

// The words Inf, Infinity, NaN and NaN(chars) in any case, chars being
// letters, digits and underscores; `word` is the token after its sign.
// Returns false, leaving value unchanged, for any other word.
bool convert_word(std::string_view word, bool negative, double& value);

}  // namespace quindrelax
