// Free-form value reader: tables of records and the values, or the error,
// that each gives; text sources, a console fed through a pipe or a file, and
// a file unit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "support/fatal_catcher.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"
#include "textio/freeform.h"

using namespace quindrelax;

using namespace std::literals;

namespace {

constexpr std::string_view INTERNAL = "Internal Free-Form Read";

std::string expected_line(int number, int unit, std::string_view name) {
  std::string message;
  switch (number) {
    case 24:
      message = "end-of-file during read";
      break;
    case 39:
      message = "error during read";
      break;
    case 59:
      message = "free-form I/O syntax error";
      break;
    case 64:
      message = "input conversion error";
      break;
    default:
      message = "?";
      break;
  }
  return "quindrelax: severe (" + std::to_string(number) + "): " + message + ", unit " +
         std::to_string(unit) + ", file " + std::string(name);
}

// Runs f; returns 0, or the number of the fatal error it raised (its report
// line into *line).
template <class F>
int error_of(F&& f, std::string* line = nullptr) {
  const RunStop stop = fatal_stop_of(f);
  if (stop.number == -1) return 0;
  if (line != nullptr) *line = stop.report.substr(0, stop.report.find('\n'));
  return stop.number;
}

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t INT_LOW = std::numeric_limits<int32_t>::min();

// A text source in a heap block of exactly its length, so that a read past
// its end shows under AddressSanitizer.
struct ExactText {
  std::unique_ptr<char[]> bytes;
  std::size_t size;
  explicit ExactText(std::string_view text) : bytes(new char[text.size()]), size(text.size()) {
    if (size != 0) std::memcpy(bytes.get(), text.data(), size);
  }
  Source source() const { return text_source(std::string_view(bytes.get(), size)); }
};

class FreeForm : public CatchFatalStops {};

// Checks error number and report line of a read from a text source.
void expect_text_error(int expected, int got, const std::string& line, std::string_view input) {
  EXPECT_EQ(got, expected) << "input: \"" << input << '"';
  if (expected != 0 && got == expected) {
    EXPECT_EQ(line, expected_line(expected, UNIT_INTERNAL, INTERNAL)) << input;
  }
}

// ---------------------------------------------------------------------------
// Atom lines: a 10-character label and three reals from a text source. The
// items start as "??????????", 7, 8, 9, so unchanged items show.

struct AtomCase {
  std::string_view line;
  int error;
  std::string_view label;
  double x, y, z;
};

const AtomCase atom_cases[] = {
    {"C 1.0 2.0 3.0", 0, "C", 1, 2, 3},
    {"C\t1.0\t2.0\t3.0", 0, "C", 1, 2, 3},
    {"C,1.0,2.0,3.0", 0, "C", 1, 2, 3},
    {"C 1 2 3", 0, "C", 1, 2, 3},
    {"C 3*0.5", 0, "C", 0.5, 0.5, 0.5},
    {"C 0.1 2.5d0 -1.5+2", 0, "C", 0.1, 2.5, -150},
    {"C 1.0E 2 3", 0, "C", 1, 2, 3},
    {"C 1.0 2.0", 24, "C", 1, 2, 9},
    {"C", 24, "C", 7, 8, 9},
    {"C 1.0 / 7", 0, "C", 1, 8, 9},
    {"C,1.0,,3.0", 0, "C", 1, 8, 3},
    {"Carbonmonoxide 1 2 3", 0, "Carbonmono", 1, 2, 3},
    {"'C H' 1 2 3", 0, "C H", 1, 2, 3},
    {"C 1 r1 3", 59, "C", 1, 8, 9},
    {"C 1 2 1e999", 64, "C", 1, 2, 9},
    {"C 1 2 3 extra words", 0, "C", 1, 2, 3},
    {"O    -1.23456789  0.12345678  12.00000000", 0, "O", -1.23456789, 0.12345678, 12},
    {"  \n C 1 2 3", 0, "C", 1, 2, 3},  // line feed is a blank in a text
    {"C 1 2 3\r", 59, "C", 1, 2, 9},    // carriage return is not
    // Commas, null values, slash.
    {"C,,2,3", 0, "C", 7, 2, 3},
    {"C , ,2 3", 0, "C", 7, 2, 3},
    {"C 1 ,2 3", 0, "C", 1, 2, 3},
    {", 1 2 3", 0, "??????????", 1, 2, 3},
    {",,1,2,3", 0, "??????????", 7, 1, 2},
    {"/ 1 2 3", 0, "??????????", 7, 8, 9},
    {"C 1 2 3/", 0, "C", 1, 2, 3},
    {"C 1.0/", 0, "C", 1, 8, 9},
    {"C 1.0) 2 3", 59, "C", 1, 8, 9},
    {"C (1,2) 3", 59, "C", 7, 8, 9},
    // Repeat counts.
    {"C 2*1.5 3", 0, "C", 1.5, 1.5, 3},
    {"C 2* 3", 0, "C", 7, 8, 3},
    {"C 2*,3", 0, "C", 7, 8, 3},
    {"C 2*,,3", 0, "C", 7, 8, 9},  // the comma after the consumed one is a null value
    {"C 1,2*", 0, "C", 1, 8, 9},
    {"C 4*1.0", 0, "C", 1, 1, 1},
    {"C 2*/ 3", 0, "C", 7, 8, 9},
    {"C +2*1.5 3", 0, "C", 1.5, 1.5, 3},
    {"C 0*1.5", 64, "C", 7, 8, 9},
    {"C 2**1.5", 59, "C", 7, 8, 9},
    {"C 2*3*4", 59, "C", 7, 8, 9},
    {"C *5 1 2", 59, "C", 7, 8, 9},
    {"2*5 6 7", 0, "5", 5, 6, 7},  // one value for a label and a real
    {"2*C 1 2", 59, "C", 7, 8, 9},
    {"4*'x'", 64, "x", 7, 8, 9},
    // Numeric forms.
    {"C .5 5. -.5e1", 0, "C", 0.5, 5, -5},
    {"C 1.5Q2 1.5q-2 1.5D+2", 0, "C", 150, 0.015, 150},
    {"C 1.5-3 1.5+3 1E0003", 0, "C", 0.0015, 1500, 1000},
    {"C 0e999999999 -0.0d-99999 1e-400", 0, "C", 0, -0.0, 0},
    {"C 1.5 -0 +2", 0, "C", 1.5, -0.0, 2},
    {"C inf -Infinity NaN(q_1)", 0, "C", INF, -INF, NaN},
    {"C +INF nan -iNfInItY", 0, "C", INF, NaN, -INF},
    {"C Inf(x) 2", 59, "C", INF, 8, 9},  // the word ends at the parenthesis
    {"C Infin 1 2", 64, "C", 7, 8, 9},
    {"C NaNx 1 2", 64, "C", 7, 8, 9},
    {"C I 1 2", 64, "C", 7, 8, 9},
    {"C NaN(a b) 1 2", 64, "C", 7, 8, 9},
    {"C 1N 1 2", 59, "C", 7, 8, 9},
    {"C 1-2-3 0 0", 64, "C", 7, 8, 9},
    {"C 1E5.3 0 0", 64, "C", 7, 8, 9},
    {"C 1.5.3 0 0", 59, "C", 7, 8, 9},
    {"C 1e5e3 0 0", 59, "C", 7, 8, 9},
    {"C e5 0 0", 59, "C", 7, 8, 9},
    {"C .e5 0 0", 59, "C", 7, 8, 9},
    {"C -- 1 2", 59, "C", 7, 8, 9},
    {"C +", 59, "C", 7, 8, 9},
    {"C -", 59, "C", 7, 8, 9},
    {"C 5- 1 2", 59, "C", 7, 8, 9},
    {"C 1E+ 1 2", 59, "C", 7, 8, 9},
    {"C 1E+-2 1 2", 59, "C", 7, 8, 9},
    {"C . 1 2", 59, "C", 7, 8, 9},
    {"C 1;2 3 4", 59, "C", 7, 8, 9},
    {"C 0x10 1 2", 59, "C", 7, 8, 9},
    // Truth values and texts for reals.
    {"C 1 2 T", 59, "C", 1, 2, 9},
    {"C 1 .T. .false.", 0, "C", 1, -1, 0},
    {"C 1 2 .t", 0, "C", 1, 2, -1},
    {"C 1 2 '3'", 64, "C", 1, 2, 9},
    {"C 1 2 '3", 59, "C", 1, 2, 9},
    // Odd bytes.
    {"C\0 1 2 3"sv, 59, "C", 7, 8, 9},
    {"C 1 2 3\xE9", 59, "C", 1, 2, 9},
    {"\xC3\x85 1 2 3", 0, "\xC3\x85", 1, 2, 3},
    {"", 24, "??????????", 7, 8, 9},
    {"   \t ", 24, "??????????", 7, 8, 9},
};

TEST_F(FreeForm, AtomLines) {
  for (const AtomCase& c : atom_cases) {
    Field label = make_field(10);
    store_text(label, "??????????");
    double xyz[3] = {7, 8, 9};
    std::string line;
    int got = error_of(
        [&] {
          free_form_read(ExactText(c.line).source(), {text_item(label), real_item(xyz[0]),
                                                      real_item(xyz[1]), real_item(xyz[2])});
        },
        &line);
    expect_text_error(c.error, got, line, c.line);
    Field want = make_field(10);
    store_text(want, c.label);
    EXPECT_EQ(label, want) << c.line;
    const double expected[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(xyz[i]), bits(expected[i]))
          << c.line << " item " << i + 2 << ": " << xyz[i] << " instead of " << expected[i];
    }
  }
}

