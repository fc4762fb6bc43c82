// Bonds by distance through the cell grid, and the connected sets of the
// bond graph.
#include "chem/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chem/grid.h"
#include "tool/text.h"

namespace quindrelax {

std::optional<double> read_tolerance(std::string_view text) {
  const std::optional<double> t = whole_real(text);
  if (!t || *t < 0 || *t > LARGEST_TOLERANCE) return std::nullopt;
  return t;
}

bool bondable(std::span<const double> xyz, std::span<const double> radius, std::size_t a) {
  if (radius[a] < 0) return false;
  for (int d = 0; d < 3; ++d) {
    if (!(std::fabs(xyz[3 * a + d]) <= FARTHEST_BONDED)) return false;  // NaN too
  }
  return true;
}

namespace {

// The radius that all but one in a hundred of the atoms keep within: the
// grid's cells are sized by it, so that a few large atoms (one caesium in a
// crystal of carbon) do not widen every cell and crowd them.
double typical_radius(std::span<const double> radius, std::span<const int32_t> atoms) {
  std::vector<double> r;
  r.reserve(atoms.size());
  for (int32_t a : atoms) r.push_back(radius[static_cast<std::size_t>(a)]);
  if (r.empty()) return 0;
  const std::size_t k = (r.size() - 1) * 99 / 100;
  std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(k), r.end());
  return r[k];
}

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
  const double typical = typical_radius(radius, atoms);
  auto large = [&](int32_t a) { return radius[static_cast<std::size_t>(a)] > typical; };
  const double shortest2 = SHORTEST_BOND * SHORTEST_BOND;
  auto keep_coincident = [&](Bond pair) {
    if (result.coincident.size() < COINCIDENT_KEPT) {
      result.coincident.push_back(pair);
    } else {
      ++result.coincident_more;
    }
  };
  auto pair_of = [&](int32_t a, int32_t b, double d2) {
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
  };
  auto refuse = [&](int32_t atom, int64_t others) {
    result.bonds.clear();
    result.coincident.clear();
    result.coincident_more = 0;
    result.too_dense = true;
    result.dense_atom = atom;
    result.dense_candidates = others;
  };
  // The atoms of typical radius among themselves: no bond between two of
  // them is longer than two typical radii and the tolerance.
  const Grid g = build_grid(xyz, atoms, 2 * typical + tolerance);
  const int64_t budget = pair_budget(atoms.size());
  const PairSearch search =
      search_near_pairs(g, xyz, atoms, budget, [&](int32_t a, int32_t b, double d2) {
        if (!large(a) && !large(b)) pair_of(a, b, d2);
      });
  if (search.too_dense) {
    refuse(search.dense_atom, search.dense_candidates);
    return result;
  }
  // Each large atom on its own, with every atom within the longest bond it
  // can make: the cells around its own, as many as that bond spans. A pair
  // of two large atoms is taken from the first of them.
  int64_t work = search.work;
  for (int32_t a : atoms) {
    if (!large(a)) continue;
    const double* pa = &xyz[3 * static_cast<std::size_t>(a)];
    const double longest = radius[static_cast<std::size_t>(a)] + largest + tolerance;
    const auto rings = static_cast<int64_t>(std::floor(longest / g.h)) + 1;
    const CellKey k = key_of(g, pa);
    int64_t around = 0;
    for_each_cell_around(g, k, rings, [&](int32_t first, int32_t last) { around += last - first; });
    work += around;
    if (work > budget) {
      refuse(a, around - 1);
      return result;
    }
    for_each_cell_around(g, k, rings, [&](int32_t first, int32_t last) {
      for (int32_t r = first; r < last; ++r) {
        const int32_t b = atoms[static_cast<std::size_t>(g.sorted[static_cast<std::size_t>(r)])];
        if (b == a || (large(b) && b < a)) continue;
        const double* pb = &xyz[3 * static_cast<std::size_t>(b)];
        const double dx = pb[0] - pa[0];
        const double dy = pb[1] - pa[1];
        const double dz = pb[2] - pa[2];
        pair_of(std::min(a, b), std::max(a, b), dx * dx + dy * dy + dz * dz);
      }
    });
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
