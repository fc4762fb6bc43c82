// The cell-grid bond search against the definition taken pair by pair, and
// the inputs that must end in bounded time: piles of atoms, coordinates far
// out or not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "chem/bonds.h"

using namespace quindrelax;

namespace {

std::vector<std::pair<int32_t, int32_t>> sorted_pairs(const std::vector<Bond>& bonds) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const Bond& b : bonds) pairs.emplace_back(b.i, b.j);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<std::pair<int32_t, int32_t>> every_pair(const std::vector<double>& xyz,
                                                    const std::vector<double>& radius,
                                                    double tolerance) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  const auto n = static_cast<int32_t>(radius.size());
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (radius[i] < 0 || radius[j] < 0) continue;
      bool far = false;
      for (int d = 0; d < 3; ++d) {
        if (!(std::fabs(xyz[3 * i + d]) <= FARTHEST_BONDED)) far = true;
        if (!(std::fabs(xyz[3 * j + d]) <= FARTHEST_BONDED)) far = true;
      }
      if (far) continue;
      const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1],
                   dz = xyz[3 * i + 2] - xyz[3 * j + 2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d > SHORTEST_BOND && d < radius[i] + radius[j] + tolerance) pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

TEST(Bonds, GridFindsWhatEveryPairFinds) {
  std::mt19937_64 rng(15);
  const double radii[] = {0.31, 0.66, 0.76, 1.02, 2.44, -1.0};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 50 + trial * 20;
    const double side = 3.0 + trial * 0.5;
    std::uniform_real_distribution<double> where(-side, side);
    std::vector<double> xyz, radius;
    for (int a = 0; a < n; ++a) {
      for (int d = 0; d < 3; ++d) xyz.push_back(where(rng));
      radius.push_back(radii[rng() % 6]);
    }
    // Some trials with outliers, so that the occupied cells go to the hash table.
    if (trial % 4 == 3) {
      xyz[0] = 5e8;
      xyz[3] = 5e8 + 1.0;
      xyz[4] = 0.5;
      xyz[5] = -7e7;
    }
    const double tolerance = trial % 3 == 0 ? 0.0 : DEFAULT_TOLERANCE;
    const BondSearch found = find_bonds(xyz, radius, tolerance);
    ASSERT_FALSE(found.too_dense);
    EXPECT_EQ(sorted_pairs(found.bonds), every_pair(xyz, radius, tolerance));
  }
}

// A few large atoms among many small ones are searched on their own, with
// the atoms within their longest bond: every pair found as pair by pair,
// the large atoms near each other, near small ones and far out.
TEST(Bonds, FewLargeAtomsAmongSmallOnes) {
  std::mt19937_64 rng(40);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 400 + 100 * trial;
    const double side = 6.0 + trial;
    std::uniform_real_distribution<double> where(-side, side);
    std::vector<double> xyz, radius;
    for (int a = 0; a < n; ++a) {
      for (int d = 0; d < 3; ++d) xyz.push_back(where(rng));
      // One atom in 200 a caesium, one with a radius of 4 (--radius).
      const auto pick = rng() % 200;
      radius.push_back(pick == 0 ? 2.44 : pick == 1 ? 4.0 : (pick % 2 ? 0.31 : 0.76));
    }
    if (trial % 3 == 2) {
      xyz[0] = 4e8;  // a large atom far out: the grid of occupied cells
      radius[0] = 2.44;
      xyz[3] = 4e8 + 3.0;
      radius[1] = 2.44;
    }
    const double tolerance = trial % 2 == 0 ? DEFAULT_TOLERANCE : LARGEST_TOLERANCE;
    const BondSearch found = find_bonds(xyz, radius, tolerance);
    ASSERT_FALSE(found.too_dense);
    EXPECT_EQ(sorted_pairs(found.bonds), every_pair(xyz, radius, tolerance));
  }
}

// Carbon at the density of diamond, 64,000 atoms, at the tolerance 4: one
// caesium far from them does not make it too dense, and a real pile of
// caesium among them still is.
TEST(Bonds, OneLargeAtomDoesNotChangeTheDensity) {
  std::vector<double> xyz;
  const double spacing = 1.785;  // 8 atoms in a cube of 3.57 A
  for (int z = 0; z < 40; ++z)
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) xyz.insert(xyz.end(), {x * spacing, y * spacing, z * spacing});
  std::vector<double> radius(xyz.size() / 3, 0.76);
  const BondSearch alone = find_bonds(xyz, radius, 4.0);
  ASSERT_FALSE(alone.too_dense);
  xyz.insert(xyz.end(), {500.0, 500.0, 500.0});
  radius.push_back(2.44);
  const BondSearch with_caesium = find_bonds(xyz, radius, 4.0);
  ASSERT_FALSE(with_caesium.too_dense);
  EXPECT_EQ(sorted_pairs(with_caesium.bonds), sorted_pairs(alone.bonds));
  // 20,000 caesium atoms at one point among the carbons: refused, and the
  // atom named has the pile around it, itself not counted.
  for (int k = 0; k < 20000; ++k) {
    xyz.insert(xyz.end(), {30.0, 30.0, 30.0});
    radius.push_back(2.44);
  }
  const BondSearch pile = find_bonds(xyz, radius, 4.0);
  EXPECT_TRUE(pile.too_dense);
  EXPECT_GE(pile.dense_candidates, 19999);
  EXPECT_TRUE(pile.bonds.empty());
}