// The decimals of a coordinate are taken eight digits at a time where eight
// digits follow. A character that is no digit, put in every place of two such
// blocks and just after them, must end the number or fail it exactly as it
// does where the digits are taken one by one: "/" and ":" lie on either side
// of the digits, "\xB5" is a digit but for its top bit, a blank ends the
// value, a second period fails it. The line is "C <number> 2 3"; then the
// number, one digit longer each time, ends the line.
TEST_F(FreeForm, CharacterBesideTheDigitsInEveryPlaceOfTheBlock) {
  const std::string digits = "1234567890123456";
  auto number = [](const std::string& text) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && ptr == text.data() + text.size()) << text;
    return v;
  };
  for (const std::string prefix : {"0.", "-12.", "0.000"}) {
    for (std::size_t place = 0; place <= digits.size(); ++place) {
      for (const char c : {'/', ':', '\xB5', ' ', '.'}) {
        std::string token = prefix + digits;
        if (place < digits.size()) {
          token[prefix.size() + place] = c;
        } else {
          token += c;
        }
        const std::string line = "C " + token + " 2 3";
        const double before = number(prefix + digits.substr(0, place));
        const std::string after = place < digits.size() ? digits.substr(place + 1) : "";
        int error = 0;
        double want[3] = {before, 2, 3};
        switch (c) {
          case '/':
            want[1] = 8, want[2] = 9;
            break;  // the read ends at the slash
          case ' ':
            if (!after.empty()) want[1] = number(after), want[2] = 2;
            break;
          default:  // a bad character in the token
            error = 59, want[0] = 7, want[1] = 8, want[2] = 9;
        }
        Field label = make_field(10);
        double xyz[3] = {7, 8, 9};
        std::string report;
        const int got = error_of(
            [&] {
              free_form_read(ExactText(line).source(), {text_item(label), real_item(xyz[0]),
                                                        real_item(xyz[1]), real_item(xyz[2])});
            },
            &report);
        expect_text_error(error, got, report, line);
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(bits(xyz[i]), bits(want[i]))
              << line << " item " << i + 2 << ": " << xyz[i] << " instead of " << want[i];
        }
      }
    }
    // The record ends within the decimals, one short of a block, at one and
    // after it: nothing past the end is read (AddressSanitizer shows it).
    for (std::size_t count = 0; count <= digits.size(); ++count) {
      const std::string token = prefix + digits.substr(0, count);
      const std::string line = "C 2 3 " + token;
      double xyz[3] = {7, 8, 9};
      Field label = make_field(10);
      std::string report;
      const int got = error_of(
          [&] {
            free_form_read(ExactText(line).source(), {text_item(label), real_item(xyz[0]),
                                                      real_item(xyz[1]), real_item(xyz[2])});
          },
          &report);
      expect_text_error(0, got, report, line);
      EXPECT_EQ(bits(xyz[2]), bits(number(token))) << line;
    }
  }
}

