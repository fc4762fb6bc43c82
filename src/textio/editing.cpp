// Output editing: the text, integer and fixed-point field editors, and the
// layout engine that writes records to a channel or lays them into a text
// field.
//
// The editors produce exactly the characters of their field. Digits come
// from std::to_chars, which converts the exact binary value of a double
// (correctly rounded, ties to even), so no decimal approximation ever stands
// between the value and its text.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string>

#include "textio/textio.h"

namespace {

void append_asterisks(std::string& out, int width) {
  out.append(static_cast<std::size_t>(width), '*');
}

// Right-aligns text in a field of the given width; the caller has checked
// that it fits.
void append_right_aligned(std::string& out, const char* text, std::size_t length, int width) {
  out.append(static_cast<std::size_t>(width) - length, ' ');
  out.append(text, length);
}

// Lower bound of the number of integer digits of a finite double, taken
// from its binary exponent alone: a magnitude of at least 2^e has at least
// floor(e * log10(2)) + 1 integer digits. (e * 78913) >> 18 is that floor
// for every exponent a double has. Magnitudes below 1 count as 1 digit (the
// 0 before the period).
int integer_digits_at_least(uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const int exponent = biased - 1023;
  if (exponent < 0) return 1;
  return ((exponent * 78913) >> 18) + 1;
}

// Edits an item of a kind the field cannot show. Layouts and their items are
// fixed when the program is built, so this is a defect of the caller; it
// shows as asterisks rather than as a number that might be taken for data.
void append_mismatch(std::string& out, const Edit& edit) {
  append_asterisks(out, edit.kind == EditKind::text_field ? 1 : (edit.width > 0 ? edit.width : 0));
}

void append_item(std::string& out, const Edit& edit, const OutItem& item) {
  switch (edit.kind) {
    case EditKind::text_field:
      if (item.kind != OutItem::text) return append_mismatch(out, edit);
      out.append(item.chars);
      return;
    case EditKind::integer_field:
      if (item.kind != OutItem::integer) return append_mismatch(out, edit);
      append_integer(out, item.integer_value, edit.width, edit.digits);
      return;
    case EditKind::fixed_field:
      if (item.kind != OutItem::real) return append_mismatch(out, edit);
      append_fixed(out, item.real_value, edit.width, edit.digits);
      return;
    case EditKind::literal:
    case EditKind::record_break:
      return;
  }
}

// Walks the layout. The sink owns the text being built (sink.text()), is told
// after every element that added to it (sink.piece_done()) and at every
// record break (sink.end_record()). When the items run out, the layout stops
// at the first data field left without one; items beyond the last data field
// are not used.
template <class Sink>
void lay_out(std::span<const Edit> layout, std::initializer_list<OutItem> items, Sink& sink) {
  const OutItem* next = items.begin();
  for (const Edit& edit : layout) {
    switch (edit.kind) {
      case EditKind::literal:
        sink.text().append(edit.literal);
        sink.piece_done();
        break;
      case EditKind::record_break:
        sink.end_record();
        break;
      case EditKind::text_field:
      case EditKind::integer_field:
      case EditKind::fixed_field:
        for (int i = 0; i < edit.repeat; ++i) {
          if (next == items.end()) return;
          append_item(sink.text(), edit, *next++);
          sink.piece_done();
        }
        break;
    }
  }
}

// Records of write_formatted are built in one buffer per thread, reused from
// record to record and from call to call, so a write allocates nothing once
// the buffer has grown to the program's longest record.
std::string& record_buffer() {
  thread_local std::string buffer;
  return buffer;
}

// A buffer grown by an exceptionally long record is given back rather than
// kept for the rest of the run.
constexpr std::size_t kept_capacity = 64 * 1024;

void release_if_huge(std::string& buffer) {
  if (buffer.capacity() > kept_capacity) std::string().swap(buffer);
}

struct ChannelSink {
  Channel& channel;
  std::string& record;
  std::string& text() { return record; }
  void piece_done() {}
  void end_record() {
    write_record(channel, record);
    record.clear();
  }
};

[[noreturn]] void field_overflow() {
  fatal_run_error(66, {UNIT_INTERNAL, "Internal Formatted Write"});
}

// Lays out into a fixed-length field: the text is built in a scratch buffer
// and each element is copied into the field once it is known to fit, so
// nothing is ever written past the field's end. The field is one record: a
// record break would need a second one, which is an overflow as well.
struct FieldSink {
  Field& field;
  std::string& scratch;
  std::size_t copied = 0;
  std::string& text() { return scratch; }
  void piece_done() {
    if (scratch.size() > field.size()) field_overflow();
    std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(copied), scratch.end(),
              field.begin() + static_cast<std::ptrdiff_t>(copied));
    copied = scratch.size();
  }
  void end_record() { field_overflow(); }
};

}  // namespace

