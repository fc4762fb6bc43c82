// Atoms near each other, found through a grid of cells: every atom goes into
// the cell of its coordinates, and only the atoms of a cell and of the 26
// cells around it are compared, so the search is linear in the atoms. The
// bond search and the monomer distances of the many-body writer share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quindrelax {

// Atoms with a coordinate beyond this (angstrom), or one that is not a
// number, must be left out of a search: the grid stays exact within it.
inline constexpr double FARTHEST_GRIDDED = 1e9;

struct CellKey {
  int64_t z, y, x;  // compared in this order
  auto operator<=>(const CellKey&) const = default;
};

// The occupied cells in the order of their keys, with the atoms of each:
// atoms sorted[start[c]] .. sorted[start[c + 1] - 1] lie in cell c.
// Dense: every cell of the bounding box, numbered (z * ny + y) * nx + x;
// chosen when the box holds few cells per atom. Sparse (atoms spread thin,
// a few far out): only the occupied cells, sorted by key.
struct Grid {
  bool dense = true;
  int64_t nx = 0, ny = 0, nz = 0;
  double h = 0;               // the width of a cell
  double low[3] = {0, 0, 0};  // the lowest occupied cell, in cells
  bool empty = true;
  std::vector<CellKey> keys;    // sparse: the key of each cell
  std::vector<int32_t> start;   // cells + 1 entries
  std::vector<int32_t> sorted;  // positions in the list of atoms searched
};

// The grid of the atoms listed (numbers from 0 into xyz, which holds x, y, z
// of each atom side by side), cells wide enough that two atoms at most
// `reach` apart are never more than one cell apart.
Grid build_grid(std::span<const double> xyz, std::span<const int32_t> atoms, double reach);

inline int64_t cell_count(const Grid& g) {
  return static_cast<int64_t>(g.start.size()) - 1;
}

// The key of the cell of a point of the grid's region (x, y, z).
CellKey key_of(const Grid& g, const double* p);

// The cells within `rings` cells of key k along each axis (k itself
// included), as ranges of the positions of their atoms in g.sorted:
// calls range(first, last) for each occupied one.
template <class Range>
void for_each_cell_around(const Grid& g, const CellKey& k, int64_t rings, Range&& range) {
  if (g.empty) return;
  if (g.dense) {
    const int64_t z0 = std::max<int64_t>(k.z - rings, 0), z1 = std::min(k.z + rings, g.nz - 1);
    const int64_t y0 = std::max<int64_t>(k.y - rings, 0), y1 = std::min(k.y + rings, g.ny - 1);
    const int64_t x0 = std::max<int64_t>(k.x - rings, 0), x1 = std::min(k.x + rings, g.nx - 1);
    for (int64_t z = z0; z <= z1; ++z) {
      for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t x = x0; x <= x1; ++x) {
          const auto c = static_cast<std::size_t>((z * g.ny + y) * g.nx + x);
          if (g.start[c] != g.start[c + 1]) range(g.start[c], g.start[c + 1]);
        }
      }
    }
    return;
  }
  for (int64_t z = k.z - rings; z <= k.z + rings; ++z) {
    for (int64_t y = k.y - rings; y <= k.y + rings; ++y) {
      const CellKey first{z, y, k.x - rings}, last{z, y, k.x + rings};
      auto q = std::lower_bound(g.keys.begin(), g.keys.end(), first);
      for (; q != g.keys.end() && *q <= last; ++q) {
        const auto c = static_cast<std::size_t>(q - g.keys.begin());
        range(g.start[c], g.start[c + 1]);
      }
    }
  }
}

// The cells next to each cell (itself included), asked for in the order of
// the cells. Sparse cells are found by nine pointers, one per row of
// neighbours (z + dz, y + dy), that only move forward as the cells do.
struct Neighbours {
  const Grid& g;
  std::size_t row[9] = {};

  explicit Neighbours(const Grid& grid) : g(grid) {}

  // Writes the neighbours of cell c into out (27 at most); returns how many.
  int of(int64_t c, int64_t* out);
};

// How a search ended: the atoms lay so densely that it would not end in
// reasonable time (an atom of the cell where it stopped, and how many atoms
// that cell and its neighbours hold), or it visited every pair.
struct PairSearch {
  bool too_dense = false;
  int32_t dense_atom = -1;
  int64_t dense_candidates = 0;  // the atom itself not counted
  int64_t work = 0;              // the pairs counted against the budget
};

// The pairs a search of n atoms may test before it ends as too dense.
inline int64_t pair_budget(std::size_t n) {
  return 1000 * static_cast<int64_t>(n) + 100'000'000;
}

// Calls visit(a, b, d2) for every pair of listed atoms that lie in the same
// or in neighbouring cells of grid g (built of those atoms), each pair once
// with a < b (the list must be in ascending order), d2 their squared
// distance. Every pair at most the grid's reach apart is among them; the
// caller keeps the ones it wants. The pairs to test stay within a bound
// that any molecular geometry keeps; atoms piled on each other (a million
// at one point) end the search as soon as a cell's share passes `budget`,
// not in a quadratic search. The atom then named is one of the densest
// cell seen.
template <class Visit>
PairSearch search_near_pairs(const Grid& g, std::span<const double> xyz,
                             std::span<const int32_t> atoms, int64_t budget, Visit&& visit) {
  PairSearch result;
  const int64_t cells = cell_count(g);
  int64_t near[27];
  int64_t densest = 0;
  int32_t densest_atom = -1;
  Neighbours around_of(g);
  for (int64_t c = 0; c < cells; ++c) {
    const auto first = g.start[static_cast<std::size_t>(c)];
    const auto last = g.start[static_cast<std::size_t>(c) + 1];
    if (first == last) continue;
    const int m = around_of.of(c, near);
    int64_t around = 0;
    for (int k = 0; k < m; ++k) {
      around += g.start[static_cast<std::size_t>(near[k]) + 1] -
                g.start[static_cast<std::size_t>(near[k])];
    }
    if (around > densest) {
      densest = around;
      densest_atom = atoms[static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(first)])];
    }
    result.work += (last - first) * around;
    if (result.work > budget) {
      result.too_dense = true;
      result.dense_atom = densest_atom;
      result.dense_candidates = densest - 1;
      return result;
    }
    for (auto p = first; p < last; ++p) {
      const std::size_t t = static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(p)]);
      const int32_t a = atoms[t];
      const double* pa = &xyz[3 * static_cast<std::size_t>(a)];
      for (int k = 0; k < m; ++k) {
        const auto qb = g.start[static_cast<std::size_t>(near[k])];
        const auto qe = g.start[static_cast<std::size_t>(near[k]) + 1];
        for (auto r = qb; r < qe; ++r) {
          const std::size_t u = static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(r)]);
          if (u <= t) continue;  // each pair once (atoms is in ascending order)
          const int32_t b = atoms[u];
          const double* pb = &xyz[3 * static_cast<std::size_t>(b)];
          const double dx = pb[0] - pa[0];
          const double dy = pb[1] - pa[1];
          const double dz = pb[2] - pa[2];
          visit(a, b, dx * dx + dy * dy + dz * dz);
        }
      }
    }
  }
  return result;
}

// search_near_pairs in a grid of the listed atoms, cells `reach` wide.
template <class Visit>
PairSearch for_each_near_pair(std::span<const double> xyz, std::span<const int32_t> atoms,
                              double reach, Visit&& visit) {
  if (atoms.size() < 2) return {};
  const Grid g = build_grid(xyz, atoms, reach);
  return search_near_pairs(g, xyz, atoms, pair_budget(atoms.size()), visit);
}

}  // namespace quindrelax