// ---------------------------------------------------------------------------
// One integer from a text source; the item starts as 99.

struct IntegerCase {
  std::string_view text;
  int error;
  int32_t value;
};

const IntegerCase integer_cases[] = {
    {"15", 0, 15},
    {"+15", 0, 15},
    {"-15", 0, -15},
    {"1.5", 0, 1},
    {"-1.5", 0, -1},
    {"1e2", 0, 100},
    {"8.9", 0, 8},
    {"-8.9", 0, -8},
    {"-0.5", 0, 0},
    {"1D1", 0, 10},
    {"1E", 0, 1},
    {"2147483647", 0, 2147483647},
    {"-2147483648", 0, INT_LOW},
    {"2147483648", 64, 99},
    {"-2147483649", 64, 99},
    {"99999999999999999999", 64, 99},
    {"1e10", 0, INT_LOW},
    {"-1e10", 0, INT_LOW},
    {"2147483647.9", 0, 2147483647},
    {"2147483648.0", 0, INT_LOW},
    {"-2147483648.9", 0, INT_LOW},
    {"1e-999", 0, 0},
    {"1e999", 64, 99},
    {"000000000000000000000000042", 0, 42},
    {"7 - 12", 0, 7},
    {"5,", 0, 5},
    {"5/", 0, 5},
    {"5)", 0, 5},
    {"/", 0, 99},
    {",", 0, 99},
    {" , 5", 0, 99},
    {"x", 59, 99},
    {"12abc", 59, 99},
    {"1-2", 64, 99},
    {"-5-3", 64, 99},
    {"3-5", 64, 99},
    {"'5'", 64, 99},
    {"\"5\"", 64, 99},
    {"'5", 59, 99},
    {"", 24, 99},
    {"   ", 24, 99},
    {"Inf", 64, 99},
    {"-NaN", 64, 99},
    {"T", 59, 99},
    {"f", 59, 99},
    {".T", 0, -1},
    {".true.", 0, -1},
    {".f", 0, 0},
    {".FALSE.", 0, 0},
    {")", 59, 99},
    {"(1,2)", 59, 99},
    {"*5", 59, 99},
    {"3*4", 0, 4},
    {"3*", 0, 99},
    {"0*4", 64, 99},
    {"-1*4", 64, 99},
    {"1.5*4", 0, 4},
    {"2147483648*4", 64, 99},
    {"+*4", 59, 99},
    {"1e+", 59, 99},
    {"--1", 59, 99},
    {"+-1", 59, 99},
    {"1+", 59, 99},
    {"+", 59, 99},
    {"-", 59, 99},
    {".", 59, 99},
    {"0x10", 59, 99},
    {"\xD9\xA1", 59, 99},
    {"1\xD9", 59, 99},
    {"1;", 59, 99},
    {"1.5-3", 0, 0},
    {"15\r", 59, 99},
};

