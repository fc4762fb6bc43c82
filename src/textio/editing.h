// Output editing: the text, integer and fixed-point field editors, and the
// layouts that write records to a channel or lay them into a text field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "textio/fields.h"

namespace quindrelax {

struct Channel;

enum class EditKind { literal, text_field, integer_field, fixed_field, record_break };

// One element of an output layout; layouts are fixed arrays of these.
struct Edit {
  EditKind kind;
  std::string_view literal = {};  // literal: its text
  int width = 0;                  // integer and fixed-point fields
  int digits = 1;                 // integer: minimum digits; fixed-point: decimals
  int repeat = 1;                 // data fields: how many items in a row
};
inline constexpr Edit lit(std::string_view text) {
  return Edit{EditKind::literal, text};
}
inline constexpr Edit text_field() {
  return Edit{EditKind::text_field};
}
inline constexpr Edit int_field(int w, int m = 1) {
  return Edit{EditKind::integer_field, {}, w, m};
}
inline constexpr Edit fixed_field(int w, int d, int r = 1) {
  return Edit{EditKind::fixed_field, {}, w, d, r};
}
inline constexpr Edit record_break() {
  return Edit{EditKind::record_break};
}

// One value handed to an output write.
struct OutItem {
  enum Kind { text, integer, real } kind;
  std::string_view chars = {};
  int32_t integer_value = 0;
  double real_value = 0.0;
  OutItem(std::string_view t) : kind(text), chars(t) {}
  OutItem(int32_t v) : kind(integer), integer_value(v) {}
  OutItem(double v) : kind(real), real_value(v) {}
};

std::string edit_text(std::string_view item);
std::string edit_integer(int32_t value, int width, int min_digits);
std::string edit_fixed(double value, int width, int decimals);
// Appending forms of the editors, for records built in one buffer.
void append_integer(std::string& out, int32_t value, int width, int min_digits);
void append_fixed(std::string& out, double value, int width, int decimals);

// Writes the items under the layout to the channel, one record per record
// break plus one, each through write_record.
void write_formatted(Channel& channel, std::span<const Edit> layout,
                     std::initializer_list<OutItem> items);
// Lays the items out into the field, which is blanked first; error 66 on unit
// -5, "Internal Formatted Write", when the text would run past its end.
void format_into_field(Field& field, std::span<const Edit> layout,
                       std::initializer_list<OutItem> items);

}  // namespace quindrelax
