// Output editing: the text, integer and fixed-point field editors, and the
// layout engine that writes records to a channel or lays them into a text
// field.
//
// The editors produce exactly the characters of their field. Digits come
// from std::to_chars, which converts the exact binary value of a double
// (correctly rounded, ties to even), so no decimal approximation ever stands
// between the value and its text; fixed-point fields go through
// fixed_chars, which gives the same text and works the common values out
// in exact integer arithmetic.
#include "textio/editing.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <string>

#include "textio/errors.h"
#include "textio/fixed_digits.h"
#include "textio/records.h"

namespace quindrelax {

namespace {

// ---------------------------------------------------------------------------
// Field editors

void put_asterisks(char* field, std::size_t width) {
  std::memset(field, '*', width);
}

// Writes the integer field into its `width` characters at `field`.
void put_integer(char* field, std::size_t width, int32_t value, int min_digits) {
  char text[16];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  const bool negative = value < 0;
  const char* digits = text + (negative ? 1 : 0);
  // The digits of the magnitude without leading zeros: none at all for 0,
  // which a minimum of one digit turns into the single digit 0.
  const std::size_t digit_count = value == 0 ? 0 : static_cast<std::size_t>(r.ptr - digits);
  const std::size_t wanted = min_digits > 0 ? static_cast<std::size_t>(min_digits) : 0;
  const std::size_t zeros = wanted > digit_count ? wanted - digit_count : 0;
  const std::size_t length = (negative ? 1 : 0) + zeros + digit_count;
  if (length > width) return put_asterisks(field, width);
  char* end = field + width;
  std::memset(field, ' ', width - length);
  if (negative) end[-static_cast<std::ptrdiff_t>(length)] = '-';
  std::memset(end - digit_count - zeros, '0', zeros);
  std::memcpy(end - digit_count, digits, digit_count);
}

// Lower bound of the number of integer digits of a finite double of
// magnitude 1 or more, taken from its binary exponent alone: a magnitude of
// at least 2^e has at least floor(e * log10(2)) + 1 integer digits, and
// (e * 78913) >> 18 is that floor for every exponent a double has.
std::size_t integer_digits_at_least(uint64_t bits) {
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  return static_cast<std::size_t>((exponent * 78913) >> 18) + 1;
}

// Composes the field of a fixed-point value in a work buffer and returns
// the field's first character; the field is `width` characters long. The
// buffer holds `lead` blanks (lead >= width) followed by `room` characters
// (room >= width + 4) where the text is converted, so a text shorter than
// the field is right-aligned simply by starting the field before it.
// Marked inline so that it is expanded in its callers: every coordinate of
// every atom line goes through here, and a call of its own (with the
// registers it saves) measurably adds to the cost of the conversion.
inline const char* compose_fixed(char* work, std::size_t lead, std::size_t room, std::size_t width,
                                 double value, int decimal_count) {
  char* const text = work + lead;
  const std::size_t decimals = decimal_count > 0 ? static_cast<std::size_t>(decimal_count) : 0;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint64_t magnitude = bits & 0x7fff'ffff'ffff'ffffULL;
  // A negative zero is written like zero; every other negative value keeps
  // its minus sign, even when all of its rounded digits are zeros.
  const bool negative = (bits >> 63) != 0 && magnitude != 0;

  if (magnitude >= 0x7ff0'0000'0000'0000ULL) [[unlikely]] {
    // NaN whatever its sign and payload; infinities with their sign.
    const std::string_view word =
        magnitude > 0x7ff0'0000'0000'0000ULL ? "NaN" : (negative ? "-Infinity" : "Infinity");
    if (word.size() > width) {
      std::memset(text, '*', width);
      return text;
    }
    std::memcpy(text, word.data(), word.size());
    return text + word.size() - width;
  }

  // Check the magnitude before converting: a huge value would otherwise have
  // all of its hundreds of integer digits printed only to be thrown away.
  // The text has at least sign, integer digits, period and decimals; the 0
  // of a magnitude below 1 may be dropped, so it does not count.
  const bool at_least_one = magnitude >= 0x3ff0'0000'0000'0000ULL;
  const std::size_t least_length =
      (negative ? 1 : 0) + (at_least_one ? integer_digits_at_least(bits) : 0) + 1 + decimals;
  if (least_length <= width) [[likely]] {
    // Past that check the text has at most one character more than the
    // field (the integer part has at most one digit more than the lower
    // bound, and a rounding carry cannot add another), the period of a
    // field without decimals included, so the room always suffices.
    const double shown = magnitude == 0 ? 0.0 : value;
    const std::to_chars_result r =
        fixed_chars(text, text + room, shown, static_cast<int>(decimals));
    char* end = r.ptr;
    if (decimals == 0) *end++ = '.';
    const std::size_t length = static_cast<std::size_t>(end - text);
    if (length <= width) [[likely]]
      return end - width;
    // One character too many: a field too narrow for the 0 before the
    // period drops that 0, as long as a decimal digit remains.
    const std::size_t sign = negative ? 1 : 0;
    if (length == width + 1 && decimals > 0 && text[sign] == '0' && text[sign + 1] == '.') {
      if (negative) text[1] = '-';
      return text + 1;
    }
  }
  std::memset(text, '*', width);
  return text;
}

// Fields up to this width are composed in a buffer on the stack, wider ones
// in a buffer of their own.
constexpr std::size_t stack_lead = 24;
constexpr std::size_t stack_room = 64;

// A field wider than the stack buffer, composed in a buffer of its own. Kept
// out of the editors themselves so that their common path stays small.
void put_wide_fixed(char* field, std::size_t width, double value, int decimals) {
  std::string work(width + width + 4, ' ');
  std::memcpy(field, compose_fixed(work.data(), width, width + 4, width, value, decimals), width);
}

// Writes the fixed-point field into its `width` characters at `field`.
void put_fixed(char* field, std::size_t width, double value, int decimals) {
  // Nearly every coordinate fits its field by the exact path, which lays
  // it out in place.
  if (fixed_field(field, width, value, decimals)) [[likely]]
    return;
  if (width > stack_lead) [[unlikely]]
    return put_wide_fixed(field, width, value, decimals);
  char work[stack_lead + stack_room];
  std::memset(work, ' ', stack_lead);
  std::memcpy(field, compose_fixed(work, stack_lead, stack_room, width, value, decimals), width);
}

// The text being built, as a string: extend() adds n characters at its end
// and returns the first of them, for an editor to fill.
char* extend(std::string& out, std::size_t n) {
  const std::size_t start = out.size();
  out.resize(start + n);
  return out.data() + start;
}

// The record being built by write_formatted: on the stack while it fits,
// as nearly every record does, with room left for its CR LF; a longer one
// moves on into a buffer kept per thread (see output_record below).
struct RecordText {
  char small[256];
  std::size_t size = 0;
  std::string* large = nullptr;
};

char* extend_large(RecordText& out, std::size_t n);

inline char* extend(RecordText& out, std::size_t n) {
  if (out.large == nullptr && n <= sizeof out.small - 2 - out.size) [[likely]] {
    char* at = out.small + out.size;
    out.size += n;
    return at;
  }
  return extend_large(out, n);
}

template <class Text>
void put_text(Text& out, std::string_view text) {
  if (!text.empty()) std::memcpy(extend(out, text.size()), text.data(), text.size());
}

std::size_t width_of(int width) {
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

// ---------------------------------------------------------------------------
// Layouts

// Edits an item of a kind the field cannot show. Layouts and their items are
// fixed when the program is built, so this is a defect of the caller; it
// shows as asterisks rather than as a number that might be taken for data.
template <class Text>
void append_mismatch(Text& out, const Edit& edit) {
  const std::size_t n = edit.kind == EditKind::text_field ? 1 : width_of(edit.width);
  std::memset(extend(out, n), '*', n);
}

template <class Text>
void append_item(Text& out, const Edit& edit, const OutItem& item) {
  switch (edit.kind) {
    case EditKind::text_field:
      if (item.kind != OutItem::text) return append_mismatch(out, edit);
      put_text(out, item.chars);
      return;
    case EditKind::integer_field: {
      if (item.kind != OutItem::integer) return append_mismatch(out, edit);
      const std::size_t w = width_of(edit.width);
      put_integer(extend(out, w), w, item.integer_value, edit.digits);
      return;
    }
    case EditKind::fixed_field: {
      if (item.kind != OutItem::real) return append_mismatch(out, edit);
      if (edit.width <= 0) return;
      const std::size_t w = static_cast<std::size_t>(edit.width);
      put_fixed(extend(out, w), w, item.real_value, edit.digits);
      return;
    }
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
        put_text(sink.text(), edit.literal);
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

// Records of write_formatted too long for the stack are built in one buffer
// per thread, reused from record to record and from call to call, so a write
// allocates nothing once the buffer has grown to the program's longest record.
std::string& output_record() {
  thread_local std::string buffer;
  return buffer;
}

// A buffer grown by an exceptionally long record is given back rather than
// kept for the rest of the run.
constexpr std::size_t kept_capacity = 64 * 1024;

void release_if_huge(std::string& buffer) {
  if (buffer.capacity() > kept_capacity) std::string().swap(buffer);
}

char* extend_large(RecordText& out, std::size_t n) {
  if (out.large == nullptr) {
    out.large = &output_record();
    out.large->assign(out.small, out.size);
  }
  return extend(*out.large, n);
}

struct ChannelSink {
  // The record's characters are left unset until they are laid out.
  explicit ChannelSink(Channel& c) : channel(c) {}
  Channel& channel;
  RecordText record;
  RecordText& text() { return record; }
  void piece_done() {}
  void end_record() {
    if (record.large == nullptr) {
      write_record_in_place(channel, record.small, record.size);
    } else {
      write_record(channel, *record.large);
      record.large->clear();
      release_if_huge(*record.large);
      record.large = nullptr;
    }
    record.size = 0;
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

std::string edit_text(std::string_view item) {
  return std::string(item);
}

void append_integer(std::string& out, int32_t value, int width, int min_digits) {
  const std::size_t w = width_of(width);
  put_integer(extend(out, w), w, value, min_digits);
}

std::string edit_integer(int32_t value, int width, int min_digits) {
  std::string out(width_of(width), ' ');
  put_integer(out.data(), out.size(), value, min_digits);
  return out;
}

void append_fixed(std::string& out, double value, int width, int decimals) {
  if (width <= 0) return;
  const std::size_t w = static_cast<std::size_t>(width);
  put_fixed(extend(out, w), w, value, decimals);
}

std::string edit_fixed(double value, int width, int decimals) {
  std::string out;
  append_fixed(out, value, width, decimals);
  return out;
}

void write_formatted(Channel& channel, std::span<const Edit> layout,
                     std::initializer_list<OutItem> items) {
  ChannelSink sink(channel);
  lay_out(layout, items, sink);
  sink.end_record();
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

}  // namespace quindrelax
