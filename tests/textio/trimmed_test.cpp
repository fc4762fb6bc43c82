// The length without trailing blanks over every text length and every place
// of the last non-blank character, around the 32- and eight-byte steps in which the
// blanks at the end are passed over.
#include <gtest/gtest.h>

#include <string>

#include "textio/fields.h"

using namespace quindrelax;

namespace {

TEST(TrimmedLength, EveryLengthAndEveryLastCharacter) {
  // Characters that must not count as blanks, next to blanks of code 32.
  const char others[] = {'x', '\t', '\0', '\r', '!', '@'};
  for (std::size_t length = 0; length <= 100; ++length) {
    for (std::size_t kept = 0; kept <= length; ++kept) {
      for (char other : others) {
        // `kept` characters, the last of them not a blank, then blanks; the
        // kept part mixes blanks in so that a word of the scan can hold both.
        std::string text(length, ' ');
        for (std::size_t i = 0; i < kept; i += 3) text[i] = other;
        if (kept > 0) text[kept - 1] = other;
        ASSERT_EQ(trimmed_length(text), static_cast<int32_t>(kept))
            << "length " << length << ", kept " << kept << ", code " << int{other};
        ASSERT_EQ(trimmed(text).size(), kept);
      }
    }
  }
}

TEST(TrimmedLength, TextInsideALargerBuffer) {
  // A view that ends before further characters: only the view counts.
  const std::string buffer = "ab      cd";
  EXPECT_EQ(trimmed_length(std::string_view(buffer).substr(0, 8)), 2);
  EXPECT_EQ(trimmed_length(std::string_view(buffer).substr(2, 6)), 0);
  EXPECT_EQ(trimmed_length(std::string_view(buffer).substr(1, 9)), 9);
}

}  // namespace
