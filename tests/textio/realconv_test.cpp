// Real conversion: the decimal-to-binary corpora of tests/data/numbers, the same
// numbers in the other spellings the reader accepts, hand-made edge cases,
// every rounding midpoint of selected doubles in each binary exponent, and
// round trips of random doubles.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/fatal_catcher.h"
#include "support/fixtures.h"
#include "textio/errors.h"
#include "textio/realconv.h"
#include "textio/freeform.h"

using namespace quindrelax;

namespace {

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
double from_bits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

constexpr uint64_t SIGN = 0x8000000000000000u;
constexpr uint64_t INFINITY_BITS = 0x7FF0000000000000u;

// Outcome of one spelling: the bits, or no value (overflow, bad form).
struct Outcome {
  bool ok;
  uint64_t bits;
};

Outcome convert(std::string_view text) {
  double v = 0;
  if (!convert_real(text, v)) return {false, 0};
  return {true, bits(v)};
}

// The same text through the reader as a text source: error 0, 59 or 64.
int read_real(std::string_view text, double& v) {
  const RunStop stop = fatal_stop_of([&] { free_form_read(text_source(text), {real_item(v)}); });
  return stop.number == -1 ? 0 : stop.number;
}

class RealConversion : public CatchFatalStops {};

// Other spellings of a plain decimal string with the same value: Fortran
// exponent letters, a plus sign, and a bare-sign exponent.
std::vector<std::string> respellings(const std::string& s) {
  std::vector<std::string> out{"+" + s};
  const std::size_t e = s.find_first_of("eE");
  if (e == std::string::npos) {
    out.push_back(s + "E");
    out.push_back(s + "d0");
    out.push_back(s + "-0");
    return out;
  }
  for (char letter : {'d', 'D', 'q', 'Q'}) {
    std::string t = s;
    t[e] = letter;
    out.push_back(t);
  }
  const bool signed_exponent = e + 1 < s.size() && (s[e + 1] == '+' || s[e + 1] == '-');
  out.push_back(signed_exponent ? s.substr(0, e) + s.substr(e + 1)
                                : s.substr(0, e) + "+" + s.substr(e + 1));
  return out;
}

// Checks one decimal string against the expected bits (infinity: overflow)
// in its own spelling, negated, and respelled, through convert_real and the
// reader. Returns the number of failures seen.
int check_number(const std::string& s, uint64_t expected, const std::string& where) {
  int failures = 0;
  const bool overflow = expected == INFINITY_BITS;
  auto check = [&](const std::string& text, uint64_t want) {
    const Outcome got = convert(text);
    double v = 0;
    const int error = read_real(text, v);
    const bool good = overflow ? (!got.ok && error == 64)
                               : (got.ok && got.bits == want && error == 0 && bits(v) == want);
    if (!good && ++failures <= 3) {
      ADD_FAILURE() << where << ": \"" << text.substr(0, 80) << "\" gave "
                    << (got.ok ? std::to_string(got.bits) : "no value") << ", reader error "
                    << error << "; expected " << (overflow ? "overflow" : std::to_string(want));
    }
  };
  check(s, expected);
  check("-" + s, expected | SIGN);
  for (const std::string& t : respellings(s)) check(t, expected);
  return failures;
}

TEST_F(RealConversion, Corpora) {
  const std::filesystem::path folder =
      std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "tests" / "data" / "numbers";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::size_t files = 0, lines = 0, overflows = 0;
  std::vector<std::string> outside_syntax;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".txt" || name.rfind("LICENSE", 0) == 0) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    std::size_t number = 0, in_file = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string where = name + ":" + std::to_string(number);
      // "hhhh ffffffff dddddddddddddddd decimal"
      ASSERT_TRUE(line.size() > 31 && line[4] == ' ' && line[13] == ' ' && line[30] == ' ')
          << where << ": " << line;
      uint64_t expected = 0;
      const auto [ptr, ec] = std::from_chars(line.data() + 14, line.data() + 30, expected, 16);
      ASSERT_TRUE(ec == std::errc() && ptr == line.data() + 30) << where;
      const std::string decimal = line.substr(31);
      ++lines;
      ++in_file;
      double probe = 0;
      if (read_real(decimal, probe) == 59) {
        outside_syntax.push_back(where + ": " + decimal);
        continue;
      }
      if (expected == INFINITY_BITS) ++overflows;
      check_number(decimal, expected, where);
    }
    EXPECT_GT(in_file, 0u) << name;
  }
  EXPECT_EQ(files, 6u);
  std::printf(
      "corpora: %zu files, %zu lines, %zu overflow (error 64), %zu outside the token "
      "syntax\n",
      files, lines, overflows, outside_syntax.size());
  // Every string of the corpora is written in a form that the reader accepts.
  EXPECT_EQ(outside_syntax.size(), 0u) << (outside_syntax.empty() ? "" : outside_syntax[0]);
}