TEST_F(FreeForm, IntegerFromText) {
  for (const IntegerCase& c : integer_cases) {
    int32_t value = 99;
    std::string line;
    int got =
        error_of([&] { free_form_read(ExactText(c.text).source(), {integer_item(value)}); }, &line);
    expect_text_error(c.error, got, line, c.text);
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// ---------------------------------------------------------------------------
// One 80-character text item from a text source; it starts as "old".

struct TextCase {
  std::string_view text;
  int error;
  std::string_view value;
};

const std::string long_2049(2049, 'x');
const std::string long_2050(2050, 'x');
// 2049 and 2050 characters once the doubled apostrophe stands for one.
const std::string quoted_2049 = "'" + std::string(2048, 'y') + "'''";
const std::string quoted_2050 = "'" + std::string(2049, 'y') + "'''";
const std::string ys(80, 'y');
const std::string never_closed = "'" + std::string(100000, 'z');

const TextCase text_cases[] = {
    {"7-12", 0, "7-12"},
    {" 7 - 12", 0, "7"},
    {"a*b", 0, "a*b"},
    {"O'H", 0, "O'H"},
    {"2*ab", 0, "ab"},
    {"2*", 0, "old"},
    {"2*'a b'", 0, "a b"},
    {"0*ab", 64, "old"},
    {"2a*b", 0, "2a*b"},
    {"'a''b'", 0, "a'b"},
    {"\"say 'hi'\"", 0, "say 'hi'"},
    {"\"a\"\"b\"", 0, "a\"b"},
    {"'a,b/c d'", 0, "a,b/c d"},
    {"''", 0, ""},
    {"'a'b", 0, "a"},
    {"ab,cd", 0, "ab"},
    {"ab/cd", 0, "ab"},
    {"/x", 0, "old"},
    {",x", 0, "old"},
    {"T", 0, "T"},
    {".true.", 0, ".true."},
    {")x", 0, ")x"},
    {"(1,2)", 0, "(1"},
    {"ab;cd", 0, "ab;cd"},
    {"ab\tcd", 0, "ab"},
    {"ab\ncd", 0, "ab"},
    {"ab\0cd"sv, 0, "ab"},
    {"ab\rcd", 0, "ab\rcd"},
    {"\xC3\xA9t\xC3\xA9", 0, "\xC3\xA9t\xC3\xA9"},
    {"", 24, "old"},
    {" \t\n", 24, "old"},
    {"'ab", 59, "old"},
    {"'ab\0cd'"sv, 59, "old"},
    {"'ab\ncd'", 59, "old"},
    {"'", 59, "old"},
    {long_2049, 0, long_2049},
    {long_2050, 59, "old"},
    {quoted_2049, 0, ys},
    {quoted_2050, 59, "old"},
    {never_closed, 59, "old"},
};

TEST_F(FreeForm, TextItem) {
  for (const TextCase& c : text_cases) {
    Field field = make_field(80);
    store_text(field, "old");
    std::string line;
    int got =
        error_of([&] { free_form_read(ExactText(c.text).source(), {text_item(field)}); }, &line);
    expect_text_error(c.error, got, line, c.text.substr(0, 40));
    Field want = make_field(80);
    store_text(want, c.value);
    EXPECT_EQ(field, want) << c.text.substr(0, 40);
  }
}

// The classes text_class gives the tools are the reader's own: for every
// byte, whether it ends an unquoted text value, separates it from the next,
// ends the values of the text, or opens a quoted value.
TEST_F(FreeForm, TextClassesAreTheReadersOwn) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const TextClass k = text_class(c);
    Field first = make_field(8);
    Field second = make_field(8);
    store_text(second, "-");
    const std::string text = std::string("x") + c + "y";
    const int error = error_of([&] {
      free_form_read(text_source(text), {text_item(first), text_item(second)});
    });
    std::string seen = std::string(trimmed(first)) + "|" + std::string(trimmed(second));
    if (error != 0) seen += " error " + std::to_string(error);
    std::string want;
    switch (k) {
      case TextClass::blank:
      case TextClass::comma:
        want = "x|y";
        break;
      case TextClass::slash:
        want = "x|-";
        break;
      case TextClass::nul:
        want = "x|";
        break;  // the NUL and what follows it read as blank
      case TextClass::quote:
      case TextClass::other:
        want = text + "|- error 24";
        break;
    }
    EXPECT_EQ(seen, want) << "byte " << b;
    // A quoted value: the character opens one exactly when it is a quote.
    const std::string quoted = std::string(1, c) + "a b" + std::string(1, c);
    Field value = make_field(8);
    error_of([&] { free_form_read(text_source(quoted), {text_item(value)}); });
    EXPECT_EQ(trimmed(value) == "a b", k == TextClass::quote) << "byte " << b;
  }
}

