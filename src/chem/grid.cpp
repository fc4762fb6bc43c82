// The cell grid of a neighbour search.
#include "chem/grid.h"

#include <algorithm>
#include <cmath>

namespace quindrelax {

namespace {

// Groups atoms by grid cell and lists the cells bordering a given one. build_grid turns
// coordinates into whole keys counted from the lowest occupied cell, and grid_of_keys numbers the
// cells and sorts the atoms into them. key_of repeats the same rounding with the stored h and low,
// so its keys match those of the grid. Neighbours::of reads the finished grid; when that is
// sparse, cells must be asked for in ascending order.
Grid grid_of_keys(const std::vector<CellKey>& key) {
  Grid g;
  const std::size_t n = key.size();
  CellKey high{0, 0, 0};
  for (const CellKey& k : key) {
    high.x = std::max(high.x, k.x);
    high.y = std::max(high.y, k.y);
    high.z = std::max(high.z, k.z);
  }
  // Taken in double, since three extents near 2^33 multiplied as int64_t would overflow. The bound
  // ties the size of start to the atoms: 1000 of them allow a dense box of up to 8096 cells.
  const double box = (static_cast<double>(high.x) + 1) * (static_cast<double>(high.y) + 1) *
                     (static_cast<double>(high.z) + 1);
  g.dense = box <= 4.0 * static_cast<double>(n) + 4096;
  std::vector<int64_t> cell_of(n);
  int64_t cells = 0;
  if (g.dense) {
    g.nx = high.x + 1;
    g.ny = high.y + 1;
    g.nz = high.z + 1;
    cells = g.nx * g.ny * g.nz;
    for (std::size_t t = 0; t < n; ++t) cell_of[t] = (key[t].z * g.ny + key[t].y) * g.nx + key[t].x;
  } else {
    std::vector<int32_t> order(n);
    for (std::size_t t = 0; t < n; ++t) order[t] = static_cast<int32_t>(t);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
    });
    for (std::size_t q = 0; q < n; ++q) {
      const CellKey& k = key[static_cast<std::size_t>(order[q])];
      // Equal keys are adjacent after the sort, so a cell opens only where the key changes, and
      // its number is its position in keys.
      if (g.keys.empty() || g.keys.back() != k) g.keys.push_back(k);
      cell_of[static_cast<std::size_t>(order[q])] = static_cast<int64_t>(g.keys.size()) - 1;
    }
    cells = static_cast<int64_t>(g.keys.size());
  }
  // Counting sort of the atoms by cell.
  g.start.assign(static_cast<std::size_t>(cells) + 1, 0);
  // Counted one slot late, so that the running sum leaves in start[c] the atoms of all cells
  // before c. Atoms in cells 1, 0, 1 give start 0, 1, 3 and sorted 1, 0, 2.
  for (int64_t c : cell_of) ++g.start[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
  g.sorted.resize(n);
  std::vector<int32_t> next(g.start.begin(), g.start.end() - 1);
  for (std::size_t t = 0; t < n; ++t) {
    g.sorted[static_cast<std::size_t>(next[static_cast<std::size_t>(cell_of[t])]++)] =
        static_cast<int32_t>(t);
  }
  return g;
}

}  // namespace

Grid build_grid(std::span<const double> xyz, std::span<const int32_t> atoms, double reach) {
  // One cell is as wide as the reach and a little more: the cell
  // coordinates below are quotients rounded once, whose error within
  // FARTHEST_GRIDDED stays far below that margin, so two atoms within reach
  // are never more than one cell apart.
  const double h = reach * (1 + 1e-6) + 1e-9;

  // Whole cell coordinates of every atom, counted from the lowest occupied
  // cell (below 2^33 within FARTHEST_GRIDDED).
  std::vector<CellKey> key(atoms.size());
  double low[3] = {INFINITY, INFINITY, INFINITY};
  std::vector<double> q(3 * atoms.size());
  for (std::size_t t = 0; t < atoms.size(); ++t) {
    const std::size_t a = static_cast<std::size_t>(atoms[t]);
    for (int d = 0; d < 3; ++d) {
      q[3 * t + d] = std::floor(xyz[3 * a + d] / h);
      low[d] = std::min(low[d], q[3 * t + d]);
    }
  }
  for (std::size_t t = 0; t < atoms.size(); ++t) {
    // CellKey holds z first, hence the reversed order; subtracting low makes every key at least 0,
    // which the dense numbering needs.
    key[t] = {static_cast<int64_t>(q[3 * t + 2] - low[2]),
              static_cast<int64_t>(q[3 * t + 1] - low[1]), static_cast<int64_t>(q[3 * t] - low[0])};
  }
  Grid g = grid_of_keys(key);
  g.h = h;
  g.empty = atoms.empty();
  for (int d = 0; d < 3; ++d) g.low[d] = low[d];
  return g;
}

CellKey key_of(const Grid& g, const double* p) {
  return {static_cast<int64_t>(std::floor(p[2] / g.h) - g.low[2]),
          static_cast<int64_t>(std::floor(p[1] / g.h) - g.low[1]),
          static_cast<int64_t>(std::floor(p[0] / g.h) - g.low[0])};
}

int Neighbours::of(int64_t c, int64_t* out) {
  int count = 0;
  if (g.dense) {
    // Undoes (z * ny + y) * nx + x: with nx = 3 and ny = 2, cell 10 is x = 1, y = 1, z = 1.
    const int64_t x = c % g.nx, y = (c / g.nx) % g.ny, z = c / (g.nx * g.ny);
    for (int64_t dz = -1; dz <= 1; ++dz) {
      if (z + dz < 0 || z + dz >= g.nz) continue;
      for (int64_t dy = -1; dy <= 1; ++dy) {
        if (y + dy < 0 || y + dy >= g.ny) continue;
        for (int64_t dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || x + dx >= g.nx) continue;
          out[count++] = ((z + dz) * g.ny + (y + dy)) * g.nx + (x + dx);
        }
      }
    }
    return count;
  }
  const CellKey& k = g.keys[static_cast<std::size_t>(c)];
  int r = 0;
  for (int64_t dz = -1; dz <= 1; ++dz) {
    for (int64_t dy = -1; dy <= 1; ++dy, ++r) {
      const CellKey first{k.z + dz, k.y + dy, k.x - 1};
      const CellKey last{k.z + dz, k.y + dy, k.x + 1};
      // A reference, so the position outlasts the call. It stops at the first key not below x - 1,
      // while q scans on separately, because the next cell's range may overlap this one: x = 5
      // covers 4 to 6, x = 6 covers 5 to 7.
      std::size_t& p = row[r];
      while (p < g.keys.size() && g.keys[p] < first) ++p;
      for (std::size_t q = p; q < g.keys.size() && g.keys[q] <= last; ++q) {
        out[count++] = static_cast<int64_t>(q);
      }
    }
  }
  return count;
}

}  // namespace quindrelax
