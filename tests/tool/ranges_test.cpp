// Atom lists as text: runs of ascending numbers written as ranges, and the
// numbers read back from such a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tool/ranges.h"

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

TEST(AtomRanges, NoRunAcrossTheLargestNumber) {
  // INT32_MAX + 1 would overflow: the largest number ends its run, and the
  // smallest after it starts a new one.
  const std::vector<int32_t> numbers = {2147483647, INT32_MIN, INT32_MIN + 1};
  EXPECT_EQ(atom_ranges(numbers), "2147483647,-2147483648--2147483647");
}

TEST(ExpandedRanges, TheNumbersOfTheText) {
  struct Case {
    const char* text;
    std::vector<int32_t> numbers;
  };
  const Case cases[] = {
      {"", {}},
      {"7", {7}},
      {"4,6-8", {4, 6, 7, 8}},
      {"5-6,1-2", {5, 6, 1, 2}},
      {"3,3", {3, 3}},
      {"2-2", {2}},
      {"2147483646-2147483647", {2147483646, 2147483647}},
      // A range that runs backwards holds no number.
      {"5-2", {}},
      {"1,5-2,9", {1, 9}},
      // Text not of the form ends the list; what came before stays.
      {"x", {}},
      {"1,x", {1}},
      {"1,", {1}},
      {"1,,2", {1}},
      {"1-", {}},
      {"1-x,4", {}},
      {"1 2", {1}},
      {"1-3;4", {1, 2, 3}},
      {"2147483648", {}},  // beyond int32_t
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expanded_ranges(c.text), c.numbers);
  }
}

// Every list of positive numbers (atom numbers) comes back from its text:
// random lists of short runs, repeats and steps back.
TEST(ExpandedRanges, GivesBackWhatAtomRangesWrote) {
  std::mt19937 random(20260104);
  std::uniform_int_distribution<int32_t> step(-3, 3);
  std::uniform_int_distribution<int32_t> length(0, 12);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<int32_t> numbers;
    int32_t n = 1 + trial % 50;
    for (int32_t k = length(random); k > 0; --k) {
      numbers.push_back(n);
      n = std::max(1, n + step(random));
    }
    const std::string text = atom_ranges(numbers);
    SCOPED_TRACE(text);
    EXPECT_EQ(expanded_ranges(text), numbers);
  }
}

}  // namespace
