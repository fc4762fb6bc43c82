// Output editing: the field editors, checked against tables of exact texts
// and against an independent exact decimal expansion of each double, and the
// layout writers, checked through a real file and through text fields.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"
#include "textio/editing.h"

using namespace quindrelax;

// Every allocation of the test program is counted, so a test can check that
// the common editing path allocates nothing.
namespace {
std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its storage from malloc, so free is the
// matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}
std::string stars(std::size_t n) {
  return std::string(n, '*');
}

// ---------------------------------------------------------------------------
// Fatal stops, caught through the test seam

std::string first_line(const std::string& report) {
  return report.substr(0, report.find('\n'));
}

class WithFatalHook : public CatchFatalStops {};

// ---------------------------------------------------------------------------
// Independent exact decimal expansion of a double, by long-hand arithmetic on
// base-10^9 limbs: m * 2^e is m * 2^e for e >= 0 and m * 5^k / 10^k for e = -k.

struct ExactDecimal {
  bool negative = false;
  std::string integer;   // no leading zeros, "0" for a magnitude below 1
  std::string fraction;  // every digit of the exact fraction
};

void multiply(std::vector<uint32_t>& limbs, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : limbs) {
    const uint64_t product = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(product % 1'000'000'000u);
    carry = product / 1'000'000'000u;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<uint32_t>(carry % 1'000'000'000u));
    carry /= 1'000'000'000u;
  }
}

