// The cell grid of a neighbour search, against the definitions taken atom by
// atom and pair by pair: every atom in the cell of its coordinates, the cells
// around a cell, every pair within reach visited once, and the budget that
// ends a search of atoms piled on each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "chem/grid.h"

using namespace quindrelax;

namespace {

// The key of cell c of the grid: decoded from its number when dense.
CellKey key_of_cell(const Grid& g, int64_t c) {
  if (!g.dense) return g.keys[static_cast<std::size_t>(c)];
  return {c / (g.nx * g.ny), (c / g.nx) % g.ny, c % g.nx};
}

bool near_keys(const CellKey& a, const CellKey& b, int64_t rings) {
  return std::abs(a.x - b.x) <= rings && std::abs(a.y - b.y) <= rings &&
         std::abs(a.z - b.z) <= rings;
}

// Every listed atom once, each in the cell of its coordinates; the cells of
// a sparse grid occupied and in the order of their keys.
void expect_sound_grid(const Grid& g, const std::vector<double>& xyz,
                       const std::vector<int32_t>& atoms) {
  ASSERT_EQ(g.sorted.size(), atoms.size());
  ASSERT_EQ(g.start.size(), static_cast<std::size_t>(cell_count(g)) + 1);
  EXPECT_EQ(g.start.front(), 0);
  EXPECT_EQ(g.start.back(), static_cast<int32_t>(atoms.size()));
  std::vector<int32_t> seen(g.sorted.begin(), g.sorted.end());
  std::sort(seen.begin(), seen.end());
  for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], static_cast<int32_t>(t));
  for (int64_t c = 0; c < cell_count(g); ++c) {
    const auto first = g.start[static_cast<std::size_t>(c)];
    const auto last = g.start[static_cast<std::size_t>(c) + 1];
    EXPECT_LE(first, last);
    if (!g.dense) {
      EXPECT_LT(first, last) << "a sparse cell holds atoms";
      if (c > 0) {
        EXPECT_LT(g.keys[static_cast<std::size_t>(c) - 1], g.keys[static_cast<std::size_t>(c)]);
      }
    }
    for (auto p = first; p < last; ++p) {
      const auto a = static_cast<std::size_t>(
          atoms[static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(p)])]);
      EXPECT_EQ(key_of(g, &xyz[3 * a]), key_of_cell(g, c));
    }
  }
}

struct Visited {
  std::map<std::pair<int32_t, int32_t>, double> d2;
  bool twice = false;
  bool unordered = false;
};

Visited visit_all(const Grid& g, const std::vector<double>& xyz, const std::vector<int32_t>& atoms,
                  int64_t budget, PairSearch* result = nullptr) {
  Visited v;
  const PairSearch r =
      search_near_pairs(g, xyz, atoms, budget, [&](int32_t a, int32_t b, double d2) {
        if (a >= b) v.unordered = true;
        if (!v.d2.emplace(std::pair{a, b}, d2).second) v.twice = true;
      });
  if (result != nullptr) *result = r;
  return v;
}

