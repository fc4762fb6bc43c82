// Whether a coordinate fits its 14-character field of the atom line, at the
// edges of the digits the field holds and on either side of the values that
// are known to fit without editing.
#include <gtest/gtest.h>

#include <cmath>

#include "generate/atom_line.h"

using namespace quindrelax;

namespace {

struct FitCase {
  double value;
  bool fits;  // "-10000.00000000" is 15 characters: asterisks
};

TEST(CoordinateFits, AFieldOf14CharactersWith8Decimals) {
  const FitCase cases[] = {
      {0.0, true},
      {-0.0, true},
      {1.5, true},
      {-1.5, true},
      {99998.99999999, true},
      {99999.0, true},           // "99999.00000000"
      {99999.99999999, true},    // "99999.99999999"
      {99999.999999996, false},  // rounds to 100000.00000000
      {100000.0, false},
      {-9998.5, true},
      {-9999.0, true},           // "-9999.00000000"
      {-9999.999999994, true},   // "-9999.99999999"
      {-9999.999999996, false},  // rounds to -10000.00000000
      {-10000.0, false},
      {1e9, false},
      {-1e300, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(coordinate_fits(c.value), c.fits);
  }
}

}  // namespace