TEST(Bonds, ShortAndLongDistancesAtTheLimits) {
  // Two carbons: bonded strictly between 0.4 and 0.76 + 0.76 + 0.45 = 1.97.
  // Up to 0.4 they are coincident (a duplicated atom line).
  const double lengths[] = {0.0, 0.3, 0.4, 0.41, 1.5, 1.96, 1.97, 1.98, 3.0};
  const bool bonded[] = {false, false, false, true, true, true, false, false, false};
  const bool coincident[] = {true, true, true, false, false, false, false, false, false};
  for (std::size_t k = 0; k < std::size(lengths); ++k) {
    SCOPED_TRACE(lengths[k]);
    const std::vector<double> xyz = {0, 0, 0, lengths[k], 0, 0};
    const std::vector<double> radius = {0.76, 0.76};
    const BondSearch found = find_bonds(xyz, radius, DEFAULT_TOLERANCE);
    EXPECT_EQ(found.bonds.size(), bonded[k] ? 1u : 0u);
    EXPECT_EQ(found.coincident.size(), coincident[k] ? 1u : 0u);
  }
}

TEST(Bonds, AtomsThatBondToNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A carbon next to a ghost (radius -1), a NaN, an infinity, and one at 1e300.
  const std::vector<double> xyz = {0, 0,   0, 1,     0, 0, nan,   0, 0,
                                   0, inf, 0, 1e300, 0, 0, 1e300, 1, 0};
  const std::vector<double> radius = {0.76, -1, 0.76, 0.76, 0.76, 0.76};
  const BondSearch found = find_bonds(xyz, radius, DEFAULT_TOLERANCE);
  EXPECT_FALSE(found.too_dense);
  EXPECT_TRUE(found.bonds.empty());
}

TEST(Bonds, APileOfAtomsEndsWithoutSearching) {
  // 20,000 atoms at one point would need 2e8 distances: refused at once.
  const std::vector<double> xyz(3 * 20000, 1.25);
  const std::vector<double> radius(20000, 0.76);
  const BondSearch found = find_bonds(xyz, radius, DEFAULT_TOLERANCE);
  EXPECT_TRUE(found.too_dense);
  EXPECT_EQ(found.dense_candidates, 19999);  // the atom itself not counted
  EXPECT_TRUE(found.bonds.empty());
  // A few atoms at one point bond to nothing (distance 0).
  const std::vector<double> few(3 * 10, 1.25);
  const std::vector<double> few_radius(10, 0.76);
  const BondSearch small = find_bonds(few, few_radius, DEFAULT_TOLERANCE);
  EXPECT_FALSE(small.too_dense);
  EXPECT_TRUE(small.bonds.empty());
}

// Piles of carbons at points 10 A apart, every pair in a pile coincident:
// the first 1000 pairs are kept, the rest counted.
TEST(Bonds, CoincidentPairsKeptUpToTheirLimit) {
  struct Case {
    std::vector<int> piles;
    std::size_t kept;
    int64_t more;
  };
  const Case cases[] = {
      {{45, 5}, 1000, 0},     // 990 + 10 pairs
      {{45, 5, 2}, 1000, 1},  // one pair more
      {{2000}, 1000, 1999000 - 1000},
  };
  for (const Case& c : cases) {
    std::vector<double> xyz;
    for (std::size_t p = 0; p < c.piles.size(); ++p) {
      for (int k = 0; k < c.piles[p]; ++k)
        xyz.insert(xyz.end(), {10.0 * static_cast<double>(p), 0, 0});
    }
    const std::vector<double> radius(xyz.size() / 3, 0.76);
    const BondSearch found = find_bonds(xyz, radius, DEFAULT_TOLERANCE);
    EXPECT_FALSE(found.too_dense);
    EXPECT_EQ(found.coincident.size(), c.kept) << c.piles.size();
    EXPECT_EQ(found.coincident_more, c.more) << c.piles.size();
  }
}

TEST(Bonds, MoleculesAreNamedByTheirFirstAtom) {
  // 0-3, 3-5 and 1-4: {0, 3, 5}, {1, 4}, {2}.
  const std::vector<Bond> bonds = {{3, 5}, {0, 3}, {1, 4}};
  EXPECT_EQ(molecule_roots(6, bonds), (std::vector<int32_t>{0, 1, 2, 0, 1, 0}));
  // A chain of a million atoms is one molecule.
  std::vector<Bond> chain;
  for (int32_t a = 999999; a > 0; --a) chain.push_back({a - 1, a});
  const std::vector<int32_t> roots = molecule_roots(1000000, chain);
  EXPECT_TRUE(std::all_of(roots.begin(), roots.end(), [](int32_t r) { return r == 0; }));
}

}  // namespace
