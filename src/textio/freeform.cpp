// Free-form reading: splits records into values separated by blanks or
// commas and stores them into text, integer and real items.
#include "textio/freeform.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "textio/errors.h"
#include "textio/realconv.h"
#include "textio/records.h"
#include "textio/scan.h"

namespace quindrelax {

namespace {

using namespace scan;

// A scanned value. `stored`: a number already stored into its item; its
// characters are kept for the further copies of a repeat.
struct Value {
  enum Kind { null, slash, quoted, unquoted, stored } kind = null;
  std::string_view chars;
};

// Integer value of a token: integer-shaped tokens exactly, with their range
// checked; others converted as reals and truncated toward zero, a result
// beyond 32 bits giving -2147483648.
int32_t token_integer(const Reader& r, const Token& t) {
  if (t.word) fail(r, 64);
  if (t.integer_shaped) {
    const char* s = *t.begin == '+' ? t.begin + 1 : t.begin;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s, t.end, v);
    if (ec != std::errc() || ptr != t.end) fail(r, 64);  // range, or a sign inside
    return v;
  }
  double x;
  if (!convert_real({t.begin, static_cast<std::size_t>(t.end - t.begin)}, x)) fail(r, 64);
  x = std::trunc(x);
  if (x >= -2147483648.0 && x <= 2147483647.0) return static_cast<int32_t>(x);
  return std::numeric_limits<int32_t>::min();
}

// The common forms ("-1.25", "12", "0.5e-3") straight through the exact
// path of short decimals or std::from_chars, when it stops at the end of the
// token; anything else takes the full scan.
[[gnu::always_inline]] inline bool fast_number(Reader& r, const Item& item) {
  const char* s = r.p;
  if (*s == '-' && s + 1 != r.end) ++s;
  if (!(cls(*s) & (C_DIGIT | C_PERIOD))) return false;
  const uint16_t stop = number_stops(r);
  if (item.kind == ItemKind::real) {
    double v;
    // Coordinates nearly always take the exact path of short decimals.
    const char* ptr = convert_short_decimal(r.p, r.end, v);
    if (ptr == nullptr || (ptr != r.end && !(cls(*ptr) & stop))) {
      const auto [end, ec] = std::from_chars(r.p, r.end, v);
      if (ec != std::errc() || (end != r.end && !(cls(*end) & stop))) return false;
      ptr = end;
    }
    *item.real = v;
    r.p = ptr;
    return true;
  }
  int32_t v;
  const auto [ptr, ec] = std::from_chars(r.p, r.end, v);
  if (ec != std::errc() || (ptr != r.end && !(cls(*ptr) & stop))) return false;
  *item.integer = v;
  r.p = ptr;
  return true;
}

void store_number(const Item& item, double real, int32_t integer) {
  if (item.kind == ItemKind::integer) {
    *item.integer = integer;
  } else {
    *item.real = real;
  }
}

Value text_value(Reader& r, const Item& item, bool allow_repeat, int32_t& repeat);
Value number_value(Reader& r, const Item& item, bool allow_repeat, int32_t& repeat,
                   bool fast_tried);

// The value after the asterisk of a repeat count of `count` copies.
Value after_repeat(Reader& r, const Item& item, int32_t count, int32_t& repeat) {
  repeat = count - 1;
  if (r.p == r.end || (cls(*r.p) & r.blank)) return {Value::null, {}};
  if (*r.p == ',') {
    ++r.p;
    return {Value::null, {}};
  }
  if (*r.p == '/') return {Value::slash, {}};
  int32_t nested = 0;
  if (item.kind == ItemKind::text) return text_value(r, item, false, nested);
  return number_value(r, item, false, nested, false);
}

Value text_value(Reader& r, const Item& item, bool allow_repeat, int32_t& repeat) {
  if (cls(*r.p) & C_QUOTE) return {Value::quoted, quoted_text(r)};
  if (allow_repeat && is_digit(*r.p)) {
    // Decimal digits directly followed by an asterisk: a repeat count.
    const char* d = r.p;
    while (d != r.end && is_digit(*d)) ++d;
    if (d != r.end && *d == '*') {
      int32_t count = 0;
      const auto [ptr, ec] = std::from_chars(r.p, d, count);
      if (ec != std::errc() || count < 1) fail(r, 64);
      r.p = d + 1;
      return after_repeat(r, item, count, repeat);
    }
  }
  return {Value::unquoted, unquoted_text(r)};
}

// A truth value: the rest of its word is passed over, only its letter counts.
void truth_value(Reader& r, const Item& item, char letter) {
  const uint16_t stop = number_stops(r);
  const char* p = r.p;
  while (p != r.end && !(cls(*p) & stop)) ++p;
  r.p = p;
  if (r.console) fail(r, 64);
  const bool truth = (letter | 0x20) == 't';
  store_number(item, truth ? -1.0 : 0.0, truth ? -1 : 0);
}

// Reads a value for an integer or real item at r.p and stores it.
// `fast_tried`: fast_number has already failed at r.p, so the value takes the
// full scan at once.
Value number_value(Reader& r, const Item& item, bool allow_repeat, int32_t& repeat,
                   bool fast_tried) {
  if (r.p == r.end) fail(r, 59);  // an empty text value read again as a number
  const char* const start = r.p;
  const char c = *start;
  const uint16_t k = cls(c);
  if (k & C_QUOTE) return {Value::quoted, quoted_text(r)};
  if (k & C_TRUTH) {
    if (!r.console) fail(r, 59);
    truth_value(r, item, c);
  } else if (c == '.' && start + 1 != r.end && (cls(start[1]) & C_TRUTH)) {
    truth_value(r, item, start[1]);
  } else if (k & (C_LPAREN | C_RPAREN | C_STAR)) {
    fail(r, 59);
  } else if (fast_tried || !fast_number(r, item)) {
    const Token t = scan_token(r, allow_repeat);
    if (t.repeat) {
      const int32_t count = token_integer(r, t);
      if (count < 1) fail(r, 64);
      r.p = t.end + 1;
      return after_repeat(r, item, count, repeat);
    }
    if (item.kind == ItemKind::integer) {
      *item.integer = token_integer(r, t);
    } else if (!convert_real({t.begin, static_cast<std::size_t>(t.end - t.begin)}, *item.real)) {
      fail(r, 64);
    }
  }
  return {Value::stored, {start, static_cast<std::size_t>(r.p - start)}};
}

// Stores a value into an item; `again` for the further copies of a repeat,
// whose characters are read anew for the item's own kind.
void store_value(const Reader& r, const Item& item, const Value& v, bool again) {
  switch (v.kind) {
    case Value::null:
    case Value::slash:
      return;
    case Value::quoted:
      if (item.kind != ItemKind::text) fail(r, 64);
      store_text(item.chars, item.length, v.chars);
      return;
    case Value::unquoted:
    case Value::stored:
      if (item.kind == ItemKind::text) {
        store_text(item.chars, item.length, v.chars);
      } else if (v.kind == Value::unquoted || again) {
        Reader copy = r;
        copy.begin = copy.p = v.chars.data();
        copy.end = copy.p + v.chars.size();
        int32_t nested = 0;
        store_value(r, item, number_value(copy, item, false, nested, false), false);
      }
      return;
  }
}

// The common values, read and stored at once: unquoted text that is not a
// repeat count, and numbers that std::from_chars reads whole.
[[gnu::always_inline]] inline bool fast_value(Reader& r, const Item& item) {
  if (item.kind == ItemKind::text) {
    if (cls(*r.p) & (C_QUOTE | C_DIGIT | C_COMMA | C_SLASH)) return false;
    store_text(item.chars, item.length, unquoted_text(r));
  } else if (!fast_number(r, item)) {
    return false;
  }
  r.met_value = true;
  return true;
}

// The next value for an item after fast_value has declined it: blanks
// skipped, commas sorted into separators and null values. A number item's
// fast parse has then already failed at the scan position; it is tried again
// by no one there, only after a comma has moved the position.
Value next_value(Reader& r, const Item& item, int32_t& repeat) {
  bool fast_tried = item.kind != ItemKind::text;
  for (;;) {
    skip_blanks(r);
    const char c = *r.p;
    if (c == '/') return {Value::slash, {}};
    if (c == ',') {
      const bool null = !r.met_value || previous_nonblank(r) == ',';
      r.met_value = true;
      ++r.p;
      fast_tried = false;
      if (null) return {Value::null, {}};
      continue;
    }
    r.met_value = true;
    if (item.kind == ItemKind::text) return text_value(r, item, true, repeat);
    return number_value(r, item, true, repeat, fast_tried);
  }
}

}  // namespace