// ---------------------------------------------------------------------------
// A 200-character text item and an integer (the shortcut line); the integer
// starts as 99.

const TextCase shortcut_cases[] = {
    {"a 20", 0, "a"},  {"a,20", 0, "a"},     {"all 20", 0, "all"}, {"a20", 24, "a20"},
    {"a", 24, "a"},    {"a x", 59, "a"},     {"1,2,a", 0, "1"},    {"a 4.7", 0, "a"},
    {"2*7", 0, "7"},   {"2*x", 59, "x"},     {"2*'7'", 64, "7"},   {"a ,, 5", 0, "a"},
    {"a 2*5", 0, "a"}, {"a 'b' 6", 64, "a"},
};
const int32_t shortcut_counts[] = {20, 20, 20, 99, 99, 99, 2, 4, 7, 99, 99, 99, 5, 99};

TEST_F(FreeForm, TextThenInteger) {
  static_assert(std::size(shortcut_cases) == std::size(shortcut_counts));
  for (std::size_t i = 0; i < std::size(shortcut_cases); ++i) {
    const TextCase& c = shortcut_cases[i];
    Field text = make_field(200);
    int32_t count = 99;
    std::string line;
    int got = error_of(
        [&] {
          free_form_read(ExactText(c.text).source(), {text_item(text), integer_item(count)});
        },
        &line);
    expect_text_error(c.error, got, line, c.text);
    EXPECT_EQ(trimmed(text), c.value) << c.text;
    EXPECT_EQ(count, shortcut_counts[i]) << c.text;
  }
}

