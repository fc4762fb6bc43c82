// Cell-grid neighbour search and the connected sets of the bond graph.
#include "plan/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

bool bondable(std::span<const double> xyz, std::span<const double> radius, std::size_t a) {
  if (radius[a] < 0) return false;
  for (int d = 0; d < 3; ++d) {
    if (!(std::fabs(xyz[3 * a + d]) <= FARTHEST_BONDED)) return false;  // NaN too
  }
  return true;
}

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
  std::vector<CellKey> keys;   // sparse: the key of each cell
  std::vector<int32_t> start;  // cells + 1 entries
  std::vector<int32_t> sorted; // positions in the list of bondable atoms
};

Grid build_grid(const std::vector<CellKey>& key) {
  Grid g;
  const std::size_t n = key.size();
  CellKey high{0, 0, 0};
  for (const CellKey& k : key) {
    high.x = std::max(high.x, k.x);
    high.y = std::max(high.y, k.y);
    high.z = std::max(high.z, k.z);
  }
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
      if (g.keys.empty() || g.keys.back() != k) g.keys.push_back(k);
      cell_of[static_cast<std::size_t>(order[q])] = static_cast<int64_t>(g.keys.size()) - 1;
    }
    cells = static_cast<int64_t>(g.keys.size());
  }
  // Counting sort of the atoms by cell.
  g.start.assign(static_cast<std::size_t>(cells) + 1, 0);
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

// The cells next to each cell (itself included), asked for in the order of
// the cells. Sparse cells are found by nine pointers, one per row of
// neighbours (z + dz, y + dy), that only move forward as the cells do.
struct Neighbours {
  const Grid& g;
  std::size_t row[9] = {};

  explicit Neighbours(const Grid& grid) : g(grid) {}

  int of(int64_t c, int64_t* out) {
    int count = 0;
    if (g.dense) {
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
        std::size_t& p = row[r];
        while (p < g.keys.size() && g.keys[p] < first) ++p;
        for (std::size_t q = p; q < g.keys.size() && g.keys[q] <= last; ++q) {
          out[count++] = static_cast<int64_t>(q);
        }
      }
    }
    return count;
  }
};

int64_t cell_count(const Grid& g) { return static_cast<int64_t>(g.start.size()) - 1; }

}  // namespace

BondSearch find_bonds(std::span<const double> xyz, std::span<const double> radius,
                      double tolerance) {
  BondSearch result;
  const std::size_t n = radius.size();
  std::vector<int32_t> atoms;  // the bondable ones, in ascending order
  double largest = 0;
  for (std::size_t a = 0; a < n; ++a) {
    if (!bondable(xyz, radius, a)) continue;
    atoms.push_back(static_cast<int32_t>(a));
    largest = std::max(largest, radius[a]);
  }
  if (atoms.size() < 2) return result;
  // One cell is as wide as the longest bond possible and a little more: the
  // cell coordinates below are quotients rounded once, whose error within
  // FARTHEST_BONDED stays far below that margin, so two bonded atoms are
  // never more than one cell apart.
  const double h = (2 * largest + tolerance) * (1 + 1e-6) + 1e-9;

  // Whole cell coordinates of every atom, counted from the lowest occupied
  // cell (below 2^33 within FARTHEST_BONDED).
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
    key[t] = {static_cast<int64_t>(q[3 * t + 2] - low[2]), static_cast<int64_t>(q[3 * t + 1] - low[1]),
              static_cast<int64_t>(q[3 * t] - low[0])};
  }
  const Grid g = build_grid(key);
  const int64_t cells = cell_count(g);
  int64_t near[27];

  // The pairs to test stay within a bound that any molecular geometry
  // keeps; atoms piled on each other (a million at one point) end the
  // search as soon as a cell's share passes it, not in a quadratic search.
  const int64_t budget = 1000 * static_cast<int64_t>(atoms.size()) + 100'000'000;
  int64_t work = 0;
  const double shortest2 = SHORTEST_BOND * SHORTEST_BOND;
  Neighbours around_of(g);
  for (int64_t c = 0; c < cells; ++c) {
    const auto first = g.start[static_cast<std::size_t>(c)];
    const auto last = g.start[static_cast<std::size_t>(c) + 1];
    if (first == last) continue;
    const int m = around_of.of(c, near);
    int64_t around = 0;
    for (int k = 0; k < m; ++k) {
      around += g.start[static_cast<std::size_t>(near[k]) + 1] - g.start[static_cast<std::size_t>(near[k])];
    }
    work += (last - first) * around;
    if (work > budget) {
      result.bonds.clear();
      result.coincident.clear();
      result.too_dense = true;
      result.dense_atom = atoms[static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(first)])];
      result.dense_candidates = around;
      return result;
    }
    for (auto p = first; p < last; ++p) {
      const std::size_t t = static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(p)]);
      const std::size_t a = static_cast<std::size_t>(atoms[t]);
      const double* pa = &xyz[3 * a];
      for (int k = 0; k < m; ++k) {
        const auto qb = g.start[static_cast<std::size_t>(near[k])];
        const auto qe = g.start[static_cast<std::size_t>(near[k]) + 1];
        for (auto r = qb; r < qe; ++r) {
          const std::size_t u = static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(r)]);
          if (u <= t) continue;  // each pair once (atoms is in ascending order)
          const std::size_t b = static_cast<std::size_t>(atoms[u]);
          const double dx = xyz[3 * b] - pa[0];
          const double dy = xyz[3 * b + 1] - pa[1];
          const double dz = xyz[3 * b + 2] - pa[2];
          const double d2 = dx * dx + dy * dy + dz * dz;
          const Bond pair{static_cast<int32_t>(a), static_cast<int32_t>(b)};
          if (!(d2 > shortest2)) {
            result.coincident.push_back(pair);
            continue;
          }
          const double cutoff = radius[a] + radius[b] + tolerance;
          if (d2 >= cutoff * cutoff) continue;
          const double d = std::sqrt(d2);
          if (!(d > SHORTEST_BOND)) {
            result.coincident.push_back(pair);
          } else if (d < cutoff) {
            result.bonds.push_back(pair);
          }
        }
      }
    }
  }
  return result;
}

std::vector<int32_t> molecule_roots(int32_t atom_count, std::span<const Bond> bonds) {
  std::vector<int32_t> parent(static_cast<std::size_t>(std::max(atom_count, 0)));
  for (std::size_t a = 0; a < parent.size(); ++a) parent[a] = static_cast<int32_t>(a);
  auto find = [&](int32_t a) {
    while (parent[static_cast<std::size_t>(a)] != a) {
      auto& p = parent[static_cast<std::size_t>(a)];
      p = parent[static_cast<std::size_t>(p)];  // path halving
      a = p;
    }
    return a;
  };
  for (const Bond& b : bonds) {
    const int32_t ri = find(b.i);
    const int32_t rj = find(b.j);
    // The lower root stays the root: every set is named by its first atom.
    if (ri < rj) {
      parent[static_cast<std::size_t>(rj)] = ri;
    } else if (rj < ri) {
      parent[static_cast<std::size_t>(ri)] = rj;
    }
  }
  for (int32_t a = 0; a < atom_count; ++a) parent[static_cast<std::size_t>(a)] = find(a);
  return parent;
}