// Every pair at most `reach` apart is visited, once, with its squared
// distance; nothing is visited but pairs of neighbouring cells.
void expect_every_near_pair(const std::vector<double>& xyz, const std::vector<int32_t>& atoms,
                            double reach) {
  const Grid g = build_grid(xyz, atoms, reach);
  expect_sound_grid(g, xyz, atoms);
  PairSearch r;
  const Visited v = visit_all(g, xyz, atoms, INT64_MAX, &r);
  EXPECT_FALSE(r.too_dense);
  EXPECT_FALSE(v.twice);
  EXPECT_FALSE(v.unordered);
  for (std::size_t s = 0; s < atoms.size(); ++s) {
    for (std::size_t t = s + 1; t < atoms.size(); ++t) {
      const int32_t a = atoms[s], b = atoms[t];
      const double* pa = &xyz[3 * static_cast<std::size_t>(a)];
      const double* pb = &xyz[3 * static_cast<std::size_t>(b)];
      const double d2 = (pa[0] - pb[0]) * (pa[0] - pb[0]) + (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                        (pa[2] - pb[2]) * (pa[2] - pb[2]);
      const auto found = v.d2.find({a, b});
      const bool neighbours = near_keys(key_of(g, pa), key_of(g, pb), 1);
      EXPECT_EQ(found != v.d2.end(), neighbours) << a << "-" << b;
      if (found != v.d2.end()) {
        EXPECT_EQ(found->second, d2);
      }
      if (std::sqrt(d2) <= reach) {
        EXPECT_TRUE(neighbours) << a << "-" << b << " within reach";
      }
    }
  }
}

TEST(Grid, TheWidthOfACellIsTheReachAndAMargin) {
  const std::vector<double> xyz = {0, 0, 0, 1, 1, 1};
  const std::vector<int32_t> atoms = {0, 1};
  for (double reach : {0.5, 1.0, 3.2, 10.0}) {
    SCOPED_TRACE(reach);
    const Grid g = build_grid(xyz, atoms, reach);
    EXPECT_GT(g.h, reach);
    EXPECT_LT(g.h, reach * (1 + 2e-6) + 2e-9);
  }
}

TEST(Grid, NoAtomsIsAnEmptyGrid) {
  const std::vector<double> xyz;
  const std::vector<int32_t> atoms;
  const Grid g = build_grid(xyz, atoms, 1.0);
  EXPECT_TRUE(g.empty);
  EXPECT_TRUE(g.sorted.empty());
  int calls = 0;
  for_each_cell_around(g, CellKey{0, 0, 0}, 1, [&](int32_t, int32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  // Fewer than two atoms: no pair to visit, nothing counted.
  for (std::size_t n : {0u, 1u}) {
    const std::vector<double> one = {1, 2, 3};
    const std::vector<int32_t> listed(n, 0);
    const PairSearch r =
        for_each_near_pair(one, listed, 1.0, [&](int32_t, int32_t, double) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(r.too_dense);
    EXPECT_EQ(r.work, 0);
  }
}

// Dense when the bounding box of the occupied cells holds at most 4 n + 4096
// cells, sparse beyond.
TEST(Grid, DenseOrSparseByTheCellsOfTheBox) {
  struct Case {
    const char* name;
    std::vector<double> xyz;
    bool dense;
    int64_t cells;
  };
  const Case cases[] = {
      // Cells 1 wide (reach 1 and the margin): x from 0 to 4100 is 4101 cells
      // in a row, 4104 allowed for two atoms.
      {"a row of 4101 cells", {0, 0, 0, 4100.5, 0, 0}, true, 4101},
      // 4105 cells in a row, one more than allowed: two occupied cells.
      {"a row of 4105 cells", {0, 0, 0, 4104.5, 0, 0}, false, 2},
      // 17 cells each way, 4913 > 4104.
      {"a cube of 17 cells", {0, 0, 0, 16.5, 16.5, 16.5}, false, 2},
      // 16 cells each way, 4096 <= 4104.
      {"a cube of 16 cells", {0, 0, 0, 15.5, 15.5, 15.5}, true, 4096},
      {"one cell", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> atoms = {0, 1};
    const Grid g = build_grid(c.xyz, atoms, 1.0);
    EXPECT_EQ(g.dense, c.dense);
    EXPECT_EQ(cell_count(g), c.cells);
    expect_sound_grid(g, c.xyz, atoms);
  }
}

// Random clusters, dense and with atoms far out (a sparse grid), with
// negative coordinates, and searched over part of the atoms only.
TEST(Grid, EveryPairWithinReachAgainstEveryPair) {
  std::mt19937_64 rng(2027);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 20 + 10 * trial;
    const double side = 2.0 + trial;
    std::uniform_real_distribution<double> where(-side, side);
    std::vector<double> xyz;
    for (int k = 0; k < 3 * n; ++k) xyz.push_back(where(rng));
    if (trial % 3 == 2) {
      xyz[0] = 4e8;
      xyz[3] = 4e8 + 0.9;
      xyz[7] = -3e7;
    }
    std::vector<int32_t> atoms;
    for (int32_t a = 0; a < n; ++a) {
      if (trial % 2 == 0 || a % 3 != 1) atoms.push_back(a);
    }
    const double reach = 0.8 + 0.1 * (trial % 7);
    expect_every_near_pair(xyz, atoms, reach);
  }
}

// Two atoms exactly the reach apart, across the edge of a cell, near the
// origin and at the far end of what the grid holds exactly.
TEST(Grid, PairsAtTheReachAcrossACellsEdge) {
  struct Case {
    const char* name;
    std::vector<double> xyz;
    double reach;
  };
  const Case cases[] = {
      {"across zero", {-0.5, 0, 0, 0.5, 0, 0}, 1.0},
      {"diagonal",
       {0.99, 0.99, 0.99, 0.99 + 1.5 / std::sqrt(3.0), 0.99 + 1.5 / std::sqrt(3.0),
        0.99 + 1.5 / std::sqrt(3.0)},
       1.5},
      {"far out", {1e9 - 1.0, 0, 0, 1e9, 0, 0}, 1.0},
      {"far out, negative", {-1e9, -1e9, -1e9, -1e9 + 3.0, -1e9, -1e9}, 3.0},
      {"both ends", {-1e9, 0, 0, 1e9, 0, 0, 1e9 - 0.25, 0.25, 0}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> atoms;
    for (std::size_t a = 0; a < c.xyz.size() / 3; ++a) atoms.push_back(static_cast<int32_t>(a));
    expect_every_near_pair(c.xyz, atoms, c.reach);
    const Grid g = build_grid(c.xyz, atoms, c.reach);
    const Visited v = visit_all(g, c.xyz, atoms, INT64_MAX);
    EXPECT_TRUE(v.d2.count(
        {static_cast<int32_t>(atoms.size()) - 2, static_cast<int32_t>(atoms.size()) - 1}));
  }
}

// The cells within `rings` of a cell, against every cell of the grid.
TEST(Grid, TheCellsAroundACell) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    std::uniform_real_distribution<double> where(0, 8.0);
    std::vector<double> xyz;
    for (int k = 0; k < 3 * 60; ++k) xyz.push_back(where(rng));
    if (trial % 2 == 1) xyz[0] = 1e6;  // sparse
    std::vector<int32_t> atoms;
    for (int32_t a = 0; a < 60; ++a) atoms.push_back(a);
    const Grid g = build_grid(xyz, atoms, 1.0);
    EXPECT_EQ(g.dense, trial % 2 == 0);
    const int64_t rings = 1 + trial % 3;
    for (int32_t a : atoms) {
      const CellKey k = key_of(g, &xyz[3 * static_cast<std::size_t>(a)]);
      std::set<int32_t> around;
      for_each_cell_around(g, k, rings, [&](int32_t first, int32_t last) {
        EXPECT_LT(first, last);
        for (int32_t p = first; p < last; ++p) {
          EXPECT_TRUE(
              around.insert(atoms[static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(p)])])
                  .second);
        }
      });
      std::set<int32_t> expected;
      for (int32_t b : atoms) {
        if (near_keys(k, key_of(g, &xyz[3 * static_cast<std::size_t>(b)]), rings))
          expected.insert(b);
      }
      EXPECT_EQ(around, expected) << "atom " << a;
    }
  }
}

// The neighbours of each cell of a full dense grid of 4 x 3 x 2 cells: 8 at
// a corner of the box, 27 at most; against the keys one apart.
TEST(Grid, NeighboursOfEachCell) {
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    std::vector<double> xyz;
    for (int z = 0; z < 2; ++z) {
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
          xyz.insert(xyz.end(), {x + 0.5, y + 0.5, z + 0.5});
        }
      }
    }
    // An atom far out makes the grid sparse; its cell has no neighbour.
    if (sparse) xyz.insert(xyz.end(), {0.5, 0.5, 9000.5});
    std::vector<int32_t> atoms;
    for (std::size_t a = 0; a < xyz.size() / 3; ++a) atoms.push_back(static_cast<int32_t>(a));
    const Grid g = build_grid(xyz, atoms, 1.0);
    ASSERT_EQ(g.dense, !sparse);
    Neighbours around(g);
    for (int64_t c = 0; c < cell_count(g); ++c) {
      int64_t out[27];
      const int m = around.of(c, out);
      std::set<int64_t> got(out, out + m);
      EXPECT_EQ(got.size(), static_cast<std::size_t>(m));
      std::set<int64_t> expected;
      for (int64_t d = 0; d < cell_count(g); ++d) {
        if (near_keys(key_of_cell(g, c), key_of_cell(g, d), 1)) expected.insert(d);
      }
      EXPECT_EQ(got, expected) << "cell " << c;
    }
    // The corner cell (0, 0, 0): itself and 7 more, 2 x 2 x 2.
    int64_t out[27];
    Neighbours fresh(g);
    EXPECT_EQ(fresh.of(0, out), 8);
  }
}