std::string decimal_digits(const std::vector<uint32_t>& limbs) {
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

ExactDecimal exact_decimal(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= uint64_t{1} << 52;
  int exponent = (biased != 0 ? biased : 1) - 1075;
  std::vector<uint32_t> limbs{static_cast<uint32_t>(mantissa % 1'000'000'000u),
                              static_cast<uint32_t>(mantissa / 1'000'000'000u)};
  ExactDecimal x;
  x.negative = (bits >> 63) != 0;
  if (exponent >= 0) {
    for (; exponent >= 16; exponent -= 16) multiply(limbs, 1u << 16);
    multiply(limbs, 1u << exponent);
    while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
    x.integer = decimal_digits(limbs);
    return x;
  }
  const std::size_t k = static_cast<std::size_t>(-exponent);
  std::size_t fives = k;
  for (; fives >= 13; fives -= 13) multiply(limbs, 1'220'703'125u);  // 5^13
  uint32_t rest = 1;
  for (; fives > 0; --fives) rest *= 5;
  multiply(limbs, rest);
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  std::string digits = decimal_digits(limbs);
  if (digits.size() <= k) digits.insert(0, k + 1 - digits.size(), '0');
  x.integer = digits.substr(0, digits.size() - k);
  x.fraction = digits.substr(digits.size() - k);
  const std::size_t nonzero = x.integer.find_first_not_of('0');
  x.integer = nonzero == std::string::npos ? "0" : x.integer.substr(nonzero);
  return x;
}

// Adds one unit in the last place of a string of decimal digits.
void increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
}

// The field text of a finite value, from its exact decimal expansion: round
// to nearest with ties to even, sign rules, width rules.
std::string expected_fixed(const ExactDecimal& x, double value, int width, int decimals) {
  const std::size_t d = static_cast<std::size_t>(decimals);
  std::string kept = x.integer + x.fraction.substr(0, std::min(d, x.fraction.size()));
  if (x.fraction.size() < d) kept.append(d - x.fraction.size(), '0');
  const std::string dropped = x.fraction.size() > d ? x.fraction.substr(d) : "";
  bool up = false;
  if (!dropped.empty()) {
    const bool rest_zero = dropped.find_first_not_of('0', 1) == std::string::npos;
    if (dropped[0] > '5' || (dropped[0] == '5' && !rest_zero)) up = true;
    if (dropped[0] == '5' && rest_zero) up = (kept.back() - '0') % 2 == 1;
  }
  if (up) increment(kept);
  const std::string integer = kept.substr(0, kept.size() - d);
  std::string text =
      (x.negative && value != 0.0 ? "-" : "") + integer + "." + kept.substr(kept.size() - d);
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    const std::size_t sign = text[0] == '-' ? 1 : 0;
    if (integer == "0" && d > 0 && text.size() - 1 == w) return text.erase(sign, 1);
    return stars(w);
  }
  return blanks(w - text.size()) + text;
}

std::string expected_fixed(double value, int width, int decimals) {
  return expected_fixed(exact_decimal(value), value, width, decimals);
}

TEST(ExactDecimalOracle, KnownExpansions) {
  // 0.1 is m * 2^-56 with m even: its 56 fraction digits end in a zero.
  EXPECT_EQ(exact_decimal(0.1).fraction,
            "10000000000000000555111512312578270211815834045410156250");
  EXPECT_EQ(exact_decimal(0.1).integer, "0");
  EXPECT_EQ(exact_decimal(1e23).integer, "99999999999999991611392");
  EXPECT_EQ(exact_decimal(9.999999995).fraction.substr(0, 20), "99999999499999958629");
  EXPECT_EQ(expected_fixed(0.001953125, 14, 8), "    0.00195312");
  EXPECT_EQ(expected_fixed(-0.5, 5, 3), "-.500");
}

// ---------------------------------------------------------------------------
// edit_text

TEST(EditText, AllCharactersTrailingBlanksIncluded) {
  EXPECT_EQ(edit_text("C         "), "C         ");
  EXPECT_EQ(edit_text(""), "");
  EXPECT_EQ(edit_text("  a b  "), "  a b  ");
}

// ---------------------------------------------------------------------------
// edit_integer

struct IntegerCase {
  int width;
  int min_digits;
  int32_t value;
  std::string expected;
};

TEST(EditInteger, Table) {
  const int32_t most_negative = std::numeric_limits<int32_t>::min();
  const int32_t most_positive = std::numeric_limits<int32_t>::max();
  const IntegerCase cases[] = {
      {6, 1, 0, "     0"},
      {6, 1, 12, "    12"},
      {6, 1, -7, "    -7"},
      {6, 1, 999999, "999999"},
      {6, 1, -99999, "-99999"},
      {6, 1, 1000000, "******"},
      {6, 1, -100000, "******"},
      {6, 1, most_negative, "******"},
      {4, 1, 1, "   1"},
      {4, 1, 9999, "9999"},
      {4, 1, -999, "-999"},
      {4, 1, 10000, "****"},
      {4, 1, -1000, "****"},
      {4, 4, 0, "0000"},
      {4, 4, 1, "0001"},
      {4, 4, 27, "0027"},
      {4, 4, 9999, "9999"},
      {4, 4, 10000, "****"},
      {4, 4, most_positive, "****"},
      {4, 4, -1, "****"},
      {4, 4, most_negative, "****"},
      {11, 1, most_negative, "-2147483648"},
      {10, 1, most_negative, "**********"},
      {12, 1, most_negative, " -2147483648"},
      {10, 1, most_positive, "2147483647"},
      {12, 11, most_negative, "-02147483648"},
      {5, 3, -7, " -007"},
      {4, 3, -7, "-007"},
      {3, 3, -7, "***"},
      {3, 0, 0, "   "},  // no digits at all for 0 with a minimum of none
      {3, 0, 5, "  5"},
      {1, 1, 0, "0"},
      {1, 1, -1, "*"},
      {0, 1, 5, ""},
      {2, 5, 1, "**"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(edit_integer(c.value, c.width, c.min_digits), c.expected)
        << "value " << c.value << " w " << c.width << " m " << c.min_digits;
  }
}

// printf's "%*.*d" follows the same rules (a precision of 0 prints nothing for
// 0); only the asterisks for a text too wide are added here.
std::string expected_integer(int32_t value, int width, int min_digits) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%*.*d", width, min_digits, value);
  return n > width ? stars(static_cast<std::size_t>(width)) : std::string(text);
}

TEST(EditInteger, AgreesWithPrintfForEveryShape) {
  std::vector<int32_t> values{
      0,       1,       -1,         9,           10,
      -10,     99,      100,        999999,      -99999,
      1000000, -100000, 2147483647, -2147483647, std::numeric_limits<int32_t>::min()};
  std::mt19937 random(12345);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int32_t>(random()));
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int32_t>(random() % 200001) - 100000);
  for (int32_t v : values) {
    for (int w = 1; w <= 13; ++w) {
      for (int m = 0; m <= 13; ++m) {
        ASSERT_EQ(edit_integer(v, w, m), expected_integer(v, w, m))
            << "value " << v << " w " << w << " m " << m;
      }
    }
  }
}

TEST(AppendInteger, AppendsToWhatIsThere) {
  std::string out = "frag_";
  append_integer(out, 7, 4, 4);
  append_integer(out, -5, 3, 1);
  EXPECT_EQ(out, "frag_0007 -5");
}

// ---------------------------------------------------------------------------
// edit_fixed: the field of the atom lines

struct FixedCase {
  double value;
  std::string expected;
};

const double quiet_nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

TEST(EditFixed, AtomCoordinateTable) {
  const FixedCase cases[] = {
      {1.5, "    1.50000000"},
      {-0.25, "   -0.25000000"},
      {0.0, "    0.00000000"},
      {-0.0, "    0.00000000"},
      {-0.000000004, "   -0.00000000"},
      {0.000000005, "    0.00000001"},
      {0.001953125, "    0.00195312"},
      {0.005859375, "    0.00585938"},
      {12345.678901234, "12345.67890123"},
      {99999.999999995, "99999.99999999"},
      {99999.99999999, "99999.99999999"},
      {-9999.99999999, "-9999.99999999"},
      {100000.0, "**************"},
      {-10000.0, "**************"},
      {-12345.678901234, "**************"},
      {-12.3456789012, "  -12.34567890"},
      {9.999999995, "    9.99999999"},      // stored just below the tie
      {9.9999999951, "   10.00000000"},     // carries into a new integer digit
      {99999.999999996, "**************"},  // rounds up to 100000.00000000
      {-9999.999999996, "**************"},  // rounds down to -10000.00000000
      {-9999.999999994, "-9999.99999999"},
      {1e300, "**************"},
      {-1e300, "**************"},
      {std::numeric_limits<double>::max(), "**************"},
      {std::numeric_limits<double>::denorm_min(), "    0.00000000"},
      {-std::numeric_limits<double>::denorm_min(), "   -0.00000000"},
      {1e-8, "    0.00000001"},
      {1e4, "10000.00000000"},
      {1e5, "**************"},
      {infinity, "      Infinity"},
      {-infinity, "     -Infinity"},
      {quiet_nan, "           NaN"},
      {-quiet_nan, "           NaN"},
      {std::bit_cast<double>(uint64_t{0xfff0'0000'0000'0001}), "           NaN"},
      {std::numeric_limits<double>::signaling_NaN(), "           NaN"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(edit_fixed(c.value, 14, 8), c.expected) << "value " << c.value;
  }
}

TEST(EditFixed, PowersOfTen) {
  for (int k = -12; k <= 22; ++k) {
    const double p = std::pow(10.0, k);
    for (double v : {p, -p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)}) {
      ASSERT_EQ(edit_fixed(v, 14, 8), expected_fixed(v, 14, 8)) << "10^" << k;
      ASSERT_EQ(edit_fixed(-v, 14, 8), expected_fixed(-v, 14, 8)) << "-10^" << k;
    }
  }
  EXPECT_EQ(edit_fixed(1e3, 14, 8), " 1000.00000000");
  EXPECT_EQ(edit_fixed(-1e3, 14, 8), "-1000.00000000");
  EXPECT_EQ(edit_fixed(1e-7, 14, 8), "    0.00000010");
}

// Every value around the edges of the 14-character field, ulp by ulp.
TEST(EditFixed, NeighboursOfTheEdges) {
  const double anchors[] = {99999.999999995,
                            100000.0,
                            99999.99999999,
                            -9999.999999995,
                            -10000.0,
                            -9999.99999999,
                            9.999999995,
                            0.000000005,
                            -0.000000005,
                            0.000000015,
                            0.000000025,
                            0.5e-8,
                            1.0,
                            -1.0,
                            0.0,
                            0.999999995};
  for (double anchor : anchors) {
    double up = anchor, down = anchor;
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(edit_fixed(up, 14, 8), expected_fixed(up, 14, 8)) << std::hexfloat << up;
      ASSERT_EQ(edit_fixed(down, 14, 8), expected_fixed(down, 14, 8)) << std::hexfloat << down;
      up = std::nextafter(up, infinity);
      down = std::nextafter(down, -infinity);
    }
  }
}

// A value has a tie at d decimals exactly when it is an odd multiple of
// 2^-(d+1): then value * 10^d = q * 5^d / 2 with q * 5^d odd. The rounded
// digits are q * 5^d / 2 made even, found here in integer arithmetic.
std::string tie_text(uint64_t q, int decimals) {
  uint64_t scaled = q;
  for (int i = 0; i < decimals; ++i) scaled *= 5;
  uint64_t n = scaled / 2;
  if (n % 2 == 1) ++n;
  if (decimals == 0) return std::to_string(n) + ".";
  uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string fraction = std::to_string(n % unit);
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  return std::to_string(n / unit) + "." + fraction;
}

TEST(EditFixed, EveryTieAtEightDecimalsRoundsToEven) {
  // All ties below 4096, then every tie of the top of the field's range.
  std::vector<std::pair<uint64_t, uint64_t>> ranges{{1, 512u * 4096},
                                                    {512u * 99990, 512u * 100001}};
  for (auto [first, last] : ranges) {
    for (uint64_t q = first | 1; q < last; q += 2) {
      const double v = static_cast<double>(q) / 512.0;
      const std::string text = tie_text(q, 8);
      const std::string expected = text.size() > 14 ? stars(14) : blanks(14 - text.size()) + text;
      ASSERT_EQ(edit_fixed(v, 14, 8), expected) << "q " << q;
      const std::string negative = "-" + text;
      const std::string expected_negative =
          negative.size() > 14 ? stars(14) : blanks(14 - negative.size()) + negative;
      ASSERT_EQ(edit_fixed(-v, 14, 8), expected_negative) << "q " << q;
    }
  }
}

TEST(EditFixed, TiesAtOtherDecimalCounts) {
  for (int d = 0; d <= 12; ++d) {
    const double step = std::ldexp(1.0, -(d + 1));
    for (uint64_t q = 1; q < (uint64_t{1} << 16); q += 2) {
      const double v = static_cast<double>(q) * step;
      const std::string text = tie_text(q, d);
      ASSERT_EQ(edit_fixed(v, 30, d), blanks(30 - text.size()) + text) << "q " << q << " d " << d;
    }
  }
}

// A double with a random mantissa and sign and a binary exponent in [lo, hi].
double random_double(std::mt19937_64& random, int lo, int hi) {
  std::uniform_int_distribution<int> exponent(lo, hi);
  const uint64_t mantissa = random() & ((uint64_t{1} << 52) - 1);
  const uint64_t sign = random() & 1;
  const uint64_t biased = static_cast<uint64_t>(exponent(random) + 1023);
  return std::bit_cast<double>((sign << 63) | (biased << 52) | mantissa);
}

TEST(EditFixed, RandomCoordinatesAgreeWithExactExpansion) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    const double v = random_double(random, -32, 17);
    ASSERT_EQ(edit_fixed(v, 14, 8), expected_fixed(v, 14, 8)) << std::hexfloat << v;
  }
}

TEST(EditFixed, RandomShapesAgreeWithExactExpansion) {
  std::mt19937_64 random(77);
  for (int i = 0; i < 3000; ++i) {
    const double v = random_double(random, -40, 60);
    const ExactDecimal x = exact_decimal(v);
    for (int d = 0; d <= 17; ++d) {
      for (int w = 1; w <= 28; ++w) {
        ASSERT_EQ(edit_fixed(v, w, d), expected_fixed(x, v, w, d))
            << std::hexfloat << v << " w " << w << " d " << d;
      }
    }
  }
}

TEST(EditFixed, WholeExponentRangeInWideFields) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 1500; ++i) {
    const double v = random_double(random, -1022, 1023);
    ASSERT_EQ(edit_fixed(v, 14, 8), expected_fixed(v, 14, 8)) << std::hexfloat << v;
    ASSERT_EQ(edit_fixed(v, 340, 20), expected_fixed(v, 340, 20)) << std::hexfloat << v;
  }
  // Every power of two: the magnitude check must never cut a value that fits.
  for (int e = -1074; e <= 1023; ++e) {
    const double v = std::ldexp(1.0, e);
    ASSERT_EQ(edit_fixed(v, 320, 4), expected_fixed(v, 320, 4)) << "2^" << e;
    ASSERT_EQ(edit_fixed(-v, 14, 8), expected_fixed(-v, 14, 8)) << "-2^" << e;
  }
  // The narrowest field that holds each binade's smallest and largest value,
  // and one narrower: the magnitude check must stop exactly there.
  for (int e = 0; e <= 1023; ++e) {
    const double low = std::ldexp(1.0, e);
    const double high = e == 1023 ? std::numeric_limits<double>::max()
                                  : std::nextafter(std::ldexp(1.0, e + 1), 0.0);
    for (double v : {low, high, -low, -high}) {
      for (int d : {0, 1, 3}) {
        const std::string text = exact_decimal(v).integer;
        const int fit = static_cast<int>(text.size()) + (v < 0 ? 1 : 0) + 1 + d;
        ASSERT_EQ(edit_fixed(v, fit, d), expected_fixed(v, fit, d)) << "2^" << e << " d " << d;
        ASSERT_EQ(edit_fixed(v, fit - 1, d), stars(static_cast<std::size_t>(fit - 1)))
            << "2^" << e << " d " << d;
      }
    }
  }
  const double largest = std::numeric_limits<double>::max();
  EXPECT_EQ(edit_fixed(largest, 311, 1), expected_fixed(largest, 311, 1));
  EXPECT_EQ(edit_fixed(largest, 310, 1), stars(310));
  EXPECT_EQ(edit_fixed(-largest, 311, 1), stars(311));
}

