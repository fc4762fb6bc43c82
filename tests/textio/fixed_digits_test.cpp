// The fixed-point text of a double against std::to_chars with a precision,
// which it must match character for character: exact texts of ties and
// carries, every binary exponent, halfway values, coordinates.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "textio/fixed_digits.h"

using namespace quindrelax;

namespace {

std::string ours(double value, int decimals) {
  char buffer[400];
  const std::to_chars_result r = fixed_chars(buffer, buffer + sizeof buffer, value, decimals);
  EXPECT_EQ(r.ec, std::errc()) << value << " " << decimals;
  return std::string(buffer, r.ptr);
}

std::string reference(double value, int decimals) {
  char buffer[400];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

struct TextCase {
  double value;
  int decimals;
  const char* text;
};

TEST(FixedChars, ExactTexts) {
  const TextCase cases[] = {
      {0.0, 8, "0.00000000"},
      {-0.0, 8, "-0.00000000"},
      {0.125, 2, "0.12"},  // tie: to even
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {9.9999, 3, "10.000"},  // carry into a new digit
      {-1.5135670, 8, "-1.51356700"},
      {0.000000004, 8, "0.00000000"},
      {-0.000000004, 8, "-0.00000000"},
      {0.000000006, 8, "0.00000001"},
      {99999.999999995, 8, "99999.99999999"},    // the double just below the half
      {9.999999995, 8, "9.99999999"},            // stored just below the half: no carry
      {9.9999999950000014, 8, "10.00000000"},    // the next double up: carry into a new digit
      {0.999999995, 8, "1.00000000"},            // stored just above the half: carry into the 0
      {-99.99999999500001, 8, "-100.00000000"},  // a carry past the sign
      {1.0, 0, "1"},
      {123.0, 18, "123.000000000000000000"},
      {123.0, 19, "123.0000000000000000000"},         // beyond the integer path
      {4503599627370495.5, 1, "4503599627370495.5"},  // the largest exponent of the exact path
      {std::numeric_limits<double>::denorm_min(), 18, "0.000000000000000000"},
      {-0.000244140625, 12, "-0.000244140625"},  // 2^-12: a fraction of 64 bits and more
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ours(c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
    EXPECT_EQ(reference(c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
  }
}

TEST(FixedChars, EveryBinaryExponent) {
  std::mt19937_64 random(20201223);
  for (uint64_t biased = 0; biased <= 0x7ff; ++biased) {
    const uint64_t fractions[] = {0, 1, (uint64_t{1} << 52) - 1, uint64_t{1} << 51,
                                  random() & ((uint64_t{1} << 52) - 1)};
    for (uint64_t fraction : fractions) {
      for (uint64_t sign : {uint64_t{0}, uint64_t{1}}) {
        const double value = std::bit_cast<double>((sign << 63) | (biased << 52) | fraction);
        if (std::abs(value) > 1e60) continue;  // texts longer than the buffer
        for (int decimals = -1; decimals <= 21; ++decimals) {
          ASSERT_EQ(ours(value, decimals), reference(value, decimals))
              << std::hexfloat << value << " at " << decimals;
        }
      }
    }
  }
}

TEST(FixedChars, HalfwayValuesRoundToEven) {
  // (2m + 1) / 2^(d + 1) times 10^d ends in exactly one half.
  for (int decimals = 0; decimals <= 19; ++decimals) {
    for (int64_t m = 0; m < 3000; ++m) {
      const double value = std::ldexp(static_cast<double>(2 * m + 1), -(decimals + 1));
      ASSERT_EQ(ours(value, decimals), reference(value, decimals)) << value << " at " << decimals;
      ASSERT_EQ(ours(-value, decimals), reference(-value, decimals))
          << -value << " at " << decimals;
    }
  }
}

TEST(FixedChars, CarriesAcrossEveryDigit) {
  // n + 1 - 10^-d / 2, and its neighbours one unit in the last place away:
  // rounding up carries through every decimal into the integer part, and
  // from 9, 99, ... into a new integer digit.
  const double integers[] = {0, 1, 8, 9, 99, 999, 9999, 99999, 123456, 999999999, 4503599627370494};
  for (double n : integers) {
    for (int decimals = 0; decimals <= 18; ++decimals) {
      const double value = n + (1.0 - 0.5 * std::pow(10.0, -decimals));
      for (double v : {value, std::nextafter(value, 1e300), std::nextafter(value, -1e300)}) {
        for (double s : {v, -v}) {
          ASSERT_EQ(ours(s, decimals), reference(s, decimals))
              << std::hexfloat << s << " at " << decimals;
        }
      }
    }
  }
}

TEST(FixedChars, CoordinatesAndRandomValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-150000.0, 150000.0);
  for (int i = 0; i < 200000; ++i) {
    // A coordinate as a file writes it, with 8 decimals or fewer, and its
    // neighbours one unit in the last place away.
    char text[64];
    const double x = coordinate(random);
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, i % 9);
    double read = 0;
    std::from_chars(text, r.ptr, read);
    for (double v : {read, std::nextafter(read, 1e300), std::nextafter(read, -1e300)}) {
      ASSERT_EQ(ours(v, 8), reference(v, 8)) << v;
    }
    // Any bit pattern of a moderate magnitude, at any number of decimals.
    const double any = std::bit_cast<double>((random() & 0x800f'ffff'ffff'ffffULL) |
                                             ((900 + random() % 240) << 52));
    const int decimals = static_cast<int>(random() % 21);
    ASSERT_EQ(ours(any, decimals), reference(any, decimals)) << any << " at " << decimals;
  }
}

TEST(FixedChars, TooLittleRoomIsReported) {
  char buffer[10];
  EXPECT_EQ(fixed_chars(buffer, buffer + sizeof buffer, -1.5, 8).ec, std::errc::value_too_large);
  const std::to_chars_result fits = fixed_chars(buffer, buffer + sizeof buffer, 1.5, 8);
  EXPECT_EQ(fits.ec, std::errc());
  EXPECT_EQ(std::string(buffer, fits.ptr), "1.50000000");
}

}  // namespace