// Atoms piled at one point: the one cell holds n atoms with n around each,
// n * n pairs counted. A budget of n * n is kept; one less ends the search,
// naming the cell's first atom and the n - 1 others beside it.
TEST(Grid, TheBudgetEndsAPile) {
  const int n = 10;
  std::vector<double> xyz(3 * n, 2.5);
  std::vector<int32_t> atoms;
  for (int32_t a = 0; a < n; ++a) atoms.push_back(a);
  const Grid g = build_grid(xyz, atoms, 1.0);
  PairSearch kept;
  const Visited v = visit_all(g, xyz, atoms, n * n, &kept);
  EXPECT_FALSE(kept.too_dense);
  EXPECT_EQ(kept.work, n * n);
  EXPECT_EQ(v.d2.size(), static_cast<std::size_t>(n * (n - 1) / 2));  // 45 pairs
  PairSearch ended;
  const Visited none = visit_all(g, xyz, atoms, n * n - 1, &ended);
  EXPECT_TRUE(ended.too_dense);
  EXPECT_EQ(ended.dense_atom, 0);
  EXPECT_EQ(ended.dense_candidates, n - 1);
  EXPECT_TRUE(none.d2.empty());
  // The budget of a search: 1000 pairs an atom and 10^8 more.
  EXPECT_EQ(pair_budget(0), 100'000'000);
  EXPECT_EQ(pair_budget(1000), 101'000'000);
}

}  // namespace
