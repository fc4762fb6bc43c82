// Fixed-point text of a double: the exact integer path for the values the
// output editors meet nearly always, std::to_chars for the rest.
//
// A finite double is exactly s * 2^-k with integer significand s < 2^53.
// For k >= 1 its integer part is I = s >> k and its fraction the low k bits
// f of s, and the fraction rounded to d decimals is F = f * 10^d / 2^k,
// rounded half to even (where a carry to 10^d moves into I). For d <= 18
// the product f * 10^d fits an unsigned 128-bit integer (f < 2^53,
// 10^d < 2^60), so the shift and the remainder that decides the rounding are
// exact. The text is the digits of I, the period and the d digits of F
// (with its leading zeros), written two at a time from a table.
#include "textio/fixed_digits.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quindrelax {

namespace {

__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

constexpr int max_decimals = 18;

constexpr std::array<uint64_t, max_decimals + 1> powers_of_ten = [] {
  std::array<uint64_t, max_decimals + 1> p{};
  uint64_t v = 1;
  for (auto& x : p) {
    x = v;
    v *= 10;
  }
  return p;
}();

// "00" "01" ... "99".
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> t{};
  for (std::size_t i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes the `count` last decimal digits of v so that they end at `end`:
// four at a time once what is left fits 32 bits, each four as two pairs.
inline void put_digits(char* end, uint64_t v, std::size_t count) {
  while (count >= 2 && v > UINT32_MAX) {
    end -= 2;
    std::memcpy(end, &digit_pairs[2 * (v % 100)], 2);
    v /= 100;
    count -= 2;
  }
  auto w = static_cast<uint32_t>(v);
  while (count >= 4) {
    const uint32_t rest = w / 10000;
    const uint32_t four = w - rest * 10000;
    end -= 4;
    std::memcpy(end, &digit_pairs[2 * (four / 100)], 2);
    std::memcpy(end + 2, &digit_pairs[2 * (four % 100)], 2);
    w = rest;
    count -= 4;
  }
  if (count >= 2) {
    end -= 2;
    std::memcpy(end, &digit_pairs[2 * (w % 100)], 2);
    w /= 100;
    count -= 2;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + w % 10);
}

// Number of decimal digits of v, at least 1.
std::size_t digit_count(uint64_t v) {
  std::size_t n = 1;
  while (n < powers_of_ten.size() && v >= powers_of_ten[n]) ++n;
  return n;
}

struct Parts {
  uint64_t integer;   // I
  uint64_t fraction;  // F, below 10^d
};

// I and F of significand * 2^-shift (shift >= 1) at d decimals.
Parts split_rounded(uint64_t significand, int shift, int decimals) {
  const uint64_t scale = powers_of_ten[static_cast<std::size_t>(decimals)];
  Parts p{};
  uint64_t quotient = 0;
  bool above_half = false;
  bool at_half = false;
  if (shift < 64) [[likely]] {
    // f < 2^shift, so the quotient f * 10^d / 2^shift is below 10^d and
    // everything fits 64 bits; the remainder is the low `shift` bits.
    p.integer = significand >> shift;
    const uint64_t mask = (uint64_t{1} << shift) - 1;
    const u128 scaled = static_cast<u128>(significand & mask) * scale;
    const uint64_t low = static_cast<uint64_t>(scaled);
    const uint64_t high = static_cast<uint64_t>(scaled >> 64);
    quotient = (high << (64 - shift)) | (low >> shift);
    const uint64_t remainder = low & mask;
    const uint64_t half = uint64_t{1} << (shift - 1);
    above_half = remainder > half;
    at_half = remainder == half;
  } else if (shift < 118) {
    // Below 2^-11: no integer part; f * 10^d < 2^113.
    const u128 scaled = static_cast<u128>(significand) * scale;
    quotient = static_cast<uint64_t>(scaled >> shift);
    const u128 remainder = scaled - (static_cast<u128>(quotient) << shift);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    above_half = remainder > half;
    at_half = remainder == half;
  }
  // Otherwise f * 10^d < 2^113 <= half of 2^shift: below one half, F is 0.
  p.fraction = quotient;
  // Ties go to the even last digit: that of F, or of I without decimals.
  const uint64_t last = decimals > 0 ? p.fraction : p.integer;
  if (above_half || (at_half && (last & 1) != 0)) {
    if (++p.fraction == scale) {
      p.fraction = 0;
      ++p.integer;
    }
  }
  return p;
}

}  // namespace

std::to_chars_result fixed_chars(char* first, char* last, double value, int decimals) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction_bits = bits & ((uint64_t{1} << 52) - 1);
  // Magnitudes of 2^52 and more (and infinities, NaNs) have no fraction bits
  // to shift out; they, and more decimals than the table holds, take the
  // general conversion.
  if (decimals < 0 || decimals > max_decimals || biased >= 1075) [[unlikely]] {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
  }
  const uint64_t significand = biased == 0 ? fraction_bits : fraction_bits | (uint64_t{1} << 52);
  const int shift = biased == 0 ? 1074 : 1075 - biased;
  const std::size_t d = static_cast<std::size_t>(decimals);
  // Room for the longest text of this path: sign, 16 integer digits,
  // period, decimals. With less, std::to_chars works out what fits.
  if (static_cast<std::size_t>(last - first) < 18 + d + 1) [[unlikely]] {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
  }
  const Parts parts = split_rounded(significand, shift, decimals);
  char* out = first;
  if ((bits >> 63) != 0) *out++ = '-';
  // I < 2^52 has at most 16 digits, which the table of powers tells apart.
  const std::size_t integer_digits = digit_count(parts.integer);
  out += integer_digits;
  put_digits(out, parts.integer, integer_digits);
  if (d > 0) {
    *out = '.';
    out += 1 + d;
    put_digits(out, parts.fraction, d);
  }
  return {out, std::errc()};
}

bool fixed_field(char* field, std::size_t width, double value, int decimals) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (decimals < 0 || decimals > max_decimals || biased >= 1075) return false;
  const uint64_t fraction_bits = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t significand = biased == 0 ? fraction_bits : fraction_bits | (uint64_t{1} << 52);
  const int shift = biased == 0 ? 1074 : 1075 - biased;
  const Parts parts = split_rounded(significand, shift, decimals);
  const bool negative = (bits >> 63) != 0 && (bits << 1) != 0;
  const std::size_t d = static_cast<std::size_t>(decimals);
  const std::size_t integer_digits = digit_count(parts.integer);
  const std::size_t length = (negative ? 1 : 0) + integer_digits + 1 + d;
  if (length > width) return false;
  char* at = field + width;
  put_digits(at, parts.fraction, d);
  at -= d;
  *--at = '.';
  put_digits(at, parts.integer, integer_digits);
  at -= integer_digits;
  if (negative) *--at = '-';
  std::memset(field, ' ', static_cast<std::size_t>(at - field));
  return true;
}

}  // namespace quindrelax