TEST(EditFixed, GeneralWidthsAndDecimals) {
  const struct {
    double value;
    int width;
    int decimals;
    std::string expected;
  } cases[] = {
      {0.5, 5, 3, "0.500"},
      {0.5, 4, 3, ".500"},  // no room for the 0 before the period
      {-0.5, 5, 3, "-.500"},
      {-0.5, 4, 3, "****"},
      {0.5, 3, 3, "***"},
      {-0.0, 4, 3, ".000"},
      {-0.0004, 5, 3, "-.000"},
      {2.5, 3, 0, " 2."},
      {3.5, 3, 0, " 4."},
      {0.4, 2, 0, "0."},
      {0.0, 1, 0, "*"},  // the 0 stays when it is the only digit
      {-0.4, 3, 0, "-0."},
      {-0.4, 2, 0, "**"},
      {123.0, 4, 0, "123."},
      {123.0, 3, 0, "***"},
      {0.999, 4, 2, "1.00"},
      {0.999, 3, 2, "***"},  // the carry leaves no 0 to drop
      {0.994, 3, 2, ".99"},
      {1.0, 12, 10, "1.0000000000"},
      {quiet_nan, 3, 2, "NaN"},
      {quiet_nan, 2, 1, "**"},
      {infinity, 8, 2, "Infinity"},
      {infinity, 7, 2, "*******"},
      {-infinity, 9, 2, "-Infinity"},
      {-infinity, 8, 2, "********"},
      {1.5, 0, 8, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_fixed(c.value, c.width, c.decimals), c.expected)
        << "value " << c.value << " w " << c.width << " d " << c.decimals;
  }
}

