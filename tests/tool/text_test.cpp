// The text kit: blanks and words, whole-token numbers, letters in any case,
// quoted texts, file names and places.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/text.h"

using namespace quindrelax;

namespace {

TEST(Blanks, EachSetTrimsItsOwnBlanks) {
  struct Case {
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;  // both ends
    std::string_view leading;  // the start only
    bool only;                 // nothing but blanks
  };
  const Case cases[] = {
      {"", BLANKS, "", "", true},
      {"  \t ", BLANKS, "", "", true},
      {" \tmol.xyz\t ", BLANKS, "mol.xyz", "mol.xyz\t ", false},
      {"a b", BLANKS, "a b", "a b", false},
      {"mol.xyz\r", BLANKS, "mol.xyz\r", "mol.xyz\r", false},
      {"\r", BLANKS, "\r", "\r", false},
      {"\v\fx", BLANKS, "\v\fx", "\v\fx", false},
      // The program's blank is code 32 alone: a tab is part of the text.
      {"  \tmol.xyz  ", SPACE, "\tmol.xyz", "\tmol.xyz  ", false},
      {"\t", SPACE, "\t", "\t", false},
      {"   ", SPACE, "", "", true},
      // A Gaussian input's line: the CR of CR LF is a blank too.
      {" 0 1\r", LINE_BLANKS, "0 1", "0 1\r", false},
      {"\r\t ", LINE_BLANKS, "", "", true},
      {"\r%mem=1GB \r", LINE_BLANKS, "%mem=1GB", "%mem=1GB \r", false},
      {std::string_view("\0 ", 2), BLANKS, std::string_view("\0", 1), std::string_view("\0 ", 2),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.text) + " of " + c_quoted(c.blanks));
    EXPECT_EQ(without_blanks(c.text, c.blanks), c.trimmed);
    EXPECT_EQ(without_leading_blanks(c.text, c.blanks), c.leading);
    EXPECT_EQ(only_blanks(c.text, c.blanks), c.only);
  }
  EXPECT_EQ(without_blanks(" \tx\t "), "x");  // BLANKS unless told
}

TEST(Words, RunsBetweenBlanks) {
  struct Case {
    std::string_view text;
    std::string_view blanks;
    std::vector<std::string_view> words;
  };
  const Case cases[] = {
      {"", BLANKS, {}},
      {" \t ", BLANKS, {}},
      {"12 -76.4", BLANKS, {"12", "-76.4"}},
      {"\t12\t\t-76.4  ", BLANKS, {"12", "-76.4"}},
      {"Na 1\r", BLANKS, {"Na", "1\r"}},
      {"Na 1\r", LINE_BLANKS, {"Na", "1"}},
      {"a\tb c", SPACE, {"a\tb", "c"}},
      {"one", BLANKS, {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.text));
    EXPECT_EQ(words(c.text, c.blanks), c.words);
    EXPECT_EQ(first_word(c.text, c.blanks), c.words.empty() ? "" : c.words.front());
  }
}

TEST(Digits, OnlyTheAsciiDigits) {
  struct Case {
    std::string_view text;
    bool digits;
  };
  const Case cases[] = {
      {"", false},
      {"0", true},
      {"0123456789", true},
      {"12a", false},
      {"-1", false},
      {"+1", false},
      {" 1", false},
      {"1.5", false},
      {"\xD9\xA3", false},      // ARABIC-INDIC DIGIT THREE
      {"\xEF\xBC\x91", false},  // FULLWIDTH DIGIT ONE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.text));
    EXPECT_EQ(all_digits(c.text), c.digits);
  }
  EXPECT_TRUE(is_digit('0'));
  EXPECT_TRUE(is_digit('9'));
  EXPECT_FALSE(is_digit('/'));
  EXPECT_FALSE(is_digit(':'));
}

