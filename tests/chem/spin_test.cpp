// The spin rule Gaussian holds a charge and multiplicity to.
#include <gtest/gtest.h>

#include "chem/spin.h"

using namespace quindrelax;

namespace {

struct SpinCase {
  const char* what;
  int64_t electrons;
  int64_t multiplicity;
  bool possible;
};

TEST(SpinPossible, ParityAndNoMoreUnpairedThanElectrons) {
  const SpinCase cases[] = {
      {"water, singlet", 10, 1, true},
      {"water, doublet", 10, 2, false},
      {"water, triplet", 10, 3, true},
      {"hydrogen atom, doublet", 1, 2, true},
      {"hydrogen atom, singlet", 1, 1, false},
      {"hydrogen atom, quartet: three unpaired of one", 1, 4, false},
      {"oxygen molecule, triplet", 16, 3, true},
      {"a bare proton, singlet", 0, 1, true},
      {"a bare proton, triplet", 0, 3, false},
      {"a charge beyond the protons", -1, 2, false},
      {"a charge beyond the protons, singlet", -2, 1, false},
      {"eleven unpaired of eleven", 11, 12, true},
      {"thirteen unpaired of eleven", 11, 14, false},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(spin_possible(c.electrons, c.multiplicity), c.possible);
  }
}

TEST(LowestMultiplicity, SingletOrDoubletByParity) {
  EXPECT_EQ(lowest_multiplicity(0), 1);
  EXPECT_EQ(lowest_multiplicity(10), 1);
  EXPECT_EQ(lowest_multiplicity(17), 2);
  EXPECT_EQ(lowest_multiplicity(-1), 2);
}

}  // namespace
