// Bonds in a periodic cell against the definition taken pair by pair and
// image by image: random atoms in skewed cells of one, two and three
// translation vectors, a molecule wrapped across a face, an atom bonded to
// its own image, vectors that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chem/cell.h"

using namespace quindrelax;

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

Pairs sorted_pairs(const std::vector<Bond>& bonds) {
  Pairs pairs;
  for (const Bond& b : bonds) pairs.emplace_back(b.i, b.j);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

struct Expected {
  Pairs bonds, across, coincident;
};

// Every pair of atoms and every image up to `reach` translations away
// along each vector.
Expected every_image(const std::vector<double>& xyz, const std::vector<double>& radius,
                     double tolerance, const std::vector<Vector>& cell, int reach = 1) {
  Expected e;
  const auto n = static_cast<int32_t>(radius.size());
  const int side = 2 * reach + 1;
  int shifts = 1;
  for (std::size_t k = 0; k < cell.size(); ++k) shifts *= side;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i; j < n; ++j) {
      if (radius[i] < 0 || radius[j] < 0) continue;
      bool direct = false, imaged = false, close = false;
      for (int s = 0; s < shifts; ++s) {
        Vector shift{0, 0, 0};
        int code = s;
        for (const Vector& v : cell) {
          const int times = code % side - reach;
          code /= side;
          for (int d = 0; d < 3; ++d) shift[d] += times * v[d];
        }
        const bool zero = shift[0] == 0 && shift[1] == 0 && shift[2] == 0;
        if (i == j && zero) continue;
        double d2 = 0;
        for (int d = 0; d < 3; ++d) {
          const double delta = xyz[3 * j + d] + shift[d] - xyz[3 * i + d];
          d2 += delta * delta;
        }
        const double d = std::sqrt(d2);
        if (d <= SHORTEST_BOND) close = true;
        if (d > SHORTEST_BOND && d < radius[i] + radius[j] + tolerance)
          (zero ? direct : imaged) = true;
      }
      if (i != j && (direct || imaged)) e.bonds.emplace_back(i, j);
      if (imaged && (!direct || i == j)) e.across.emplace_back(i, j);
      if (i != j && close) e.coincident.emplace_back(i, j);
    }
  }
  return e;
}

TEST(Cell, GridFindsWhatEveryImageFinds) {
  std::mt19937_64 rng(26);
  std::size_t across = 0, coincident = 0;
  const double radii[] = {0.31, 0.66, 0.76, 1.02, 1.66, -1.0};
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t vectors = 1 + trial % 3;
    std::uniform_real_distribution<double> length(4.0, 9.0), skew(-1.5, 1.5), unit(0.0, 1.0);
    std::vector<Vector> cell;
    for (std::size_t k = 0; k < vectors; ++k) {
      Vector v{skew(rng), skew(rng), skew(rng)};
      v[k] = length(rng);
      cell.push_back(v);
    }
    const int n = 20 + trial * 5;
    std::vector<double> xyz, radius;
    for (int a = 0; a < n; ++a) {
      // Fractional coordinates a little beyond the cell, as files have them.
      Vector p{unit(rng) * 6, unit(rng) * 6, unit(rng) * 6};
      for (std::size_t k = 0; k < vectors; ++k) {
        const double f = unit(rng) * 1.1 - 0.05;
        for (int d = 0; d < 3; ++d) p[d] += f * cell[k][d];
      }
      xyz.insert(xyz.end(), p.begin(), p.end());
      radius.push_back(radii[rng() % 6]);
    }
    const double tolerance = trial % 2 == 0 ? DEFAULT_TOLERANCE : 0.1;
    const CellBonds found = find_cell_bonds(xyz, radius, tolerance, cell);
    ASSERT_FALSE(found.search.too_dense);
    const Expected e = every_image(xyz, radius, tolerance, cell, 3);
    EXPECT_EQ(sorted_pairs(found.search.bonds), e.bonds);
    EXPECT_EQ(sorted_pairs(found.across), e.across);
    EXPECT_EQ(sorted_pairs(found.search.coincident), e.coincident);
    across += e.across.size();
    coincident += e.coincident.size();
  }
  // The trials hold bonds through images and pairs on each other.
  EXPECT_GT(across, 20u);
  EXPECT_GT(coincident, 0u);
}

// Atoms written several cells away from where they bond: the nearest
// image, whatever the translations between the positions as written.
TEST(Cell, AtomsWrittenSeveralCellsAwayBondToTheNearestImage) {
  std::mt19937_64 rng(40);
  std::size_t across = 0;
  const double radii[] = {0.31, 0.66, 0.76, 1.02, 1.66, -1.0};
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t vectors = 1 + trial % 3;
    std::uniform_real_distribution<double> length(4.5, 8.0), skew(-1.0, 1.0), unit(0.0, 1.0);
    std::vector<Vector> cell;
    for (std::size_t k = 0; k < vectors; ++k) {
      Vector v{skew(rng), skew(rng), skew(rng)};
      v[k] = length(rng);
      cell.push_back(v);
    }
    // A molecule-sized cluster, every atom then moved by up to three whole
    // translations either way along each vector.
    const int n = 12 + trial;
    std::vector<double> xyz, radius;
    for (int a = 0; a < n; ++a) {
      Vector p{unit(rng) * 4, unit(rng) * 4, unit(rng) * 4};
      for (std::size_t k = 0; k < vectors; ++k) {
        const double times = static_cast<double>(static_cast<int>(rng() % 7) - 3);
        for (int d = 0; d < 3; ++d) p[d] += times * cell[k][d];
      }
      xyz.insert(xyz.end(), p.begin(), p.end());
      radius.push_back(radii[rng() % 6]);
    }
    const CellBonds found = find_cell_bonds(xyz, radius, DEFAULT_TOLERANCE, cell);
    ASSERT_FALSE(found.search.too_dense);
    const Expected e = every_image(xyz, radius, DEFAULT_TOLERANCE, cell, 8);
    EXPECT_EQ(sorted_pairs(found.search.bonds), e.bonds);
    EXPECT_EQ(sorted_pairs(found.across), e.across);
    EXPECT_EQ(sorted_pairs(found.search.coincident), e.coincident);
    across += e.across.size();
  }
  EXPECT_GT(across, 50u);
}

