// Hill formulas from counts per element.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "chem/formula.h"

using namespace quindrelax;

namespace {

TEST(HillFormula, CarbonFirstThenHydrogenThenAlphabetical) {
  auto formula = [](std::initializer_list<std::pair<int, int64_t>> counts) {
    std::vector<int64_t> by_Z(119, 0);
    for (auto [Z, n] : counts) by_Z[static_cast<std::size_t>(Z)] = n;
    return hill_formula(by_Z);
  };
  EXPECT_EQ(formula({{1, 2}, {8, 1}}), "H2O");
  EXPECT_EQ(formula({{6, 3}, {1, 6}, {8, 1}}), "C3H6O");
  EXPECT_EQ(formula({{6, 1}, {1, 1}, {17, 3}}), "CHCl3");
  EXPECT_EQ(formula({{17, 1}, {11, 1}}), "ClNa");
  EXPECT_EQ(formula({{1, 4}, {7, 1}}), "H4N");
  EXPECT_EQ(formula({{6, 2}, {35, 1}, {1, 5}, {9, 1}}), "C2H5BrF");
  // Without carbon, hydrogen takes its alphabetical place too.
  EXPECT_EQ(formula({{1, 1}, {35, 1}}), "BrH");
  EXPECT_EQ(formula({{11, 1}, {8, 1}, {1, 1}}), "HNaO");
  // Carbon without hydrogen: carbon, then the rest alphabetically.
  EXPECT_EQ(formula({{6, 1}, {8, 2}}), "CO2");
  EXPECT_EQ(formula({{20, 1}, {6, 1}, {8, 3}}), "CCaO3");
  EXPECT_EQ(formula({}), "");
}

}  // namespace
