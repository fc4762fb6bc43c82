// A small JSON writer: strings escaped, bytes that are not UTF-8 replaced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quindrelax {

// Appends text as a JSON string with its quotes. Control characters are
// escaped; a byte that does not belong to a valid UTF-8 sequence becomes
// U+FFFD, so that the document stays valid whatever a label or path holds.
void append_json_string(std::string& out, std::string_view text);

// Appends ", \"name\": " and the value: a string as above, or a number.
void append_json_field(std::string& out, const char* name, std::string_view text);
void append_json_field(std::string& out, const char* name, int64_t value);

// Appends the numbers as a JSON array: [1, 2, 3].
void append_json_numbers(std::string& out, std::span<const int32_t> numbers);

}  // namespace quindrelax