// ---------------------------------------------------------------------------
// Console sources: a pipe with the typed lines, connected as unit -4.

struct PipeConsole {
  Channel channel;
  explicit PipeConsole(std::string_view typed) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    if (write(fds[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      throw std::runtime_error("write");
    }
    close(fds[1]);
    channel.unit = UNIT_CONSOLE_INPUT;
    channel.name = "CONIN$";
    channel.fd = fds[0];
    channel.is_open = true;
    channel.is_console = true;
  }
  ~PipeConsole() { close(channel.fd); }
  PipeConsole(const PipeConsole&) = delete;
  PipeConsole& operator=(const PipeConsole&) = delete;
};

struct ConsoleCase {
  std::string_view typed;
  int error;
  int32_t value;
  std::string_view next_line;  // what the next record read gets; "<eof>" at the end
};

const ConsoleCase console_cases[] = {
    {"15\n", 0, 15, "<eof>"},
    {"\n\n  \n\t\n15\nrest\n", 0, 15, "rest"},
    {"8 more words\nnext\n", 0, 8, "next"},
    {"8,\n", 0, 8, "<eof>"},
    {"8.5\n", 0, 8, "<eof>"},
    {"2e1\n", 0, 20, "<eof>"},
    {",\nnext\n", 0, 99, "next"},
    {"/\nnext\n", 0, 99, "next"},
    {"3*4\n", 0, 4, "<eof>"},
    {"15\r\r\nnext\n", 0, 15, "next"},
    {"\r 15\n", 0, 15, "<eof>"},
    {"1\r5\n", 0, 1, "<eof>"},  // a carriage return inside the line is a blank here
    {"15", 0, 15, "<eof>"},
    {"abc\n", 59, 99, "<eof>"},
    {"eight\n", 59, 99, "<eof>"},
    {"T\n", 64, 99, "<eof>"},
    {"f\n", 64, 99, "<eof>"},
    {".true.\n", 64, 99, "<eof>"},
    {"'5'\n", 64, 99, "<eof>"},
    {"'5\n'\nnext\n", 64, 99, "next"},  // the quoted text goes on in the next line
    {"'5\n", 24, 99, "<eof>"},
    {"", 24, 99, "<eof>"},
    {"\n\n", 24, 99, "<eof>"},
    {"\x1A\n15\n", 24, 99, "15"},  // end-of-file mark
    {"2147483648\n", 64, 99, "<eof>"},
};

std::string next_line_of(Channel& channel) {
  Field field = make_field(20);
  int status = 0;
  read_record(channel, field, &status);
  if (status == -1) return "<eof>";
  return std::string(trimmed(field));
}

TEST_F(FreeForm, ConsoleInteger) {
  for (const ConsoleCase& c : console_cases) {
    PipeConsole console(c.typed);
    int32_t value = 99;
    std::string line;
    int got = error_of(
        [&] { free_form_read(channel_source(console.channel), {integer_item(value)}); }, &line);
    EXPECT_EQ(got, c.error) << c.typed;
    if (c.error != 0 && got == c.error) {
      EXPECT_EQ(line, expected_line(c.error, UNIT_CONSOLE_INPUT, "CONIN$")) << c.typed;
    }
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_EQ(next_line_of(console.channel), c.next_line) << c.typed;
  }
}

TEST_F(FreeForm, ConsoleTruthValueForRealIsConversionError) {
  for (std::string_view typed : {"T\n"sv, ".F.\n"sv}) {
    PipeConsole console(typed);
    double x = 7;
    EXPECT_EQ(error_of([&] { free_form_read(channel_source(console.channel), {real_item(x)}); }),
              64);
    EXPECT_EQ(x, 7.0);
  }
}

TEST_F(FreeForm, ConsoleSeveralItemsAcrossLines) {
  PipeConsole console("1\n\n 2,\n,3\n4 5\nnext\n");
  int32_t v[4] = {0, 0, 0, 0};
  free_form_read(channel_source(console.channel),
                 {integer_item(v[0]), integer_item(v[1]), integer_item(v[2]), integer_item(v[3])});
  // A comma that opens a line has no comma before it in that line: a separator.
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 4);
  EXPECT_EQ(next_line_of(console.channel), "next");
}

