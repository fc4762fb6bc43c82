// Real conversion: a numeric token of the free-form reader to a double, a
// thin normalising layer over std::from_chars, which rounds correctly, with
// an exact path of its own for the short decimals of coordinates.
#include "textio/realconv.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace quindrelax {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_sign(char c) {
  return c == '+' || c == '-';
}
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

// The exact path: a mantissa of at most 19 digits (leading zeros aside)
// whose value M is at most
// 2^53, scaled by 10^k with |k| <= 22. M and 10^k are then both doubles
// exactly (5^22 < 2^53), so the one multiplication or division that joins
// them is rounded correctly, to nearest with ties to even, by the floating
// point itself: the same double as std::from_chars gives. The rounding mode
// is the default one, which start-up sets; where intermediate results may
// carry more precision than a double (FLT_EVAL_METHOD other than 0) the
// path is not used. Every other token goes to std::from_chars.
constexpr int EXACT_SCALE = 22;
constexpr double exact_powers[EXACT_SCALE + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool convert_exactly(const char* int_begin, const char* int_end, const char* frac_begin,
                     const char* frac_end, int64_t exponent, bool negative, double& value) {
#if FLT_EVAL_METHOD == 0
  uint64_t mantissa = 0;  // at most 19 digits after leading zeros: below 2^64
  int significant = 0;
  auto take = [&](const char* p, const char* end) {
    for (; p != end; ++p) {
      // Counted before it is taken in, so that mantissa never wraps.
      if ((mantissa != 0 || *p != '0') && ++significant > 19) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    return true;
  };
  if (!take(int_begin, int_end) || !take(frac_begin, frac_end)) return false;
  const int64_t scale = exponent - (frac_end - frac_begin);
  if (mantissa > (uint64_t{1} << 53) || scale < -EXACT_SCALE || scale > EXACT_SCALE) return false;
  double v = static_cast<double>(mantissa);
  v = scale < 0 ? v / exact_powers[-scale] : v * exact_powers[scale];
  value = negative ? -v : v;
  return true;
#else
  (void)int_begin, (void)int_end, (void)frac_begin, (void)frac_end, (void)exponent;
  (void)negative, (void)value;
  return false;
#endif
}

// When the eight bytes at p are all digits, their value: the bytes are taken
// as one little-endian 64-bit word and the digits combined in pairs, fours
// and eights by three multiplications.
bool eight_digits(const char* p, uint32_t& value) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // Every byte 0x30..0x39: its high half is 3, and adding 6 does not carry
    // into it.
    if ((((word & 0xF0F0F0F0F0F0F0F0u) |
          (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) != 0x3333333333333333u)) {
      return false;
    }
    word -= 0x3030303030303030u;
    word = word * 10 + (word >> 8);  // pairs of digits in every other byte
    constexpr uint64_t low_bytes = 0x000000FF000000FFu;
    constexpr uint64_t pair_weights = 100 + (uint64_t{1000000} << 32);
    constexpr uint64_t high_weights = 1 + (uint64_t{10000} << 32);
    word =
        (((word & low_bytes) * pair_weights) + (((word >> 16) & low_bytes) * high_weights)) >> 32;
    value = static_cast<uint32_t>(word);
    return true;
  }
}

}  // namespace

const char* convert_short_decimal(const char* first, const char* last, double& value) {
#if FLT_EVAL_METHOD == 0
  // One pass over the characters: leading zeros, then the digits taken into
  // the mantissa (counted, so that a mantissa of more than 19 digits, which
  // may have wrapped, is never used).
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  while (p != last && *p == '0') ++p;
  uint64_t mantissa = 0;
  const char* digits = p;
  while (p != last && is_digit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
  std::ptrdiff_t significant = p - digits;
  std::ptrdiff_t after_point = 0;
  if (p != last && *p == '.') {
    const char* const fraction = ++p;
    if (significant == 0) {
      while (p != last && *p == '0') ++p;
    }
    digits = p;
    // Eight digits at a time where the next eight bytes are all digits (the
    // decimals of a coordinate nearly always are).
    uint32_t eight = 0;
    while (last - p >= 8 && eight_digits(p, eight)) {
      mantissa = mantissa * 100000000 + eight;
      p += 8;
    }
    while (p != last && is_digit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    significant += p - digits;
    after_point = p - fraction;
    if (p - start == 1) return nullptr;  // a period alone
  } else if (p == start) {
    return nullptr;  // no digit
  }
  if (significant > 19 || mantissa > (uint64_t{1} << 53) || after_point > EXACT_SCALE) {
    return nullptr;
  }
  double v = static_cast<double>(mantissa);
  if (after_point > 0) v /= exact_powers[after_point];
  value = negative ? -v : v;
  return p;
#else
  (void)first, (void)last, (void)value;
  return nullptr;
#endif
}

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

  if (convert_exactly(int_begin, int_end, frac_begin, frac_end, exponent, negative, value)) {
    return true;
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

}  // namespace quindrelax