TEST(AppendFixed, AppendsToWhatIsThere) {
  std::string out = "Cl        ";
  append_fixed(out, -12.3456789012, 14, 8);
  append_fixed(out, 1e300, 14, 8);
  EXPECT_EQ(out, "Cl          -12.34567890**************");
}

// ---------------------------------------------------------------------------
// write_formatted, through a real file channel

constexpr std::array<Edit, 1> verbatim_line = {text_field()};
constexpr std::array<Edit, 3> atom_count_line = {lit(" There are"), int_field(6),
                                                 lit(" atoms in the whole system")};
constexpr std::array<Edit, 4> fragment_prompt = {record_break(),
                                                 lit(" Input atom indices in fragment"),
                                                 int_field(4), lit(", e.g. 1,7-12,1,19")};
constexpr std::array<Edit, 3> fragment_file_name = {lit("frag_"), int_field(4, 4), lit(".gjf")};
constexpr std::array<Edit, 2> atom_line = {text_field(), fixed_field(14, 8, 3)};

// Runs the writes against unit 11 on a fresh file and returns its bytes.
std::string written_to_file(const std::function<void(Channel&)>& write) {
  TempFolder folder("quindrelax-editing");
  const std::string path = folder.file("written.txt");
  open_replace(UNIT_FRAGMENT_FILE, path);
  write(file_unit(UNIT_FRAGMENT_FILE));
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  // Read and closed before the folder goes: Windows removes no open file.
  return read_file(path);
}