// A cell narrower than a bond: an atom bonds to images two and more
// translations away, and a cell far too narrow for its atoms is refused
// before its images are made.
TEST(Cell, NarrowCells) {
  const std::vector<double> xyz = {0, 0, 0, 0.3, 1.2, 0};
  const std::vector<double> radius = {1.66, 1.66};
  const std::vector<Vector> cell = {{0.9, 0, 0}};
  const CellBonds found = find_cell_bonds(xyz, radius, DEFAULT_TOLERANCE, cell);
  ASSERT_FALSE(found.search.too_dense);
  const Expected e = every_image(xyz, radius, DEFAULT_TOLERANCE, cell, 6);
  EXPECT_EQ(sorted_pairs(found.search.bonds), e.bonds);
  EXPECT_EQ(sorted_pairs(found.across), e.across);
  // 3000 atoms in a cube of 0.5 A: about 2 million images each.
  std::vector<double> pile;
  for (int a = 0; a < 3000; ++a) pile.insert(pile.end(), {0.1, 0.1, 0.1});
  const std::vector<double> pile_radius(3000, 1.66);
  const std::vector<Vector> tiny = {{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
  const CellBonds refused = find_cell_bonds(pile, pile_radius, LARGEST_TOLERANCE, tiny);
  EXPECT_TRUE(refused.search.too_dense);
  EXPECT_GT(refused.images_too_many, 26 * 3000 + 1000000);
  EXPECT_TRUE(refused.search.bonds.empty());
}

TEST(Cell, AMoleculeWrappedAcrossAFace) {
  // A water whose hydrogens lie across the face x = 10 of a 10 A cube.
  const std::vector<double> xyz = {0.2, 5.0, 5.0, 9.6, 5.6, 5.0, 9.6, 4.4, 5.0};
  const std::vector<double> radius = {0.66, 0.31, 0.31};
  const std::vector<Vector> cube = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  const CellBonds found = find_cell_bonds(xyz, radius, DEFAULT_TOLERANCE, cube);
  EXPECT_EQ(sorted_pairs(found.search.bonds), (Pairs{{0, 1}, {0, 2}}));
  EXPECT_EQ(sorted_pairs(found.across), (Pairs{{0, 1}, {0, 2}}));
  // Without the cell the oxygen is alone.
  EXPECT_TRUE(find_cell_bonds(xyz, radius, DEFAULT_TOLERANCE, {}).search.bonds.empty());
  // A chain along a vector of 1.5 A: the carbon bonds to its own image.
  const std::vector<double> one = {0, 0, 0};
  const std::vector<double> carbon = {0.76};
  const std::vector<Vector> short_cell = {{1.5, 0, 0}};
  const CellBonds chain = find_cell_bonds(one, carbon, DEFAULT_TOLERANCE, short_cell);
  EXPECT_TRUE(chain.search.bonds.empty());
  EXPECT_EQ(sorted_pairs(chain.across), (Pairs{{0, 0}}));
}

TEST(Cell, VectorsThatCannotBeUsedArePassedOver) {
  // A zero vector and a NaN would put every image on its atom.
  const std::vector<double> xyz = {0, 0, 0, 1.0, 0, 0};
  const std::vector<double> radius = {0.76, 0.76};
  const std::vector<Vector> cell = {{0, 0, 0}, {NAN, 0, 0}, {0.3, 0, 0}};
  const CellBonds found = find_cell_bonds(xyz, radius, DEFAULT_TOLERANCE, cell);
  EXPECT_EQ(sorted_pairs(found.search.bonds), (Pairs{{0, 1}}));
  EXPECT_TRUE(found.across.empty());
  EXPECT_TRUE(found.search.coincident.empty());
  EXPECT_EQ(usable_translation_count(cell), 0u);
  // A vector along another, or in the plane of two, gives the cell no
  // volume; a fourth is more than Gaussian takes.
  const std::vector<Vector> flat = {{5, 0, 0}, {10, 0, 0}, {0, 5, 0},
                                    {5, 5, 0}, {0, 0, 5},  {0, 0, 7}};
  EXPECT_EQ(usable_translation_count(flat), 3u);
  EXPECT_EQ(
      translation_faults(flat),
      (std::vector<std::string>{"", "along the vector before it", "",
                                "in the plane of the two before it", "", "beyond the third"}));
  EXPECT_EQ(translation_faults(cell),
            (std::vector<std::string>{"0.4 angstrom long or shorter", "not a finite vector",
                                      "0.4 angstrom long or shorter"}));
  const std::vector<Vector> parallel = {{5, 0, 0}, {-5, 0, 0}};
  EXPECT_EQ(usable_translation_count(parallel), 1u);
}

}  // namespace
