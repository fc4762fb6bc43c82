// The hydrogen caps of cut bonds: the X-H length of each element of the
// table and of one outside it, and the cap's place on the bond.
#include <gtest/gtest.h>

#include "chem/caps.h"

using namespace quindrelax;

namespace {

TEST(Caps, BondLengthOfEachElement) {
  struct Case {
    int Z;
    double length;
  };
  // C, N, O, P, S from the table; Si, Cl and Fe as their covalent radius
  // (Cordero et al. 2008: 1.11, 1.02, 1.32 low spin) plus hydrogen's 0.31.
  const Case cases[] = {{6, 1.09},  {7, 1.01},  {8, 0.96},  {15, 1.42},
                        {16, 1.35}, {14, 1.42}, {17, 1.33}, {26, 1.63}};
  for (const Case& c : cases) EXPECT_NEAR(cap_bond_length(c.Z), c.length, 1e-12) << c.Z;
}

TEST(Caps, PlaceOnTheBondByHand) {
  // C at the origin bonded to C at (1.5, 0, 2.0), 2.5 apart: g = 1.09 / 2.5
  // = 0.436, the cap at (0.654, 0, 0.872).
  const double x[] = {0, 0, 0}, y[] = {1.5, 0, 2.0};
  const double g = cap_fraction(6, 2.5);
  EXPECT_NEAR(g, 0.436, 1e-12);
  const auto cap = cap_position(x, y, g);
  EXPECT_NEAR(cap[0], 0.654, 1e-12);
  EXPECT_NEAR(cap[1], 0.0, 1e-12);
  EXPECT_NEAR(cap[2], 0.872, 1e-12);
  // From the other end, an N: 1.01 / 2.5 of the way back.
  const auto back = cap_position(y, x, cap_fraction(7, 2.5));
  EXPECT_NEAR(back[0], 1.5 - 0.606, 1e-12);
  EXPECT_NEAR(back[2], 2.0 - 0.808, 1e-12);
}

}  // namespace
