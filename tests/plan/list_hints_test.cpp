// Hints on typed atom lists: the shortcut with a capital, decimals, and
// characters beyond ASCII, named with their position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/list_hints.h"

using namespace quindrelax;

namespace {

struct HintCase {
  const char* definition;
  std::vector<std::string> kinds;
  const char* message;  // a part of the first problem's sentence
};

const HintCase cases[] = {
    {"1-3,5", {}, ""},
    {"1 2 3", {}, ""},
    {"A 3", {"shortcut_capital"}, "\"A 3\" is read as an atom list; write \"a 3\""},
    {"  All,20  ", {"shortcut_capital"}, "write \"all,20\""},
    {"ALL 3", {"shortcut_capital"}, "write \"all 3\""},
    {"A3", {"shortcut_capital"}, "write \"a3\""},
    {"Ab 3", {}, ""},
    {"A", {}, ""},
    {"A 3x", {}, ""},
    {"7,8.9",
     {"decimal_in_list"},
     "\"8.9\" is read as 8: the list reader drops what follows "
     "the full stop; if it stands for atoms 8 and 9, write \"8,9\""},
    {"4.5-6", {"decimal_in_list"}, "\"4.5\" is read as 4"},
    {"1-2.3", {"decimal_in_list"}, "\"2.3\" is read as 2"},
    {"1.5,2.5", {"decimal_in_list", "decimal_in_list"}, "\"1.5\""},
    {".5",
     {"decimal_in_list"},
     "\".5\" is read as 0: the list reader drops what follows the "
     "full stop."},
    {"1e2", {}, ""},
    // The text quoted as a user must see it: a control character as its C
    // escape, a long number cut after 60 characters with "...".
    {"8.\0339", {"decimal_in_list"}, "the number \"8.\\0339\" is read as 8"},
    {"1.234567890123456789012345678901234567890123456789012345678901234",
     {"decimal_in_list"},
     "the number \"1.2345678901234567890123456789012345678901234567890123456789...\" is read "
     "as 1"},
    {"1\xE2\x80\x93"
     "3",
     {"non_ascii_character"},
     "\"\xE2\x80\x93\" (U+2013 EN DASH) at character 2; the list reader takes only digits, \"-\" "
     "and \",\": type \"-\"."},
    {"1,2\xC2\xA0"
     "3",
     {"non_ascii_character"},
     "(U+00A0 NO-BREAK SPACE) at character 4"},
    {"1\xE2\x88\x92"
     "3,5\xE2\x80\x94"
     "6",
     {"non_ascii_character"},
     "(U+2212 MINUS SIGN) at character 2 and 1 more beyond ASCII"},
    {"\xC3\xA9"
     "1",
     {"non_ascii_character"},
     "\"\xC3\xA9\" (U+00E9) at character 1; the list "
     "reader takes only digits, \"-\" and \",\"."},
    {"1\x96"
     "3",
     {"non_ascii_character"},
     "the byte 0x96, which is not UTF-8 text, at character 2"},
    {"1\xEF\xBC\x8C"
     "2",
     {"non_ascii_character"},
     "(U+FF0C FULLWIDTH COMMA) at character 2"},
    {"2.5\xE2\x80\x93"
     "3",
     {"decimal_in_list", "non_ascii_character"},
     "\"2.5\xE2\x80\x93"
     "3\""},
};

TEST(ListHints, WhatTheListReaderTakesOtherwise) {
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.definition);
    Problem at;
    at.file = "<stdin>";
    at.line = 3;
    at.fragment = 2;
    Problems out;
    list_hints(c.definition, at, out);
    std::vector<std::string> kinds;
    for (const Problem& p : out) {
      kinds.emplace_back(kind_name(p.kind));
      EXPECT_EQ(p.line, 3);
      EXPECT_EQ(p.fragment, 2);
    }
    EXPECT_EQ(kinds, c.kinds);
    if (!out.empty()) {
      EXPECT_NE(out[0].message.find(c.message), std::string::npos) << out[0].message;
    }
  }
}

TEST(ListHints, TheShortcutItselfIsNoCapital) {
  EXPECT_FALSE(capital_shortcut("a 3"));
  EXPECT_FALSE(capital_shortcut("All a 3"));
  EXPECT_TRUE(capital_shortcut("A 3"));
  EXPECT_TRUE(capital_shortcut("ALL,3"));
}

}  // namespace