TEST_F(FreeForm, FailedReadIsError39) {
  // A folder opened as the console input: every read of it fails.
  Channel folder;
  folder.unit = UNIT_CONSOLE_INPUT;
  folder.name = "CONIN$";
  folder.fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder.fd, 0);
  folder.is_open = true;
  folder.is_console = true;
  int32_t v = 99;
  std::string line;
  EXPECT_EQ(error_of([&] { free_form_read(channel_source(folder), {integer_item(v)}); }, &line),
            39);
  EXPECT_EQ(line, expected_line(39, UNIT_CONSOLE_INPUT, "CONIN$"));
  EXPECT_EQ(v, 99);
  close(folder.fd);
}

TEST_F(FreeForm, ReadWithoutItemsConsumesOneLine) {
  PipeConsole console("\nsecond\nthird words\n");
  free_form_read(channel_source(console.channel), {});
  EXPECT_EQ(next_line_of(console.channel), "second");
  free_form_read(channel_source(console.channel), {});
  free_form_read(text_source("anything"), {});  // nothing to read from a text
  std::string line;
  EXPECT_EQ(error_of([&] { free_form_read(channel_source(console.channel), {}); }, &line), 24);
  EXPECT_EQ(line, expected_line(24, UNIT_CONSOLE_INPUT, "CONIN$"));
}

// ---------------------------------------------------------------------------
// File sources: unit 10 connected to a temporary file.

class FreeFormFile : public FreeForm {
 protected:
  TempFolder folder{"quindrelax-freeform"};
  std::filesystem::path path = folder.file("source.txt");
  Channel& open_with(std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
    open_existing(UNIT_SYSTEM_FILE, path.string());
    return file_unit(UNIT_SYSTEM_FILE);
  }
  void TearDown() override {
    close_all_files();
    FreeForm::TearDown();
  }
};

TEST_F(FreeFormFile, TruthValuesFollowTheTextRules) {
  int32_t v = 99;
  std::string line;
  Channel& ch = open_with("T\n");
  EXPECT_EQ(error_of([&] { free_form_read(channel_source(ch), {integer_item(v)}); }, &line), 59);
  EXPECT_EQ(line, expected_line(59, UNIT_SYSTEM_FILE, path.string()));
  Channel& again = open_with(".T.\n.f\n");
  free_form_read(channel_source(again), {integer_item(v)});
  EXPECT_EQ(v, -1);
  double x = 7;
  free_form_read(channel_source(again), {real_item(x)});
  EXPECT_EQ(x, 0.0);
}

TEST_F(FreeFormFile, RecordsAndEnd) {
  Channel& ch = open_with("skipped line\n\n\n 1 2\r\r\n3 4\n'a\nb' 5\n");
  free_form_read(channel_source(ch), {});
  int32_t a = 0, b = 0, c = 0;
  free_form_read(channel_source(ch), {integer_item(a), integer_item(b), integer_item(c)});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);  // the 4 is dropped with the rest of its record
  Field text = make_field(10);
  free_form_read(channel_source(ch), {text_item(text), integer_item(a)});
  EXPECT_EQ(trimmed(text), "ab");  // a quoted text goes on across the record end
  EXPECT_EQ(a, 5);
  std::string line;
  EXPECT_EQ(error_of([&] { free_form_read(channel_source(ch), {integer_item(a)}); }, &line), 24);
  EXPECT_EQ(line, expected_line(24, UNIT_SYSTEM_FILE, path.string()));
}

