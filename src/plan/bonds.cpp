// Cell-grid neighbour search and the connected sets of the bond graph.
#include "plan/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Cells in a box when the bounding box is not too sparse; otherwise (a few
// atoms far out, coordinates of 1e300) the occupied cells go into a hash
// table, so memory follows the atoms, not the extent.
struct Grid {
  bool dense = true;
  double nx = 0, ny = 0, nz = 0;  // dense: cells per axis
  // Hash table of occupied cells: keys and the cell number of each slot.
  std::vector<double> keys;       // 3 per slot
  std::vector<int64_t> slot_cell; // -1 when empty
  std::size_t mask = 0;
  int64_t cells = 0;
};

std::size_t hash_key(double kx, double ky, double kz) {
  auto bits = [](double v) {
    const auto u = static_cast<uint64_t>(v);  // keys are whole, 0 to below 2^64
    return u * 0x9E3779B97F4A7C15ull;
  };
  uint64_t h = bits(kx) ^ (bits(ky) >> 21) ^ (bits(kz) << 17) ^ (bits(kz) >> 29);
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

// Cell number of the key, or -1; with `add`, a new key gets the next number.
int64_t find_cell(Grid& g, double kx, double ky, double kz, bool add) {
  if (g.dense) {
    if (kx < 0 || ky < 0 || kz < 0 || kx >= g.nx || ky >= g.ny || kz >= g.nz) return -1;
    return static_cast<int64_t>((kz * g.ny + ky) * g.nx + kx);
  }
  for (std::size_t s = hash_key(kx, ky, kz) & g.mask;; s = (s + 1) & g.mask) {
    if (g.slot_cell[s] < 0) {
      if (!add) return -1;
      g.keys[3 * s] = kx;
      g.keys[3 * s + 1] = ky;
      g.keys[3 * s + 2] = kz;
      return g.slot_cell[s] = g.cells++;
    }
    if (g.keys[3 * s] == kx && g.keys[3 * s + 1] == ky && g.keys[3 * s + 2] == kz) {
      return g.slot_cell[s];
    }
  }
}

bool bondable(std::span<const double> xyz, std::span<const double> radius, std::size_t a) {
  if (radius[a] < 0) return false;
  for (int d = 0; d < 3; ++d) {
    if (!(std::fabs(xyz[3 * a + d]) <= FARTHEST_BONDED)) return false;  // NaN too
  }
  return true;
}

}  // namespace

