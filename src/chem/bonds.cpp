// Bonds by distance through the cell grid, and the connected sets of the
// bond graph.
#include "chem/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chem/grid.h"

namespace quindrelax {

bool bondable(std::span<const double> xyz, std::span<const double> radius, std::size_t a) {
  if (radius[a] < 0) return false;
  for (int d = 0; d < 3; ++d) {
    if (!(std::fabs(xyz[3 * a + d]) <= FARTHEST_BONDED)) return false;  // NaN too
  }
  return true;
}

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
  const double shortest2 = SHORTEST_BOND * SHORTEST_BOND;
  auto keep_coincident = [&](Bond pair) {
    if (result.coincident.size() < COINCIDENT_KEPT) {
      result.coincident.push_back(pair);
    } else {
      ++result.coincident_more;
    }
  };
  // No bond is longer than the two largest radii and the tolerance.
  const PairSearch search =
      for_each_near_pair(xyz, atoms, 2 * largest + tolerance, [&](int32_t a, int32_t b, double d2) {
        const Bond pair{a, b};
        if (!(d2 > shortest2)) {
          keep_coincident(pair);
          return;
        }
        const double cutoff =
            radius[static_cast<std::size_t>(a)] + radius[static_cast<std::size_t>(b)] + tolerance;
        if (d2 >= cutoff * cutoff) return;
        const double d = std::sqrt(d2);
        if (!(d > SHORTEST_BOND)) {
          keep_coincident(pair);
        } else if (d < cutoff) {
          result.bonds.push_back(pair);
        }
      });
  if (search.too_dense) {
    result.bonds.clear();
    result.coincident.clear();
    result.coincident_more = 0;
    result.too_dense = true;
    result.dense_atom = search.dense_atom;
    result.dense_candidates = search.dense_candidates;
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

}  // namespace quindrelax