TEST_F(FreeFormFile, MillionCharacterLines) {
  const std::string blanks(1'000'000, ' ');
  const std::string digits = "0." + std::string(1'000'000, '0') + "1";
  Channel& ch = open_with(blanks + "\n" + blanks + "42\n" + digits + " 3\n" +
                          std::string(1'000'000, 'x') + "\n");
  int32_t v = 0;
  free_form_read(channel_source(ch), {integer_item(v)});  // the blank line is passed over
  EXPECT_EQ(v, 42);
  double x = 7, y = 7;
  free_form_read(channel_source(ch), {real_item(x), real_item(y)});
  EXPECT_EQ(bits(x), bits(0.0));
  EXPECT_EQ(y, 3.0);
  Field text = make_field(10);
  EXPECT_EQ(error_of([&] { free_form_read(channel_source(ch), {text_item(text)}); }), 59);
}

// ---------------------------------------------------------------------------
// Very long tokens from text sources.

TEST_F(FreeForm, MillionDigitTokens) {
  const std::string ones = "1" + std::string(1'000'000, '0');
  struct Long {
    std::string text;
    int error;
    double real;
    int32_t integer;
  };
  const Long cases[] = {
      {ones, 64, 7, 99},  // 1e1000000 overflows
      {ones + "e-1000000", 0, 1, 1},
      {"0." + std::string(1'000'000, '0') + "15", 0, 0, 0},
      {std::string(1'000'000, '0') + "42", 0, 42, 42},
      {"0.1" + std::string(1'000'000, '0') + "1", 0, 0.1, 0},
      {"-" + std::string(1'000'000, '9') + "E-1000000", 0, -1, -1},
      {std::string(1'000'000, '7') + "x", 59, 7, 99},
      {"1e" + std::string(1'000'000, '9'), 64, 7, 99},
      {"1e-" + std::string(1'000'000, '9'), 0, 0, 0},
      {"0e" + std::string(1'000'000, '9'), 0, 0, 0},
      {"1e" + std::string(1'000'000, '0') + "2", 0, 100, 100},
      {"NaN(" + std::string(1'000'000, 'a'), 64, 7, 99},
  };
  for (const Long& c : cases) {
    double x = 7;
    EXPECT_EQ(error_of([&] { free_form_read(ExactText(c.text).source(), {real_item(x)}); }),
              c.error)
        << c.text.substr(0, 20);
    EXPECT_EQ(bits(x), bits(c.real)) << c.text.substr(0, 20);
    int32_t v = 99;
    const int integer_error =
        error_of([&] { free_form_read(ExactText(c.text).source(), {integer_item(v)}); });
    if (c.integer == 99) {
      EXPECT_NE(integer_error, 0) << c.text.substr(0, 20);
    } else {
      EXPECT_EQ(integer_error, 0) << c.text.substr(0, 20);
    }
    EXPECT_EQ(v, c.integer) << c.text.substr(0, 20);
  }
}

TEST_F(FreeForm, BlankRunsAndCommaRunsStayLinear) {
  // Null values and separators over a long record: each comma looks back only
  // over the blanks before it.
  std::string text = "1";
  for (int i = 0; i < 200'000; ++i) text += "     ,";
  text += "5";
  int32_t v[3] = {-1, -1, -1};
  free_form_read(text_source(text), {integer_item(v[0]), integer_item(v[1]), integer_item(v[2])});
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], -1);  // second comma: a null value
  EXPECT_EQ(v[2], -1);
  std::vector<int32_t> many(200'001, -1);
  std::vector<Item> items;
  for (int32_t& m : many) items.push_back(integer_item(m));
  free_form_read(text_source(text), items);
  EXPECT_EQ(many.front(), 1);
  EXPECT_EQ(many[1], -1);
  EXPECT_EQ(many[199'999], -1);
  EXPECT_EQ(many.back(), 5);
}

}  // namespace