BondSearch find_bonds(std::span<const double> xyz, std::span<const double> radius,
                      double tolerance) {
  BondSearch result;
  const std::size_t n = radius.size();
  std::vector<int32_t> atoms;  // the bondable ones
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
  // cell; below 2^53, so doubles hold them exactly.
  std::vector<double> key(3 * atoms.size());
  double low[3] = {INFINITY, INFINITY, INFINITY};
  for (std::size_t t = 0; t < atoms.size(); ++t) {
    const std::size_t a = static_cast<std::size_t>(atoms[t]);
    for (int d = 0; d < 3; ++d) {
      key[3 * t + d] = std::floor(xyz[3 * a + d] / h);
      low[d] = std::min(low[d], key[3 * t + d]);
    }
  }
  double high[3] = {0, 0, 0};
  for (std::size_t t = 0; t < atoms.size(); ++t) {
    for (int d = 0; d < 3; ++d) {
      key[3 * t + d] -= low[d];
      high[d] = std::max(high[d], key[3 * t + d]);
    }
  }
  Grid g;
  const double box = (high[0] + 1) * (high[1] + 1) * (high[2] + 1);
  g.dense = box <= 4.0 * static_cast<double>(atoms.size()) + 4096;
  if (g.dense) {
    g.nx = high[0] + 1;
    g.ny = high[1] + 1;
    g.nz = high[2] + 1;
    g.cells = static_cast<int64_t>(box);
  } else {
    std::size_t slots = 16;
    while (slots < 2 * atoms.size()) slots *= 2;
    g.keys.assign(3 * slots, 0.0);
    g.slot_cell.assign(slots, -1);
    g.mask = slots - 1;
  }

  // Atoms sorted by cell (counting sort): start[c] .. start[c + 1].
  std::vector<int64_t> cell_of(atoms.size());
  for (std::size_t t = 0; t < atoms.size(); ++t) {
    cell_of[t] = find_cell(g, key[3 * t], key[3 * t + 1], key[3 * t + 2], true);
  }
  std::vector<int32_t> start(static_cast<std::size_t>(g.cells) + 1, 0);
  for (int64_t c : cell_of) ++start[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<int32_t> sorted(atoms.size());
  {
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < atoms.size(); ++t) {
      sorted[static_cast<std::size_t>(next[static_cast<std::size_t>(cell_of[t])]++)] =
          static_cast<int32_t>(t);
    }
  }

  // The neighbour cells of a cell, each once (far out, k + 1 can equal k).
  auto neighbours = [&](std::size_t t, int64_t* out) {
    int count = 0;
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int64_t c = find_cell(g, key[3 * t] + dx, key[3 * t + 1] + dy,
                                      key[3 * t + 2] + dz, false);
          if (c >= 0 && std::find(out, out + count, c) == out + count) out[count++] = c;
        }
      }
    }
    return count;
  };

  // Before any distance is taken: the number of pairs to test stays within
  // a bound that any molecular geometry keeps; atoms piled on each other
  // (a million at one point) end here instead of in a quadratic search.
  const int64_t budget = 1000 * static_cast<int64_t>(atoms.size()) + 100'000'000;
  int64_t work = 0;
  int64_t near[27];
  for (int64_t c = 0; c < g.cells; ++c) {
    const auto first = start[static_cast<std::size_t>(c)];
    const auto size = start[static_cast<std::size_t>(c) + 1] - first;
    if (size == 0) continue;
    const std::size_t t = static_cast<std::size_t>(sorted[static_cast<std::size_t>(first)]);
    const int m = neighbours(t, near);
    int64_t around = 0;
    for (int q = 0; q < m; ++q) {
      around += start[static_cast<std::size_t>(near[q]) + 1] - start[static_cast<std::size_t>(near[q])];
    }
    work += size * around;
    if (around > result.dense_candidates) {
      result.dense_candidates = around;
      result.dense_atom = atoms[t];
    }
  }
  if (work > budget) {
    result.too_dense = true;
    return result;
  }
  result.dense_atom = -1;
  result.dense_candidates = 0;

  const double shortest2 = SHORTEST_BOND * SHORTEST_BOND;
  for (int64_t c = 0; c < g.cells; ++c) {
    const auto first = start[static_cast<std::size_t>(c)];
    const auto last = start[static_cast<std::size_t>(c) + 1];
    if (first == last) continue;
    const int m = neighbours(static_cast<std::size_t>(sorted[static_cast<std::size_t>(first)]), near);
    for (auto p = first; p < last; ++p) {
      const std::size_t t = static_cast<std::size_t>(sorted[static_cast<std::size_t>(p)]);
      const std::size_t a = static_cast<std::size_t>(atoms[t]);
      const double* pa = &xyz[3 * a];
      for (int q = 0; q < m; ++q) {
        const auto qb = start[static_cast<std::size_t>(near[q])];
        const auto qe = start[static_cast<std::size_t>(near[q]) + 1];
        for (auto r = qb; r < qe; ++r) {
          const std::size_t u = static_cast<std::size_t>(sorted[static_cast<std::size_t>(r)]);
          if (u <= t) continue;  // each pair once (atoms is in ascending order)
          const std::size_t b = static_cast<std::size_t>(atoms[u]);
          const double dx = xyz[3 * b] - pa[0];
          const double dy = xyz[3 * b + 1] - pa[1];
          const double dz = xyz[3 * b + 2] - pa[2];
          const double d2 = dx * dx + dy * dy + dz * dz;
          if (!(d2 > shortest2)) continue;
          const double cutoff = radius[a] + radius[b] + tolerance;
          if (d2 >= cutoff * cutoff) continue;
          const double d = std::sqrt(d2);
          if (d > SHORTEST_BOND && d < cutoff) {
            result.bonds.push_back({static_cast<int32_t>(a), static_cast<int32_t>(b)});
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