std::string edit_text(std::string_view item) { return std::string(item); }

void append_integer(std::string& out, int32_t value, int width, int min_digits) {
  if (width <= 0) return;
  char text[16];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  const bool negative = value < 0;
  const char* digits = text + (negative ? 1 : 0);
  // The digits of the magnitude without leading zeros: none at all for 0,
  // which a minimum of one digit turns into the single digit 0.
  const int digit_count = value == 0 ? 0 : static_cast<int>(r.ptr - digits);
  const int zeros = min_digits > digit_count ? min_digits - digit_count : 0;
  const long long length = (negative ? 1LL : 0LL) + zeros + digit_count;
  if (length > width) return append_asterisks(out, width);
  out.append(static_cast<std::size_t>(width - length), ' ');
  if (negative) out.push_back('-');
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits, static_cast<std::size_t>(digit_count));
}

std::string edit_integer(int32_t value, int width, int min_digits) {
  std::string out;
  append_integer(out, value, width, min_digits);
  return out;
}

void append_fixed(std::string& out, double value, int width, int decimals) {
  if (width <= 0) return;
  if (decimals < 0) decimals = 0;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // A negative zero is written like zero; every other negative value keeps
  // its minus sign, even when all of its rounded digits are zeros.
  const bool negative = (bits >> 63) != 0 && value != 0.0;

  if (((bits >> 52) & 0x7ff) == 0x7ff) {
    // NaN whatever its sign and payload; infinities with their sign.
    const bool is_nan = (bits & 0x000f'ffff'ffff'ffffULL) != 0;
    const std::string_view text = is_nan ? "NaN" : (negative ? "-Infinity" : "Infinity");
    if (text.size() > static_cast<std::size_t>(width)) return append_asterisks(out, width);
    return append_right_aligned(out, text.data(), text.size(), width);
  }

  // Check the magnitude before converting: a huge value would otherwise have
  // all of its hundreds of integer digits printed only to be thrown away. The
  // text has at least this many characters (sign, integer digits, period,
  // decimals); the 0 of a magnitude below 1 may be dropped, so it counts only
  // for magnitudes of 1 and above.
  const int least_digits = integer_digits_at_least(bits);
  const long long least_length = (negative ? 1LL : 0LL) +
                                 ((bits & 0x7fff'ffff'ffff'ffffULL) >= 0x3ff0'0000'0000'0000ULL
                                      ? least_digits
                                      : 0) +
                                 1LL + decimals;
  if (least_length > width) return append_asterisks(out, width);

  // The text fits in sign + (least_digits + 1) digits (+1 for a rounding
  // carry) + period + decimals characters, at most width + 3.
  const std::size_t capacity = static_cast<std::size_t>(width) + 4;
  char small[64];
  std::string large;
  char* text = small;
  if (capacity > sizeof small) {
    large.resize(capacity);
    text = large.data();
  }
  const double shown = value == 0.0 ? 0.0 : value;
  const std::to_chars_result r =
      std::to_chars(text, text + capacity, shown, std::chars_format::fixed, decimals);
  std::size_t length = static_cast<std::size_t>(r.ptr - text);
  if (decimals == 0) text[length++] = '.';

  const std::size_t field = static_cast<std::size_t>(width);
  if (length <= field) return append_right_aligned(out, text, length, width);
  // One character too many: a field too narrow for the 0 before the period
  // drops that 0, as long as a decimal digit remains to show the value.
  const std::size_t sign = negative ? 1 : 0;
  if (length == field + 1 && decimals > 0 && text[sign] == '0' && text[sign + 1] == '.') {
    if (negative) out.push_back('-');
    out.append(text + sign + 1, length - sign - 1);
    return;
  }
  append_asterisks(out, width);
}

std::string edit_fixed(double value, int width, int decimals) {
  std::string out;
  append_fixed(out, value, width, decimals);
  return out;
}

void write_formatted(Channel& channel, std::span<const Edit> layout,
                     std::initializer_list<OutItem> items) {
  std::string& record = record_buffer();
  record.clear();
  ChannelSink sink{channel, record};
  lay_out(layout, items, sink);
  write_record(channel, record);
  record.clear();
  release_if_huge(record);
}

void format_into_field(Field& field, std::span<const Edit> layout,
                       std::initializer_list<OutItem> items) {
  field.assign(field.size(), ' ');
  thread_local std::string scratch;
  scratch.clear();
  FieldSink sink{field, scratch};
  lay_out(layout, items, sink);
  release_if_huge(scratch);
}
