// The images of a periodic cell that lie near it, searched with the atoms of
// the cell in one grid.
#include "chem/cell.h"

#include <algorithm>
#include <cmath>

namespace quindrelax {

namespace {

bool usable(const Vector& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return std::isfinite(length) && length > SHORTEST_BOND;
}

bool before(const Bond& x, const Bond& y) {
  return x.i != y.i ? x.i < y.i : x.j < y.j;
}
bool same(const Bond& x, const Bond& y) {
  return x.i == y.i && x.j == y.j;
}

void sort_unique(std::vector<Bond>& pairs) {
  std::sort(pairs.begin(), pairs.end(), before);
  pairs.erase(std::unique(pairs.begin(), pairs.end(), same), pairs.end());
}

}  // namespace

CellBonds find_cell_bonds(std::span<const double> xyz, std::span<const double> radius,
                          double tolerance, std::span<const Vector> cell) {
  CellBonds result;
  std::vector<Vector> vectors;
  for (const Vector& v : cell) {
    if (usable(v) && vectors.size() < LAST_TRANSLATION) vectors.push_back(v);
  }
  if (vectors.empty()) {
    result.search = find_bonds(xyz, radius, tolerance);
    return result;
  }
  const std::size_t n = radius.size();
  // The box of the bondable atoms, widened by the longest bond: an image
  // outside it bonds to no atom of the cell.
  double largest = 0;
  Vector low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t a = 0; a < n; ++a) {
    if (!bondable(xyz, radius, a)) continue;
    largest = std::max(largest, radius[a]);
    for (int d = 0; d < 3; ++d) {
      low[d] = std::min(low[d], xyz[3 * a + d]);
      high[d] = std::max(high[d], xyz[3 * a + d]);
    }
  }
  const double reach = 2 * largest + tolerance;
  for (int d = 0; d < 3; ++d) {
    low[d] -= reach;
    high[d] += reach;
  }

  // The atoms of the cell keep their numbers; the images near the cell
  // follow them, each with the atom it is an image of.
  std::vector<double> all_xyz(xyz.begin(), xyz.end());
  std::vector<double> all_radius(radius.begin(), radius.end());
  std::vector<int32_t> image_of;
  int shifts = 1;
  for (std::size_t k = 0; k < vectors.size(); ++k) shifts *= 3;
  for (int s = 1; s < shifts; ++s) {  // s = 0 is the cell itself
    Vector shift{0, 0, 0};
    int code = s;
    for (const Vector& v : vectors) {
      const int times = code % 3 == 2 ? -1 : code % 3;
      code /= 3;
      for (int d = 0; d < 3; ++d) shift[d] += times * v[d];
    }
    for (std::size_t a = 0; a < n; ++a) {
      if (!bondable(xyz, radius, a)) continue;
      Vector p;
      bool near = true;
      for (int d = 0; d < 3; ++d) {
        p[d] = xyz[3 * a + d] + shift[d];
        near = near && p[d] >= low[d] && p[d] <= high[d];
      }
      if (!near) continue;
      all_xyz.insert(all_xyz.end(), p.begin(), p.end());
      all_radius.push_back(radius[a]);
      image_of.push_back(static_cast<int32_t>(a));
    }
  }

  const auto count = static_cast<int32_t>(n);
  auto atom = [&](int32_t k) {
    return k < count ? k : image_of[static_cast<std::size_t>(k - count)];
  };
  BondSearch found = find_bonds(all_xyz, all_radius, tolerance);
  if (found.too_dense) {
    result.search.too_dense = true;
    result.search.dense_atom = atom(found.dense_atom);
    result.search.dense_candidates = found.dense_candidates;
    return result;
  }
  // Pairs of an atom of the cell and an image; pairs of two images are
  // found again between the cell and an image, or lie beyond the next cell.
  auto in_cell = [&](const std::vector<Bond>& pairs, std::vector<Bond>& direct,
                     std::vector<Bond>& imaged) {
    for (const Bond& b : pairs) {
      if (b.j < count) {
        direct.push_back(b);
      } else if (b.i < count) {
        const int32_t other = atom(b.j);
        imaged.push_back({std::min(b.i, other), std::max(b.i, other)});
      }
    }
    sort_unique(imaged);
  };
  std::vector<Bond> imaged, imaged_coincident;
  in_cell(found.bonds, result.search.bonds, imaged);
  in_cell(found.coincident, result.search.coincident, imaged_coincident);
  sort_unique(result.search.bonds);
  for (const Bond& b : imaged) {
    if (b.i == b.j ||
        !std::binary_search(result.search.bonds.begin(), result.search.bonds.end(), b, before)) {
      result.across.push_back(b);
    }
  }
  for (const Bond& b : imaged) {
    if (b.i != b.j) result.search.bonds.push_back(b);
  }
  sort_unique(result.search.bonds);
  for (const Bond& b : imaged_coincident) {
    if (b.i != b.j) result.search.coincident.push_back(b);
  }
  sort_unique(result.search.coincident);
  // Those beyond the kept ones are counted as found, images included.
  result.search.coincident_more = found.coincident_more;
  return result;
}

}  // namespace quindrelax