struct Case {
  std::string_view text;
  bool ok;
  uint64_t bits;
};

const Case hand_cases[] = {
    // Words.
    {"inf", true, INFINITY_BITS},
    {"INF", true, INFINITY_BITS},
    {"+Infinity", true, INFINITY_BITS},
    {"-iNfInItY", true, INFINITY_BITS | SIGN},
    {"nan", true, 0x7FF8000000000000u},
    {"NaN()", true, 0x7FF8000000000000u},
    {"nan(abc_123)", true, 0x7FF8000000000000u},
    {"-NAN(X)", true, 0xFFF8000000000000u},
    {"Infin", false, 0},
    {"Infx", false, 0},
    {"infinityy", false, 0},
    {"in", false, 0},
    {"I", false, 0},
    {"N", false, 0},
    {"NaNx", false, 0},
    {"nan(", false, 0},
    {"nan(a b)", false, 0},
    {"nan(a-b)", false, 0},
    {"nan)", false, 0},
    // Zeros: a zero mantissa gives zero whatever the exponent.
    {"0", true, 0},
    {"-0", true, SIGN},
    {"0.0", true, 0},
    {"-.0", true, SIGN},
    {"0.", true, 0},
    {"0e999999999999999999999999", true, 0},
    {"-0d-99999999999999999999", true, SIGN},
    {"000.000e+1000", true, 0},
    {"0-5", true, 0},
    // Below the normal range: subnormals and zeros of the same sign.
    {"1e-400", true, 0},
    {"-1e-400", true, SIGN},
    {"1-400", true, 0},
    {"2.4703282292062327e-324", true, 0},
    {"2.4703282292062328e-324", true, 1},
    {"-2.4703282292062328D-324", true, SIGN | 1},
    {"4.9406564584124654e-324", true, 1},
    {"2.2250738585072011e-308", true, 0x000FFFFFFFFFFFFFu},
    {"2.2250738585072014q-308", true, 0x0010000000000000u},
    {"1e-9223372036854775808", true, 0},
    {"1e-99999999999999999999999999999", true, 0},
    // The top of the range.
    {"1.7976931348623157e308", true, 0x7FEFFFFFFFFFFFFFu},
    {"1.7976931348623158e308", true, 0x7FEFFFFFFFFFFFFFu},
    {"1.7976931348623159e308", false, 0},
    {"-1.7976931348623159+308", false, 0},
    {"1e309", false, 0},
    {"1e99999999999999999999999999999", false, 0},
    // Exponent forms.
    {"1.5-3", true, bits(0.0015)},
    {"1.5+3", true, bits(1500.0)},
    {"1.5E", true, bits(1.5)},
    {"1.5d", true, bits(1.5)},
    {"-1.5q", true, bits(-1.5)},
    {"1.5e0000000000000000000000000003", true, bits(1500.0)},
    {"1.5Q-3", true, bits(0.0015)},
    {"-1.5D-3", true, bits(-0.0015)},
    {"2.5d0", true, bits(2.5)},
    {"-1.5+2", true, bits(-150.0)},
    {"+.5", true, bits(0.5)},
    {"5.", true, bits(5.0)},
    {"1-308", true, bits(1e-308)},
    {"1+308", true, bits(1e308)},
    // Not in the accepted form.
    {"", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {".", false, 0},
    {"e5", false, 0},
    {".e5", false, 0},
    {"1e+", false, 0},
    {"1d-", false, 0},
    {"1+", false, 0},
    {"1.5.3", false, 0},
    {"1e5e3", false, 0},
    {"1-2-3", false, 0},
    {"1e5.3", false, 0},
    {"1x", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"++1", false, 0},
    {"0x1p3", false, 0},
    {"1,5", false, 0},
};

TEST_F(RealConversion, HandCases) {
  for (const Case& c : hand_cases) {
    double v = 12345.0;
    const bool ok = convert_real(c.text, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_EQ(bits(v), c.bits) << c.text << " gave " << v;
    } else {
      EXPECT_EQ(v, 12345.0) << c.text << ": the value is left alone when there is none";
    }
  }
}

// The words of the hand cases, after their sign, give the same through
// convert_word as through convert_real.
TEST_F(RealConversion, WordsAfterTheirSign) {
  int words = 0;
  for (const Case& c : hand_cases) {
    std::string_view word = c.text;
    const bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    const char first = word.empty() ? ' ' : static_cast<char>(word.front() | 0x20);
    if (first != 'i' && first != 'n') continue;
    ++words;
    double v = 12345.0;
    const bool ok = convert_word(word, negative, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_EQ(bits(v), c.bits) << c.text;
    } else {
      EXPECT_EQ(v, 12345.0) << c.text << ": the value is left alone when there is none";
    }
  }
  EXPECT_GT(words, 10);  // the table holds the words this test is about
}

// Zeros before the first significant digit, and digits after it, move the
// exponent back into range: the exponent alone is far outside it.
TEST_F(RealConversion, LongMantissasWithFarExponents) {
  const struct {
    std::string text;
    bool ok;
    double value;
  } cases[] = {
      {"0." + std::string(400, '0') + "1e401", true, 1.0},
      {"-0." + std::string(999, '0') + "25D1000", true, -2.5},
      {"1" + std::string(450, '0') + "D-450", true, 1.0},
      {"15" + std::string(100000, '0') + "-100001", true, 1.5},
      {"0." + std::string(100000, '0') + "17976931348623157e100309", true, 1.7976931348623157e308},
      {"0." + std::string(100000, '0') + "17976931348623159e100309", false, 0.0},  // overflow
      {"-0." + std::string(100000, '0') + "5e-223", true, -0.0},
      {std::string(100000, '0') + "49406564584124654e-340", true, 4.9406564584124654e-324},
  };
  for (const auto& c : cases) {
    double v = 12345.0;
    EXPECT_EQ(convert_real(c.text, v), c.ok) << c.text.substr(0, 20);
    EXPECT_EQ(bits(v), bits(c.ok ? c.value : 12345.0)) << c.text.substr(0, 20) << " gave " << v;
  }
}

// Every binary exponent, with even and odd mantissas: the exact decimal value
// of the midpoint between a double and the next one up (exact in the 64-bit
// mantissa of long double) rounds to the even neighbour, and the long doubles
// just above and below it round up and down. The midpoint above the largest
// double rounds up to the overflow.
TEST_F(RealConversion, MidpointsOfEveryExponent) {
  static_assert(std::numeric_limits<long double>::digits >= 64);
  std::mt19937_64 random(20201223);
  std::vector<char> buffer(1300);
  auto decimal = [&](long double v) {
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                 std::chars_format::scientific, 1100);
    EXPECT_EQ(r.ec, std::errc());
    std::string text(buffer.data(), r.ptr);
    // 1100 digits are more than any of these values has: the text is exact,
    // so its digits end in zeros.
    EXPECT_EQ(text[text.find('e') - 1], '0') << text;
    return text;
  };
  int failures = 0;
  for (uint64_t exponent = 0; exponent <= 2046; ++exponent) {
    const uint64_t mask = 0x000FFFFFFFFFFFFFu;
    const uint64_t picked = random() & mask;
    for (uint64_t mantissa : {uint64_t{0}, uint64_t{1}, picked | 1, picked & ~uint64_t{1}, mask}) {
      const uint64_t low_bits = (exponent << 52) | mantissa;
      const double low = from_bits(low_bits);
      const long double ulp = exponent <= 1 ? std::ldexp(1.0L, -1074)
                                            : std::ldexp(1.0L, static_cast<int>(exponent) - 1075);
      const long double mid = static_cast<long double>(low) + ulp / 2;
      const bool top = low_bits == 0x7FEFFFFFFFFFFFFFu;
      const uint64_t high_bits = low_bits + 1;  // the next double up (infinity above the top)
      const uint64_t even_bits = (mantissa & 1) ? high_bits : low_bits;
      const struct {
        long double value;
        uint64_t want;
      } probes[] = {{mid, even_bits},
                    {std::nextafter(mid, std::numeric_limits<long double>::infinity()), high_bits},
                    {std::nextafter(mid, 0.0L), low_bits}};
      for (const auto& probe : probes) {
        const std::string text = decimal(probe.value);
        const Outcome got = convert(text);
        const bool over = probe.want == INFINITY_BITS;
        const bool good = over ? !got.ok : (got.ok && got.bits == probe.want);
        if (!good && ++failures <= 5) {
          ADD_FAILURE() << "exponent " << exponent << " mantissa " << mantissa << ": "
                        << text.substr(0, 60) << "... gave "
                        << (got.ok ? std::to_string(got.bits) : "no value") << ", expected "
                        << (over ? "overflow" : std::to_string(probe.want))
                        << (top ? " (top)" : "");
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Random doubles of every magnitude, written shortest and with 17 digits in
// the spellings of the reader, come back bit for bit.
// The exact path of short decimals (a mantissa M of at most 19 digits and
// at most 2^53, times 10^k for |k| <= 22) against std::from_chars: every
// scale and every bit length of M, so every binary exponent the path can
// give; the products that fall exactly halfway between two doubles, with
// their neighbours; the largest mantissas, whose rounding carries into the
// next binary exponent; the same values written with a period, leading
// zeros, a D exponent and a sign.
TEST_F(RealConversion, ExactPathOfShortDecimals) {
  std::mt19937_64 random(20261222);
  auto check = [](uint64_t m, int k) {
    const std::string digits = std::to_string(m);
    const std::string reference_text = digits + "e" + std::to_string(k);
    double reference = 0;
    std::from_chars(reference_text.data(), reference_text.data() + reference_text.size(),
                    reference);
    // The same number in the spellings of a coordinate: with a period inside
    // or in front of the digits, leading zeros, a D exponent, a sign.
    const std::size_t point = digits.size() / 2;
    const std::string spellings[] = {
        reference_text,
        digits.substr(0, point) + "." + digits.substr(point) + "D" +
            std::to_string(k + static_cast<int>(digits.size() - point)),
        "+0" + digits + "E" + std::to_string(k),
        "-." + digits + "e" + std::to_string(k + static_cast<int>(digits.size())),
    };
    for (const std::string& text : spellings) {
      double got = 0;
      ASSERT_TRUE(convert_real(text, got)) << text;
      const double expected = text[0] == '-' ? -reference : reference;
      ASSERT_EQ(bits(got), bits(expected)) << text << " against " << reference_text;
    }
    // Without an exponent, as coordinates are written: the digits with the
    // period -k places from their end (k <= 0), zeros in front as needed,
    // followed by a separator that is no part of the number.
    if (k <= 0) {
      const std::size_t after = static_cast<std::size_t>(-k);
      std::string plain = digits;
      if (plain.size() <= after) plain.insert(0, after - plain.size() + 1, '0');
      plain.insert(plain.size() - after, ".");
      for (const std::string& text : {plain + " ", "-" + plain + ","}) {
        double got = 0;
        const char* end = convert_short_decimal(text.data(), text.data() + text.size(), got);
        ASSERT_EQ(end, text.data() + text.size() - 1) << text;
        const double expected = text[0] == '-' ? -reference : reference;
        ASSERT_EQ(bits(got), bits(expected)) << text << " against " << reference_text;
      }
    }
  };
  for (int k = -22; k <= 22; ++k) {
    for (int length = 1; length <= 53; ++length) {
      const uint64_t top = uint64_t{1} << (length - 1);
      for (int i = 0; i < 12; ++i) check(top | (random() & (top - 1)), k);
      check(top, k);
      check(top | (top - 1), k);
    }
    for (uint64_t m :
         {uint64_t{0}, uint64_t{1} << 53, (uint64_t{1} << 53) - 1, (uint64_t{1} << 53) - 2}) {
      check(m, k);
    }
  }
  // Halfway products: M * 10^k is a tie when the odd part of M times 5^k
  // has exactly 54 significant bits.
  __extension__ typedef unsigned __int128 u128;
  auto bit_length = [](u128 v) {
    int n = 0;
    while (v != 0) v >>= 1, ++n;
    return n;
  };
  int ties = 0;
  for (int k = 1; k <= 22; ++k) {
    u128 five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    const int wanted = 54 - bit_length(five);
    for (int i = 0; i < 400; ++i) {
      for (int length : {wanted, wanted + 1}) {
        if (length < 1 || length > 53) continue;
        const uint64_t top = uint64_t{1} << (length - 1);
        const uint64_t odd = (top | (random() & (top - 1))) | 1;
        if (bit_length(static_cast<u128>(odd) * five) != 54) continue;
        ++ties;
        for (uint64_t m : {odd, odd - 1, odd + 1}) check(m, k);
        if (odd << 1 <= uint64_t{1} << 53) check(odd << 1, k);  // the same tie, a binade up
      }
    }
  }
  EXPECT_GT(ties, 1000);
  // Beyond the path: left to std::from_chars, with nothing consumed.
  for (const char* text :
       {"9007199254740993.0", "0.00000000000000000000001", "1e5", "-", ".", "12345678901234567890",
        "18446744073709551616", "0.10000000000000000000", "x"}) {
    double untouched = 7.0;
    const std::string_view t = text;
    const char* end = convert_short_decimal(t.data(), t.data() + t.size(), untouched);
    if (t == "1e5") {
      EXPECT_EQ(end, t.data() + 1) << text;  // the plain part; the caller sees the e
    } else {
      EXPECT_EQ(end, nullptr) << text;
      EXPECT_EQ(untouched, 7.0) << text;
    }
  }
}

TEST_F(RealConversion, RandomRoundTrips) {
  std::mt19937_64 random(1990);
  char buffer[64];
  int failures = 0;
  for (int i = 0; i < 100000; ++i) {
    const uint64_t b = random();
    const double v = from_bits(b);
    if (!std::isfinite(v)) continue;
    std::vector<std::string> texts;
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    texts.emplace_back(buffer, r.ptr);
    r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 16);
    std::string sci(buffer, r.ptr);
    texts.push_back(sci);
    sci[sci.find('e')] = 'D';
    texts.push_back(sci);
    sci.erase(sci.find('D'), 1);  // bare-sign exponent
    texts.push_back(sci);
    for (const std::string& text : texts) {
      const Outcome got = convert(text);
      if (!(got.ok && got.bits == b) && ++failures <= 5) {
        ADD_FAILURE() << text << " gave " << (got.ok ? std::to_string(got.bits) : "no value")
                      << ", expected " << b;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