TEST(IgnoringCase, AsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Bq", "bq", true},
      {"BQ", "bq", true},
      {"--Link1--", "--link1--", true},
      {"", "", true},
      {"Bq", "Bq ", false},
      {"X", "x", true},
      // Bytes that differ by the bit of case but are no letters.
      {"@", "`", false},
      {"[", "{", false},
      {"^", "~", false},
      // Letters beyond ASCII are not folded (Latin-1 and UTF-8 E acute).
      {"\xC9", "\xE9", false},
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.a) + " and " + c_quoted(c.b));
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal);
    EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal);
  }
  struct Within {
    std::string_view text, part;
    bool starts, contains;
  };
  const Within within[] = {
      {"%Chk=water.chk", "%chk=", true, true},
      {"%CHK", "%chk=", false, false},
      {" %chk=a", "%chk=", false, true},
      {"#P MP2 Geom=AllCheck", "allcheck", false, true},
      {"#P MP2 Geom=AllChk", "allcheck", false, false},
      {"[geometry]", "[GEOMETRY]", true, true},
      {"x [Geometry] y", "[GEOMETRY]", false, true},
      {"anything", "", true, true},
      {"", "", true, true},
      {"{GEOMETRY}", "[GEOMETRY]", false, false},
  };
  for (const Within& w : within) {
    SCOPED_TRACE(c_quoted(w.text) + " and " + c_quoted(w.part));
    EXPECT_EQ(starts_ignoring_case(w.text, w.part), w.starts);
    EXPECT_EQ(contains_ignoring_case(w.text, w.part), w.contains);
  }
  EXPECT_EQ(ascii_lower('Q'), 'q');
  EXPECT_EQ(ascii_lower('q'), 'q');
  EXPECT_EQ(ascii_lower('@'), '@');
  EXPECT_EQ(ascii_lower('\xC9'), '\xC9');
}

// The one rule for a sign, the same for integers and reals: at most one, at
// the start; a plus only where the caller takes one.
TEST(WholeNumbers, IntegersAndTheSignRule) {
  struct Case {
    std::string_view token;
    std::optional<int64_t> refused_plus;  // Plus::refused
    std::optional<int64_t> taken_plus;    // Plus::taken
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"17", 17, 17},
      {"007", 7, 7},
      {"-1", -1, -1},
      {"-0", 0, 0},
      {"+1", std::nullopt, 1},
      {"+0", std::nullopt, 0},
      {"+-1", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"-+1", std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"+ 1", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
      {"-9223372036854775808", INT64_MIN, INT64_MIN},
      {"9223372036854775808", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.token));
    EXPECT_EQ(whole_integer<int64_t>(c.token), c.refused_plus);
    EXPECT_EQ(whole_integer<int64_t>(c.token, Plus::taken), c.taken_plus);
  }
  // The type's own range: a number beyond it is none, and an unsigned type
  // has no minus.
  EXPECT_EQ(whole_integer<int32_t>("2147483647"), 2147483647);
  EXPECT_EQ(whole_integer<int32_t>("2147483648"), std::nullopt);
  EXPECT_EQ(whole_integer<int32_t>("-2147483648", Plus::taken), INT32_MIN);
  EXPECT_EQ(whole_integer<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(whole_integer<uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(whole_integer<uint64_t>("-1"), std::nullopt);
  EXPECT_EQ(whole_integer<uint64_t>("-0"), std::nullopt);
  EXPECT_EQ(whole_integer<uint64_t>("+4", Plus::taken), 4u);
  EXPECT_EQ(whole_integer<uint64_t>("+-4", Plus::taken), std::nullopt);
}

TEST(WholeNumbers, RealsAndTheSignRule) {
  struct Case {
    std::string_view token;
    std::optional<double> refused_plus;  // Plus::refused
    std::optional<double> taken_plus;    // Plus::taken
  };
  const Case cases[] = {
      {"1.5", 1.5, 1.5},
      {"0", 0.0, 0.0},
      {"-76.4", -76.4, -76.4},
      {".5", 0.5, 0.5},
      {"-.5", -0.5, -0.5},
      {"5.", 5.0, 5.0},
      {"2e-3", 0.002, 0.002},
      {"-1.0E+02", -100.0, -100.0},
      {"+1.5", std::nullopt, 1.5},
      {"+.5", std::nullopt, 0.5},
      {"+-1.5", std::nullopt, std::nullopt},
      {"++1.5", std::nullopt, std::nullopt},
      {"-+1.5", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"e5", std::nullopt, std::nullopt},
      {"1.5 ", std::nullopt, std::nullopt},
      {" 1.5", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"1.5x", std::nullopt, std::nullopt},
      // Gaussian's D exponent is its own reader's to translate.
      {"1.5D+02", std::nullopt, std::nullopt},
      {"0x1p3", std::nullopt, std::nullopt},
      // No infinity, no NaN, nothing beyond a double.
      {"inf", std::nullopt, std::nullopt},
      {"+inf", std::nullopt, std::nullopt},
      {"-infinity", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"+nan", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
      {"-1e400", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c_quoted(c.token));
    EXPECT_EQ(whole_real(c.token), c.refused_plus);
    EXPECT_EQ(whole_real(c.token, Plus::taken), c.taken_plus);
  }
}

TEST(Quoted, ControlCharactersAsCEscapes) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"mol.gjf", 60, "\"mol.gjf\""},
      {"", 60, "\"\""},
      {"mol.gjf\r", 60, "\"mol.gjf\\r\""},
      {"a\tb\nc", 60, "\"a\\tb\\nc\""},
      {"\a\b\v\f", 60, "\"\\a\\b\\v\\f\""},
      {"\033[31mred", 60, "\"\\033[31mred\""},
      {std::string_view("\0", 1), 60, "\"\\000\""},
      {"\x01\x1f\x7f", 60, "\"\\001\\037\\177\""},
      {"say \"hi\"", 60, "\"say \\\"hi\\\"\""},
      {"C:\\jobs", 60, "\"C:\\\\jobs\""},
      // Bytes beyond ASCII are text, shown as they are.
      {"caf\xC3\xA9 \x80", 60, "\"caf\xC3\xA9 \x80\""},
      // The cut counts characters of the text, before its escapes.
      {"abcdef", 6, "\"abcdef\""},
      {"abcdefg", 6, "\"abcdef...\""},
      {"\r\r\r\r", 2, "\"\\r\\r...\""},
      {"abc", 0, "\"...\""},
      {"abc", std::string_view::npos, "\"abc\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.quoted));
    EXPECT_EQ(c_quoted(c.text, c.limit), c.quoted);
  }
  // Sixty characters unless told.
  const std::string sixty(60, 'x');
  EXPECT_EQ(c_quoted(sixty), '"' + sixty + '"');
  EXPECT_EQ(c_quoted(sixty + 'y'), '"' + sixty + "...\"");
}