void free_form_read(const Source& source, std::span<const Item> items) {
  if (items.empty()) {
    if (source.channel != nullptr) skip_record(*source.channel);
    return;
  }
  Reader r;
  if (source.channel != nullptr) {
    r.channel = source.channel;
    r.console = source.channel->is_console;
    r.blank = C_SPACE | C_CR;
    next_record(r);
  } else {
    r.begin = r.p = source.text.data();
    r.end = r.p + source.text.size();
  }
  Value pending;
  int32_t pending_count = 0;
  for (const Item& item : items) {
    if (pending_count > 0) {
      --pending_count;
      store_value(r, item, pending, true);
      continue;
    }
    skip_blanks(r);
    if (fast_value(r, item)) continue;
    int32_t repeat = 0;
    const Value v = next_value(r, item, repeat);
    if (v.kind == Value::slash) return;
    if (repeat > 0) {
      pending = v;
      pending_count = repeat;
    }
    store_value(r, item, v, false);
  }
}

void free_form_read(const Source& source, std::initializer_list<Item> items) {
  free_form_read(source, std::span<const Item>(items.begin(), items.size()));
}

namespace {

constexpr TextClass class_of(uint16_t k) {
  if (k & scan::C_SPACE) return TextClass::blank;  // the blanks of a text source
  if (k & scan::C_COMMA) return TextClass::comma;
  if (k & scan::C_SLASH) return TextClass::slash;
  if (k & scan::C_QUOTE) return TextClass::quote;
  if (k & scan::C_NUL) return TextClass::nul;
  return TextClass::other;
}

constexpr std::array<TextClass, 256> make_text_classes() {
  std::array<TextClass, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = class_of(scan::classes[b]);
  return t;
}

}  // namespace

constinit const std::array<TextClass, 256> text_classes = make_text_classes();

}  // namespace quindrelax
