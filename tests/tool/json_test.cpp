// JSON text: strings escaped and made valid UTF-8, named fields, arrays of
// numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool/json.h"

using namespace quindrelax;

namespace {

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
  // A lead byte whose next byte is no continuation (ASCII, or another lead
  // byte): the lead alone is replaced, and the next byte read for itself.
  EXPECT_EQ(json("\xC3(z"), "\"\xEF\xBF\xBD(z\"");
  EXPECT_EQ(json("\xC3\xC3\xA9"), "\"\xEF\xBF\xBD\xC3\xA9\"");
  EXPECT_EQ(json("\xE2(\xA1"), "\"\xEF\xBF\xBD(\xEF\xBF\xBD\"");
  EXPECT_EQ(json("\xE2\x82("), "\"\xEF\xBF\xBD\xEF\xBF\xBD(\"");
  EXPECT_EQ(json("\xF0\x9F\x98("), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(\"");
  for (const Sequence& q : sequences) {
    SCOPED_TRACE(std::string(q.bytes));
    EXPECT_EQ(json(q.bytes),
              q.valid ? "\"" + std::string(q.bytes) + "\"" : replaced(q.bytes.size()));
  }
}

TEST(JsonString, AppendsToWhatIsThere) {
  std::string out = "[";
  append_json_string(out, "");
  out += ", ";
  // DEL (127) is no control character of JSON: it stays as it is.
  append_json_string(out, "\x7f/");
  EXPECT_EQ(out, "[\"\", \"\x7f/\"");
}

TEST(JsonField, NameAndValueAfterAComma) {
  struct Case {
    const char* name;
    std::string_view text;
    const char* json;
  };
  const Case texts[] = {
      {"file", "mol.xyz", ", \"file\": \"mol.xyz\""},
      {"message", "", ", \"message\": \"\""},
      {"report", "a \"b\"\n", ", \"report\": \"a \\\"b\\\"\\n\""},
  };
  for (const Case& c : texts) {
    SCOPED_TRACE(c.json);
    std::string out = "{\"kind\": \"x\"";
    append_json_field(out, c.name, c.text);
    EXPECT_EQ(out, "{\"kind\": \"x\"" + std::string(c.json));
  }
  struct Number {
    const char* name;
    int64_t value;
    const char* json;
  };
  const Number numbers[] = {
      {"line", 0, ", \"line\": 0"},
      {"line", 12, ", \"line\": 12"},
      {"error", -1, ", \"error\": -1"},
      {"big", INT64_MAX, ", \"big\": 9223372036854775807"},       // 2^63 - 1
      {"small", INT64_MIN, ", \"small\": -9223372036854775808"},  // -2^63
  };
  for (const Number& c : numbers) {
    SCOPED_TRACE(c.json);
    std::string out;
    append_json_field(out, c.name, c.value);
    EXPECT_EQ(out, c.json);
  }
}

TEST(JsonNumbers, AnArrayWithCommas) {
  struct Case {
    std::vector<int32_t> numbers;
    const char* json;
  };
  const Case cases[] = {
      {{}, "[]"},
      {{5}, "[5]"},
      {{1, 2, 3}, "[1, 2, 3]"},
      {{INT32_MIN, 0, INT32_MAX}, "[-2147483648, 0, 2147483647]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string out = "x";
    append_json_numbers(out, c.numbers);
    EXPECT_EQ(out, "x" + std::string(c.json));
  }
}

}  // namespace