TEST(FileNames, AsTheyAreUnlessAControlCharacterIsIn) {
  struct Case {
    std::string_view name;
    std::size_t limit;
    std::string_view shown;
  };
  const Case cases[] = {
      {"mol.gjf", std::string_view::npos, "mol.gjf"},
      {"my \"job\" folder\\a", std::string_view::npos, "my \"job\" folder\\a"},
      {"mol.gjf\r", std::string_view::npos, "\"mol.gjf\\r\""},
      {"\033[2Jmbe", std::string_view::npos, "\"\\033[2Jmbe\""},
      {"a\nb", std::string_view::npos, "\"a\\nb\""},
      {"abcdefg", 3, "abc..."},
      {"abc", 3, "abc"},
      {"ab\ncdefg", 3, "\"ab\\n...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown));
    EXPECT_EQ(c_name(c.name, c.limit), c.shown);
  }
  EXPECT_EQ(c_name(std::string(300, 'a') + "\r"), c_quoted(std::string(300, 'a') + "\r", 301));
}

TEST(ControlCharacters, CodesBelow32And127) {
  EXPECT_FALSE(has_control_character(""));
  EXPECT_FALSE(has_control_character("mol.gjf"));
  EXPECT_FALSE(has_control_character("caf\xC3\xA9 \x80\xFF~"));
  EXPECT_TRUE(has_control_character(std::string_view("a\0b", 3)));
  EXPECT_TRUE(has_control_character("tab\there"));
  EXPECT_TRUE(has_control_character("\x1f"));
  EXPECT_TRUE(has_control_character("\x7f"));
}

TEST(SingleQuoted, AsGivenUnlessAControlCharacterIsIn) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"8GB", "'8GB'"},
      {"", "''"},
      {"a b", "'a b'"},
      {"x;rm -rf ~", "'x;rm -rf ~'"},
      {"it's \"x\"\\", "'it's \"x\"\\'"},
      {"g16\033[2J", "\"g16\\033[2J\""},
      {"C\tA", "\"C\\tA\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown));
    EXPECT_EQ(single_quoted(c.text), c.shown);
  }
  // Whole, however long.
  const std::string long_value(100, 'x');
  EXPECT_EQ(single_quoted(long_value + "\r"), c_quoted(long_value + "\r", 101));
}

TEST(FilePlace, TheNameAlwaysEscaped) {
  struct Case {
    std::string_view file;
    int64_t line;
    std::string_view place;
  };
  const Case cases[] = {
      {"ions.txt", 3, "ions.txt:3: "},
      {"ions.txt", 0, "ions.txt: "},
      {"run/jobs.tsv", 12345678901, "run/jobs.tsv:12345678901: "},
      {"ions\r.txt", 2, "\"ions\\r.txt\":2: "},
      {"\033]0;title\a/jobs.tsv", 1, "\"\\033]0;title\\a/jobs.tsv\":1: "},
      {"mbe\t/job-1.gjf", 0, "\"mbe\\t/job-1.gjf\": "},
      {"a:1", 2, "a:1:2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place));
    EXPECT_EQ(file_place(c.file, c.line), c.place);
    // The place alone, for a message that adds its own ": ".
    EXPECT_EQ(file_line(c.file, c.line) + ": ", c.place);
  }
}

}  // namespace
