// Free-form reading: splits records into values separated by blanks or
// commas and stores them into text, integer and real items.
#include "textio/freeform.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "textio/errors.h"
#include "textio/realconv.h"
#include "textio/records.h"

namespace {

// ---------------------------------------------------------------------------
// Character classes

enum : uint16_t {
  C_SPACE = 1u << 0,     // space, tab, line feed: blanks in every source
  C_CR = 1u << 1,        // carriage return: a blank in console and file records
  C_COMMA = 1u << 2,
  C_SLASH = 1u << 3,
  C_RPAREN = 1u << 4,
  C_LPAREN = 1u << 5,
  C_NUL = 1u << 6,
  C_DIGIT = 1u << 7,
  C_SIGN = 1u << 8,
  C_PERIOD = 1u << 9,
  C_EXPONENT = 1u << 10,  // E, D, Q in either case
  C_WORD = 1u << 11,      // I, N in either case: start of a word
  C_TRUTH = 1u << 12,     // T, F in either case
  C_QUOTE = 1u << 13,     // apostrophe, quotation mark
  C_STAR = 1u << 14,
};

constexpr std::array<uint16_t, 256> make_classes() {
  std::array<uint16_t, 256> t{};
  t[' '] = t['\t'] = t['\n'] = C_SPACE;
  t['\r'] = C_CR;
  t[','] = C_COMMA;
  t['/'] = C_SLASH;
  t[')'] = C_RPAREN;
  t['('] = C_LPAREN;
  t[0] = C_NUL;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = C_DIGIT;
  t['+'] = t['-'] = C_SIGN;
  t['.'] = C_PERIOD;
  for (char c : {'E', 'e', 'D', 'd', 'Q', 'q'}) t[static_cast<unsigned char>(c)] = C_EXPONENT;
  for (char c : {'I', 'i', 'N', 'n'}) t[static_cast<unsigned char>(c)] = C_WORD;
  for (char c : {'T', 't', 'F', 'f'}) t[static_cast<unsigned char>(c)] = C_TRUTH;
  t['\''] = t['"'] = C_QUOTE;
  t['*'] = C_STAR;
  return t;
}
constexpr std::array<uint16_t, 256> classes = make_classes();

inline uint16_t cls(char c) { return classes[static_cast<unsigned char>(c)]; }
inline bool is_digit(char c) { return (cls(c) & C_DIGIT) != 0; }

constexpr std::ptrdiff_t TEXT_LIMIT = 2049;  // longest text value
constexpr const char* INTERNAL_NAME = "Internal Free-Form Read";

// ---------------------------------------------------------------------------
// The reader

struct Reader {
  Channel* channel = nullptr;  // console or file; nullptr for a text source
  bool console = false;        // truth values follow the console rules
  uint16_t blank = C_SPACE;    // classes that count as blanks in this source
  const char* begin = nullptr; // the current record
  const char* p = nullptr;     // scan position
  const char* end = nullptr;
  bool met_value = false;      // a non-blank character has been met by this read
};

// The characters that end a number or a truth value: a blank of the source,
// a comma, a slash or a right parenthesis.
inline uint16_t number_stops(const Reader& r) { return r.blank | C_COMMA | C_SLASH | C_RPAREN; }

// A scanned value. `stored`: a number already stored into its item; its
// characters are kept for the further copies of a repeat.
struct Value {
  enum Kind { null, slash, quoted, unquoted, stored } kind = null;
  std::string_view chars;
};

[[noreturn]] void fail(const Reader& r, int number) {
  if (r.channel != nullptr) fatal_io_error(number, *r.channel);
  fatal_io_error(number, UNIT_INTERNAL, INTERNAL_NAME);
}

// Records of console and file sources; reused, so a read allocates nothing
// once the buffers have grown.
std::string& free_form_record() {
  static thread_local std::string record;
  return record;
}
std::string& quote_buffer() {
  static thread_local std::string text;
  return text;
}

void next_record(Reader& r) {
  std::string& record = free_form_record();
  switch (fetch_record(*r.channel, record, /*for_free_form=*/true)) {
    case Fetch::record:
      break;
    case Fetch::end_of_file:
      fail(r, 24);
    case Fetch::failed:
      fail(r, 39);
  }
  r.begin = r.p = record.data();
  r.end = r.p + record.size();
}

// Moves to the next non-blank character; blank lines of console and file
// sources are passed over, a text source that runs out is error 24.
[[gnu::always_inline]] inline void skip_blanks(Reader& r) {
  for (;;) {
    const char* p = r.p;  // locals keep the loop in registers
    const char* const e = r.end;
    const uint16_t blank = r.blank;
    while (p != e && (cls(*p) & blank)) ++p;
    r.p = p;
    if (p != e) return;
    if (r.channel == nullptr) fail(r, 24);
    next_record(r);
  }
}

// The nearest non-blank character before the scan position in this record,
// or NUL when there is none.
char previous_nonblank(const Reader& r) {
  for (const char* q = r.p; q != r.begin;) {
    --q;
    if (!(cls(*q) & r.blank)) return *q;
  }
  return '\0';
}

// Quoted text from the opening delimiter at r.p; a doubled delimiter stands
// for one. Console and file sources go on into the next record.
std::string_view quoted_text(Reader& r) {
  const char delimiter = *r.p++;
  std::string& built = quote_buffer();
  bool copied = false;
  built.clear();
  const char* run = r.p;  // characters not yet copied
  for (;;) {
    if (r.p == r.end) {
      if (r.channel == nullptr) fail(r, 59);
      built.append(run, r.p);
      copied = true;
      next_record(r);
      run = r.p;
      continue;
    }
    const char c = *r.p;
    if (c == delimiter) {
      if (r.p + 1 == r.end || r.p[1] != delimiter) break;
      built.append(run, r.p + 1);
      copied = true;
      r.p += 2;
      run = r.p;
    } else {
      if (r.channel == nullptr && (c == '\0' || c == '\n')) fail(r, 59);
      ++r.p;
    }
    if (static_cast<std::ptrdiff_t>(built.size()) + (r.p - run) > TEXT_LIMIT) fail(r, 59);
  }
  std::string_view text(run, static_cast<std::size_t>(r.p - run));
  if (copied) {
    built.append(text);
    text = built;
  }
  ++r.p;  // the closing delimiter
  return text;
}

// Unquoted text up to a blank, comma, slash or NUL, or the end of the record.
[[gnu::always_inline]] inline std::string_view unquoted_text(Reader& r) {
  const uint16_t stop = r.blank | C_COMMA | C_SLASH | C_NUL;
  const char* const start = r.p;
  const char* const cap = r.end - start > TEXT_LIMIT ? start + TEXT_LIMIT + 1 : r.end;
  const char* p = start;
  while (p != cap && !(cls(*p) & stop)) ++p;
  if (p - start > TEXT_LIMIT) fail(r, 59);
  r.p = p;
  return {start, static_cast<std::size_t>(p - start)};
}

struct Token {
  const char* begin;
  const char* end;
  bool integer_shaped;  // neither a period nor an exponent letter
  bool word;            // begins with I or N
  bool repeat;          // ends at the asterisk of a repeat count
};

// Scans a numeric token from r.p, checking its characters from left to right;
// a bad character or arrangement is error 59. r.p ends after the token (at
// the asterisk of a repeat count).
Token scan_token(Reader& r, bool allow_repeat) {
  const uint16_t stop = number_stops(r);
  const char* const e = r.end;
  const char* i = r.p;
  Token t{r.p, r.p, true, false, false};
  const char* w = (cls(*i) & C_SIGN) ? i + 1 : i;
  if (w != e && (cls(*w) & C_WORD)) {
    // A word: a left parenthesis ends one that begins with I and opens a
    // group up to the next right parenthesis in one that begins with N.
    const bool nan = (*w | 0x20) == 'n';
    t.word = true;
    i = w + 1;
    while (i != e && !(cls(*i) & stop)) {
      if (*i == '(') {
        if (!nan) break;
        const void* close = std::memchr(i, ')', static_cast<std::size_t>(e - i));
        i = close != nullptr ? static_cast<const char*>(close) + 1 : e;
      } else {
        ++i;
      }
    }
    t.end = r.p = i;
    return t;
  }
  bool any_sign = false, digit = false, period = false, exponent = false;
  for (; i != e; ++i) {
    const uint16_t k = cls(*i);
    if (k & stop) break;
    if (k & C_DIGIT) {
      digit = true;  // a digit since the start or the last sign
    } else if (k & C_SIGN) {
      if (any_sign && !digit) fail(r, 59);
      any_sign = true;
      digit = false;
    } else if (k & C_PERIOD) {
      if (period) fail(r, 59);
      period = true;
    } else if (k & C_EXPONENT) {
      if (exponent || !digit) fail(r, 59);
      exponent = true;
    } else if ((k & C_STAR) && allow_repeat) {
      t.repeat = true;
      break;
    } else {
      fail(r, 59);
    }
  }
  if (!digit) fail(r, 59);  // the token ended while a digit was required
  t.integer_shaped = !period && !exponent;
  t.end = r.p = i;
  return t;
}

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

// The common forms ("-1.25", "12", "0.5e-3") straight through std::from_chars,
// when it stops at the end of the token; anything else takes the full scan.
[[gnu::always_inline]] inline bool fast_number(Reader& r, const Item& item) {
  const char* s = r.p;
  if (*s == '-' && s + 1 != r.end) ++s;
  if (!(cls(*s) & (C_DIGIT | C_PERIOD))) return false;
  const uint16_t stop = number_stops(r);
  if (item.kind == ItemKind::real) {
    double v;
    const auto [ptr, ec] = std::from_chars(r.p, r.end, v);
    if (ec != std::errc() || (ptr != r.end && !(cls(*ptr) & stop))) return false;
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
