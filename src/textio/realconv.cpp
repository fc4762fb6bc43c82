// Real conversion: a numeric token of the free-form reader to a double, a
// thin normalising layer over std::from_chars, which rounds correctly.
#include "textio/realconv.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower == 'e' || lower == 'd' || lower == 'q';
}
bool is_word_start(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower == 'i' || lower == 'n';
}

// True when the n characters at s are `word` (lower case) in any case.
bool lower_is(const char* s, const char* word, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if ((s[i] | 0x20) != word[i]) return false;
  }
  return true;
}

}  // namespace

bool convert_word(std::string_view word, bool negative, double& value) {
  const char* const m = word.data();
  const char* const e = m + word.size();
  const std::size_t n = word.size();
  if ((n == 3 && lower_is(m, "inf", 3)) || (n == 8 && lower_is(m, "infinity", 8))) {
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }
  if (n < 3 || !lower_is(m, "nan", 3)) return false;
  if (n > 3) {
    // An optional group of letters, digits and underscores in parentheses.
    if (m[3] != '(' || e[-1] != ')') return false;
    for (const char* g = m + 4; g != e - 1; ++g) {
      const char c = static_cast<char>(*g | 0x20);
      if (!is_digit(*g) && *g != '_' && (c < 'a' || c > 'z')) return false;
    }
  }
  value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  return true;
}

bool convert_real(std::string_view token, double& value) {
  const char* const s = token.data();
  const char* const e = s + token.size();
  const char* m = s;
  bool negative = false;
  if (m != e && is_sign(*m)) negative = *m++ == '-';
  if (m != e && is_word_start(*m)) {
    return convert_word({m, static_cast<std::size_t>(e - m)}, negative, value);
  }

  // Mantissa: digits with at most one period, at least one digit.
  const char* const int_begin = m;
  while (m != e && is_digit(*m)) ++m;
  const char* const int_end = m;
  const char* frac_begin = m;
  const char* frac_end = m;
  if (m != e && *m == '.') {
    frac_begin = ++m;
    while (m != e && is_digit(*m)) ++m;
    frac_end = m;
  }
  if (int_begin == int_end && frac_begin == frac_end) return false;

  // Exponent: a letter with an optional sign and digits (none means 0), or a
  // sign directly followed by digits. std::from_chars reads the token as it
  // stands only when it has no plus sign in front and its exponent is e or E
  // with digits.
  bool plain = *s != '+';
  int64_t exponent = 0;
  if (m != e) {
    const bool letter = is_exponent_letter(*m);
    if (letter) {
      plain = plain && (*m == 'e' || *m == 'E');
      ++m;
    } else if (!is_sign(*m)) {
      return false;
    } else {
      plain = false;
    }
    bool exponent_negative = false;
    const bool exponent_signed = m != e && is_sign(*m);
    if (exponent_signed) exponent_negative = *m++ == '-';
    const char* const digits = m;
    while (m != e && is_digit(*m)) ++m;
    if (m != e) return false;
    if (digits == m) {
      if (!letter || exponent_signed) return false;
      plain = false;
    }
    // Leading zeros do not count; an exponent of more than 15 digits is far
    // beyond every finite result and saturates.
    const char* first = digits;
    while (first != m && *first == '0') ++first;
    constexpr int64_t EXPONENT_CAP = 1'000'000'000'000'000;
    if (m - first > 15) {
      exponent = EXPONENT_CAP;
    } else if (first != m) {
      std::from_chars(first, m, exponent);
    }
    if (exponent_negative) exponent = -exponent;
  }

  if (plain) {
    double v;
    const auto [ptr, ec] = std::from_chars(s, e, v);
    if (ec == std::errc() && ptr == e) {
      value = v;
      return true;
    }
    // Out of range: overflow or underflow is told apart below.
  }

  // Significant digits from the first non-zero one, and the decimal exponent
  // of that first digit.
  const char* lead = int_begin;
  while (lead != int_end && *lead == '0') ++lead;
  const char* frac_lead = frac_begin;
  int64_t first_exponent;
  if (lead != int_end) {
    first_exponent = exponent + (int_end - lead) - 1;
  } else {
    while (frac_lead != frac_end && *frac_lead == '0') ++frac_lead;
    if (frac_lead == frac_end) {
      // A zero mantissa gives zero whatever the exponent.
      value = negative ? -0.0 : 0.0;
      return true;
    }
    first_exponent = exponent - (frac_lead - frac_begin) - 1;
  }
  if (first_exponent > 400) return false;  // far above the largest double
  if (first_exponent < -400) {             // far below half the smallest subnormal
    value = negative ? -0.0 : 0.0;
    return true;
  }

  // Rewrite as [-].DIGITSe(first_exponent + 1) for std::from_chars; short
  // tokens stay on the stack.
  const std::size_t int_digits = static_cast<std::size_t>(int_end - lead);
  const std::size_t frac_digits = static_cast<std::size_t>(frac_end - frac_lead);
  const std::size_t size = int_digits + frac_digits + 32;
  char small[160];
  std::string large;
  char* buffer = small;
  if (size > sizeof small) {
    large.resize(size);
    buffer = large.data();
  }
  char* out = buffer;
  if (negative) *out++ = '-';
  *out++ = '.';
  char* const digits_begin = out;
  std::memcpy(out, lead, int_digits);
  out += int_digits;
  std::memcpy(out, frac_lead, frac_digits);
  out += frac_digits;
  while (out != digits_begin && out[-1] == '0') --out;  // trailing zeros add nothing
  *out++ = 'e';
  out = std::to_chars(out, buffer + size, first_exponent + 1).ptr;

  double v;
  const auto [ptr, ec] = std::from_chars(buffer, out, v);
  if (ec == std::errc() && ptr == out) {
    value = v;
    return true;
  }
  if (ec == std::errc::result_out_of_range && first_exponent < 0) {
    // Below half the smallest subnormal: a zero of the same sign.
    value = negative ? -0.0 : 0.0;
    return true;
  }
  return false;  // overflow
}
