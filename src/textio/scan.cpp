// The scanner of the free-form reader: the reader's source errors, the
// records it fetches, and the scans of quoted text and numeric tokens.
#include "textio/scan.h"

#include <cstring>
#include <string>

#include "textio/errors.h"
#include "textio/records.h"

namespace quindrelax {

namespace scan {

void fail(const Reader& r, int number) {
  if (r.channel != nullptr) fatal_io_error(number, *r.channel);
  fatal_io_error(number, UNIT_INTERNAL, INTERNAL_NAME);
}

namespace {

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

}  // namespace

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

char previous_nonblank(const Reader& r) {
  for (const char* q = r.p; q != r.begin;) {
    --q;
    if (!(cls(*q) & r.blank)) return *q;
  }
  return '\0';
}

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

}  // namespace scan

}  // namespace quindrelax