struct WriteCase {
  const char* name;
  std::function<void(Channel&)> write;
  std::string expected;
};

std::span<const Edit> layout_of(std::initializer_list<Edit> edits) {
  return {edits.begin(), edits.size()};
}

TEST(WriteFormatted, ProgramLayoutsAndEngineRules) {
  const std::string cl_line =
      "Cl" + blanks(10) + "-12.34567890" + blanks(4) + "0.00000001" + "99999.99999999";
  ASSERT_EQ(cl_line.size(), 52u);
  const WriteCase cases[] = {
      {"atom count line", [](Channel& c) { write_formatted(c, atom_count_line, {12}); },
       " There are    12 atoms in the whole system\r\n"},
      {"atom count too wide", [](Channel& c) { write_formatted(c, atom_count_line, {1000000}); },
       " There are****** atoms in the whole system\r\n"},
      {"fragment prompt", [](Channel& c) { write_formatted(c, fragment_prompt, {1}); },
       "\r\n Input atom indices in fragment   1, e.g. 1,7-12,1,19\r\n"},
      {"atom line",
       [](Channel& c) {
         write_formatted(c, atom_line,
                         {"Cl        "sv, -12.3456789012, 0.000000005, 99999.99999999});
       },
       cl_line + "\r\n"},
      {"touching fields",
       [](Channel& c) {
         write_formatted(c, atom_line, {"H         "sv, -9999.99999999, 99999.99999999, -0.0});
       },
       "H         -9999.9999999999999.99999999    0.00000000\r\n"},
      {"special coordinates",
       [](Channel& c) {
         write_formatted(c, atom_line, {"X"sv, infinity, -infinity, -quiet_nan});
       },
       "X      Infinity     -Infinity           NaN\r\n"},
      {"verbatim line", [](Channel& c) { write_formatted(c, verbatim_line, {"  %chk=a.chk "sv}); },
       "  %chk=a.chk \r\n"},
      {"empty verbatim line", [](Channel& c) { write_formatted(c, verbatim_line, {""sv}); },
       "\r\n"},
      {"no elements", [](Channel& c) { write_formatted(c, {}, {}); }, "\r\n"},
      {"breaks only",
       [](Channel& c) {
         write_formatted(c, layout_of({record_break(), record_break()}), {});
       },
       "\r\n\r\n\r\n"},
      {"trailing break gives an empty last record",
       [](Channel& c) {
         write_formatted(c, layout_of({lit("a"), record_break()}), {});
       },
       "a\r\n\r\n"},
      {"repeated integer fields and text fields",
       [](Channel& c) {
         write_formatted(
             c,
             layout_of({Edit{EditKind::text_field, {}, 0, 1, 2}, lit("|"),
                        Edit{EditKind::integer_field, {}, 3, 2, 3}, record_break(), lit("end")}),
             {"ab"sv, "c"sv, 1, -2, 300});
       },
       "abc| 01-02300\r\nend\r\n"},
      {"items run out at a data field",
       [](Channel& c) {
         write_formatted(c, layout_of({lit("a"), int_field(3), lit("b"), int_field(3), lit("c")}),
                         {5});
       },
       "a  5b\r\n"},
      {"wrong kind of item shows asterisks",
       [](Channel& c) {
         write_formatted(c, layout_of({int_field(3), fixed_field(5, 1), text_field()}),
                         {2.5, 7, 3});
       },
       "*********\r\n"},
      {"several records in one write",
       [](Channel& c) {
         write_formatted(c, fragment_prompt, {2});
         write_formatted(c, atom_count_line, {-7});
       },
       "\r\n Input atom indices in fragment   2, e.g. 1,7-12,1,19\r\n There are    -7 atoms in the "
       "whole system\r\n"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(written_to_file(c.write), c.expected) << c.name;
  }
}

TEST(WriteFormatted, RepeatCountsAndLongRecords) {
  const Edit many = Edit{EditKind::fixed_field, {}, 14, 8, 5000};
  const std::string bytes = written_to_file([&](Channel& c) {
    for (int i = 0; i < 2; ++i) {
      write_formatted(c, std::span<const Edit>(&many, 1), {1.5});
      write_formatted(c, atom_count_line, {3});
    }
  });
  // The layout stops after the first field: only one item was given.
  const std::string expected = "    1.50000000\r\n There are     3 atoms in the whole system\r\n";
  EXPECT_EQ(bytes, expected + expected);

  const std::string wide = written_to_file([](Channel& c) {
    write_formatted(c, layout_of({lit(std::string_view("x")), text_field(), lit("y")}),
                    {std::string_view(std::string(100000, 'q'))});
  });
  EXPECT_EQ(wide, "x" + std::string(100000, 'q') + "y\r\n");
}

TEST(Editing, CommonPathAllocatesNothing) {
  std::string record;
  record.reserve(64);
  Field name = make_field(200);
  const std::string bytes = written_to_file([&](Channel& c) {
    // The first write grows the reused record buffer; later ones reuse it.
    // The first layout into a field sets up its scratch text, which on
    // Windows registers the text's end of thread with one allocation.
    write_formatted(c, atom_line, {"C         "sv, 1.0, 2.0, 3.0});
    format_into_field(name, fragment_file_name, {1});
    const std::size_t before = allocations;
    for (double v : {-1.23456789, 0.12345678, 12.0, -0.0, 1e300, quiet_nan}) {
      std::string field = edit_fixed(v, 14, 8);
      EXPECT_EQ(field.size(), 14u);
      record.clear();
      append_fixed(record, v, 14, 8);
      append_integer(record, 42, 6, 1);
    }
    std::string count = edit_integer(-2147483647 - 1, 11, 1);
    write_formatted(c, atom_line, {"O         "sv, -1.23456789, 0.12345678, 12.0});
    write_formatted(c, fragment_prompt, {3});
    format_into_field(name, fragment_file_name, {12});
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(count, "-2147483648");
  });
  EXPECT_EQ(name.substr(0, 13), "frag_0012.gjf");
  const std::string o_line = "O         "s + "   -1.23456789" + "    0.12345678" + "   12.00000000";
  EXPECT_NE(bytes.find(o_line + "\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// format_into_field

TEST(FormatIntoField, FragmentFileNames) {
  const struct {
    int32_t number;
    std::string name;
  } cases[] = {{7, "frag_0007.gjf"},    {1, "frag_0001.gjf"},     {27, "frag_0027.gjf"},
               {9999, "frag_9999.gjf"}, {10000, "frag_****.gjf"}, {-1, "frag_****.gjf"}};
  for (const auto& c : cases) {
    Field line(200, 'x');
    format_into_field(line, fragment_file_name, {c.number});
    EXPECT_EQ(line, c.name + blanks(187)) << c.number;
  }
}

TEST(FormatIntoField, ExactFitAndShorterItems) {
  Field name = make_field(13);
  format_into_field(name, fragment_file_name, {42});
  EXPECT_EQ(name, "frag_0042.gjf");

  Field label(10, '#');
  format_into_field(label, verbatim_line, {"Cl"sv});
  EXPECT_EQ(label, "Cl        ");
  format_into_field(label, verbatim_line, {""sv});
  EXPECT_EQ(label, blanks(10));
}

TEST_F(WithFatalHook, FormatIntoFieldOverflowIsError66) {
  const std::string report_first_line =
      "quindrelax: severe (66): output statement overflows record, unit -5, file Internal "
      "Formatted "
      "Write";
  const struct {
    const char* name;
    std::size_t length;
    std::function<void(Field&)> write;
  } cases[] = {
      {"name one character too long", 12,
       [](Field& f) { format_into_field(f, fragment_file_name, {7}); }},
      {"literal too long", 3, [](Field& f) { format_into_field(f, layout_of({lit("abcd")}), {}); }},
      {"text item too long", 4, [](Field& f) { format_into_field(f, verbatim_line, {"12345"sv}); }},
      {"fixed field too wide", 13,
       [](Field& f) {
         format_into_field(f, atom_line, {""sv, 1.0});
       }},
      {"a second record", 20,
       [](Field& f) {
         format_into_field(f, layout_of({lit("a"), record_break()}), {});
       }},
  };
  for (const auto& c : cases) {
    Field field(c.length, 'x');
    const RunStop stop = fatal_stop_of([&] { c.write(field); });
    if (stop.number == -1) {
      ADD_FAILURE() << c.name << ": no fatal stop";
    } else {
      EXPECT_EQ(stop.number, 66) << c.name;
      EXPECT_EQ(first_line(stop.report), report_first_line) << c.name;
    }
    EXPECT_EQ(field.size(), c.length) << c.name;
  }
}

TEST_F(WithFatalHook, OverflowLeavesTheFieldBlankBeyondWhatFitted) {
  Field field(8, 'x');
  EXPECT_THROW(format_into_field(field, fragment_file_name, {3}), RunStop);
  EXPECT_EQ(field, "frag_   ");
}

}  // namespace
