// Atom ranges and JSON strings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tool/ranges.h"
#include "tool/json.h"

using namespace quindrelax;

namespace {

TEST(AtomRanges, RunsBecomeRanges) {
  struct Case {
    std::vector<int32_t> numbers;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{1}, "1"},
      {{1, 2, 3}, "1-3"},
      {{4, 6, 7, 8}, "4,6-8"},
      {{1, 2, 4, 5}, "1-2,4-5"},
      {{5, 6, 1, 2}, "5-6,1-2"},
      {{3, 3}, "3,3"},
      {{0, 1, 2}, "0-2"},
      {{2147483646, 2147483647}, "2147483646-2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(atom_ranges(c.numbers), c.text);
  }
}

TEST(JsonString, EscapesAndReplacesWhatIsNotUtf8) {
  auto json = [](std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
  };
  EXPECT_EQ(json("H2O"), "\"H2O\"");
  EXPECT_EQ(json("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json("tab\there\nCR\r"), "\"tab\\there\\nCR\\r\"");
  EXPECT_EQ(json(std::string_view("\0\x1f", 2)), "\"\\u0000\\u001f\"");
  EXPECT_EQ(json("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
  EXPECT_EQ(json("\xEF\xBB\xBF[GEOMETRY]"), "\"\xEF\xBB\xBF[GEOMETRY]\"");
  EXPECT_EQ(json("\xF0\x9F\x98\x80"), "\"\xF0\x9F\x98\x80\"");
  // A lone continuation byte, a cut sequence, an overlong form, a surrogate.
  EXPECT_EQ(json("a\x80z"), "\"a\xEF\xBF\xBDz\"");
  EXPECT_EQ(json("\xC3"), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(json("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(json("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  // Each end of every length of sequence: the smallest and largest value of
  // each, and the forms one beyond them (overlong, a surrogate, above
  // U+10FFFF), which become one replacement character per byte.
  const std::string_view R = "\xEF\xBF\xBD";
  auto replaced = [&](std::size_t bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes; ++i) out += R;
    return out + "\"";
  };
  struct Sequence {
    std::string_view bytes;
    bool valid;
  };
  const Sequence sequences[] = {
      {"\x7F", true},
      {"\xC2\x80", true},
      {"\xC1\xBF", false},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xE0\x9F\xBF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\x9F\xBF", true},
      {"\xEE\x80\x80", true},
      {"\xED\xBF\xBF", false},
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
  };
  for (const Sequence& q : sequences) {
    SCOPED_TRACE(std::string(q.bytes));
    EXPECT_EQ(json(q.bytes),
              q.valid ? "\"" + std::string(q.bytes) + "\"" : replaced(q.bytes.size()));
  }
}

}  // namespace
