// The scanner of the free-form reader, private to freeform.cpp and
// scan.cpp: the character classes, the reader's position in its record, and
// the scans of blanks, texts and numeric tokens. One scanner serves every
// source; a source differs only in the classes that count as blanks and in
// whether it goes on into further records.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/units.h"

namespace quindrelax {

namespace scan {

// Character classes

enum : uint16_t {
  C_SPACE = 1u << 0,  // space, tab, line feed: blanks in every source
  C_CR = 1u << 1,     // carriage return: a blank in console and file records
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
inline constexpr std::array<uint16_t, 256> classes = make_classes();

inline uint16_t cls(char c) {
  return classes[static_cast<unsigned char>(c)];
}
inline bool is_digit(char c) {
  return (cls(c) & C_DIGIT) != 0;
}

inline constexpr std::ptrdiff_t TEXT_LIMIT = 2049;  // longest text value
inline constexpr const char* INTERNAL_NAME = "Internal Free-Form Read";

// The reader

struct Reader {
  Channel* channel = nullptr;   // console or file; nullptr for a text source
  bool console = false;         // truth values follow the console rules
  uint16_t blank = C_SPACE;     // classes that count as blanks in this source
  const char* begin = nullptr;  // the current record
  const char* p = nullptr;      // scan position
  const char* end = nullptr;
  bool met_value = false;  // a non-blank character has been met by this read
};

// The characters that end a number or a truth value: a blank of the source,
// a comma, a slash or a right parenthesis.
inline uint16_t number_stops(const Reader& r) {
  return r.blank | C_COMMA | C_SLASH | C_RPAREN;
}

// Fatal run error `number` of the reader's source: its channel, or unit -5
// for a text.
[[noreturn]] void fail(const Reader& r, int number);

// Fetches the next record of the reader's channel (errors 24 and 39 are
// fatal) and sets the scan to its start.
void next_record(Reader& r);

// Passes over the spaces at p, eight at a time, without reaching e: the
// columns of blanks between the fields of an atom line are mostly spaces.
// Spaces are blanks in every source; any other blank is left to the caller.
[[gnu::always_inline]] inline const char* skip_spaces(const char* p, const char* const e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t eight_spaces = 0x2020202020202020u;
    while (e - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t other = word ^ eight_spaces;  // zero bytes: spaces
      if (other != 0) return p + std::countr_zero(other) / 8;
      p += 8;
    }
  }
  return p;
}

// Moves to the next non-blank character; blank lines of console and file
// sources are passed over, a text source that runs out is error 24.
[[gnu::always_inline]] inline void skip_blanks(Reader& r) {
  for (;;) {
    const char* const e = r.end;
    const char* p = skip_spaces(r.p, e);  // locals keep the loop in registers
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
char previous_nonblank(const Reader& r);

// Quoted text from the opening delimiter at r.p; a doubled delimiter stands
// for one. Console and file sources go on into the next record.
std::string_view quoted_text(Reader& r);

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
Token scan_token(Reader& r, bool allow_repeat);

}  // namespace scan

}  // namespace quindrelax
