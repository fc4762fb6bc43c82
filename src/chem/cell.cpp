// Bonds to the nearest image in a periodic cell: every atom is first moved
// into the cell by whole translations, so that where a file writes it does
// not matter, then the images of the moved atoms that lie within one bond of
// the cell are added, and one grid searches them all.
#include "chem/cell.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quindrelax {

namespace {

double norm(const Vector& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vector cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool usable(const Vector& v) {
  const double length = norm(v);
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

// Three columns: the translation vectors, completed by unit vectors at
// right angles to them where fewer than three are given, and the rows of
// the inverse, which give each point its coordinates in those columns.
struct Basis {
  std::size_t periodic = 0;
  Vector column[3];
  Vector row[3];  // fractional coordinate k of p is dot(row[k], p)
};

Basis basis_of(const std::vector<Vector>& vectors) {
  Basis b;
  b.periodic = vectors.size();
  for (std::size_t k = 0; k < vectors.size(); ++k) b.column[k] = vectors[k];
  if (vectors.size() == 1) {
    const Vector& v = vectors[0];
    // Any direction not along v, made normal to it, and the third normal
    // to both.
    const Vector axis =
        std::fabs(v[0]) <= std::fabs(v[1]) && std::fabs(v[0]) <= std::fabs(v[2])
            ? Vector{1, 0, 0}
            : (std::fabs(v[1]) <= std::fabs(v[2]) ? Vector{0, 1, 0} : Vector{0, 0, 1});
    Vector u = cross(v, axis);
    const double nu = norm(u);
    for (double& c : u) c /= nu;
    Vector w = cross(v, u);
    const double nw = norm(w);
    for (double& c : w) c /= nw;
    b.column[1] = u;
    b.column[2] = w;
  } else if (vectors.size() == 2) {
    Vector n = cross(vectors[0], vectors[1]);
    const double nn = norm(n);
    for (double& c : n) c /= nn;
    b.column[2] = n;
  }
  // The inverse of the matrix of columns: its rows are the cross products
  // of the other two columns over the volume.
  const double volume = dot(b.column[0], cross(b.column[1], b.column[2]));
  const Vector r0 = cross(b.column[1], b.column[2]);
  const Vector r1 = cross(b.column[2], b.column[0]);
  const Vector r2 = cross(b.column[0], b.column[1]);
  for (int d = 0; d < 3; ++d) {
    b.row[0][d] = r0[d] / volume;
    b.row[1][d] = r1[d] / volume;
    b.row[2][d] = r2[d] / volume;
  }
  return b;
}

// The vectors a search can use: finite, longer than the shortest bond, and
// each at an angle to the plane (or line) of those before it, so that the
// cell has a volume; the first three such. `why` gets, for each vector, why
// it is passed over (empty for one that is used).
std::vector<Vector> usable_vectors(std::span<const Vector> cell,
                                   std::vector<std::string>* why = nullptr) {
  std::vector<Vector> kept;
  for (const Vector& v : cell) {
    std::string fault;
    if (kept.size() == LAST_TRANSLATION) {
      fault = "beyond the third";
    } else if (!std::isfinite(norm(v))) {
      fault = "not a finite vector";
    } else if (!usable(v)) {
      fault = "0.4 angstrom long or shorter";
    } else if (kept.size() == 1 && norm(cross(kept[0], v)) <= 1e-6 * norm(kept[0]) * norm(v)) {
      fault = "along the vector before it";
    } else if (kept.size() == 2) {
      const Vector n = cross(kept[0], kept[1]);
      if (std::fabs(dot(n, v)) <= 1e-6 * norm(n) * norm(v))
        fault = "in the plane of the two before it";
    }
    if (fault.empty()) kept.push_back(v);
    if (why) why->push_back(std::move(fault));
  }
  return kept;
}

// The whole translations that bring an image of a point of fractional
// coordinate f (in [0, 1)) within `margin` cells of the cell: first .. last.
void translations_near(double f, double margin, int64_t& first, int64_t& last) {
  first = static_cast<int64_t>(std::ceil(-margin - f));
  last = static_cast<int64_t>(std::floor(1 + margin - f));
}

}  // namespace

std::size_t usable_translation_count(std::span<const Vector> cell) {
  return usable_vectors(cell).size();
}

std::vector<std::string> translation_faults(std::span<const Vector> cell) {
  std::vector<std::string> why;
  (void)usable_vectors(cell, &why);
  return why;
}

CellBonds find_cell_bonds(std::span<const double> xyz, std::span<const double> radius,
                          double tolerance, std::span<const Vector> cell) {
  CellBonds result;
  const std::vector<Vector> vectors = usable_vectors(cell);
  if (vectors.empty()) {
    result.search = find_bonds(xyz, radius, tolerance);
    return result;
  }
  const std::size_t n = radius.size();
  const Basis basis = basis_of(vectors);
  const std::size_t k = basis.periodic;
  double largest = 0;
  for (std::size_t a = 0; a < n; ++a) {
    if (bondable(xyz, radius, a)) largest = std::max(largest, radius[a]);
  }
  // No bond is longer than this; an image farther from the cell along a
  // translation than the cell is wide times `margin` bonds to no atom in
  // it. The small excess covers the rounding of the fractional coordinates.
  const double reach = 2 * largest + tolerance;
  double margin[3] = {0, 0, 0};
  for (std::size_t d = 0; d < k; ++d) margin[d] = reach * norm(basis.row[d]) + 1e-9;

  // Each atom moved into the cell: its fractional coordinates along the
  // translations taken modulo 1. The whole translations it was moved by
  // tell a bond from the positions as written; they are worked out again
  // where needed, by the same operations, rather than kept.
  auto fractional = [&](std::size_t a, std::size_t d) {
    const Vector p{xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]};
    return dot(basis.row[d], p);
  };
  auto whole = [&](std::size_t a, std::size_t d) { return std::floor(fractional(a, d)); };
  std::vector<double> moved(xyz.begin(), xyz.end());
  int64_t image_count = 0;
  for (std::size_t a = 0; a < n; ++a) {
    if (!bondable(xyz, radius, a)) continue;
    int64_t images = 1;
    for (std::size_t d = 0; d < k; ++d) {
      const double f = fractional(a, d);
      const double w = std::floor(f);
      for (int c = 0; c < 3; ++c) moved[3 * a + static_cast<std::size_t>(c)] -= w * vectors[d][c];
      int64_t first = 0, last = 0;
      translations_near(f - w, margin[d], first, last);
      images *= last - first + 1;
    }
    image_count += images - 1;
  }
  // A cell far narrower than a bond for its atoms would need images
  // without end: as for atoms piled on each other, the bonds are not
  // searched.
  const int64_t most_images = 26 * static_cast<int64_t>(n) + 1'000'000;
  if (image_count > most_images) {
    result.search.too_dense = true;
    result.images_too_many = image_count;
    return result;
  }

  // The moved atoms keep their numbers; the images near the cell follow
  // them, each with the atom it is an image of and its translation.
  std::vector<double> all_xyz = std::move(moved);
  std::vector<double> all_radius(radius.begin(), radius.end());
  std::vector<int32_t> image_of;
  std::vector<int32_t> image_shift;  // k per image
  all_xyz.reserve(all_xyz.size() + 3 * static_cast<std::size_t>(image_count));
  all_radius.reserve(all_radius.size() + static_cast<std::size_t>(image_count));
  image_of.reserve(static_cast<std::size_t>(image_count));
  image_shift.reserve(k * static_cast<std::size_t>(image_count));
  for (std::size_t a = 0; a < n; ++a) {
    if (!bondable(xyz, radius, a)) continue;
    int64_t first[3] = {0, 0, 0}, last[3] = {0, 0, 0};
    for (std::size_t d = 0; d < k; ++d) {
      const double f = fractional(a, d);
      translations_near(f - std::floor(f), margin[d], first[d], last[d]);
    }
    for (int64_t m0 = first[0]; m0 <= last[0]; ++m0) {
      for (int64_t m1 = first[1]; m1 <= last[1]; ++m1) {
        for (int64_t m2 = first[2]; m2 <= last[2]; ++m2) {
          if (m0 == 0 && m1 == 0 && m2 == 0) continue;  // the atom itself
          const int64_t m[3] = {m0, m1, m2};
          for (int c = 0; c < 3; ++c) {
            double v = all_xyz[3 * a + static_cast<std::size_t>(c)];
            for (std::size_t d = 0; d < k; ++d) v += static_cast<double>(m[d]) * vectors[d][c];
            all_xyz.push_back(v);
          }
          all_radius.push_back(radius[a]);
          image_of.push_back(static_cast<int32_t>(a));
          for (std::size_t d = 0; d < k; ++d) image_shift.push_back(static_cast<int32_t>(m[d]));
        }
      }
    }
  }

  const auto count = static_cast<int32_t>(n);
  auto atom = [&](int32_t q) {
    return q < count ? q : image_of[static_cast<std::size_t>(q - count)];
  };
  BondSearch found = find_bonds(all_xyz, all_radius, tolerance);
  if (found.too_dense) {
    result.search.too_dense = true;
    result.search.dense_atom = atom(found.dense_atom);
    result.search.dense_candidates = found.dense_candidates;
    return result;
  }
  // A pair of a moved atom a and an image of atom b, translated by m: as
  // written, b lies where it bonds to a only when m is the difference of
  // the translations that moved them. Pairs of two images are found again
  // between the cell and an image.
  auto as_written = [&](int32_t a, int32_t q) {
    const int32_t b = atom(q);
    for (std::size_t d = 0; d < k; ++d) {
      const double m = q < count ? 0.0 : image_shift[k * static_cast<std::size_t>(q - count) + d];
      if (m != whole(static_cast<std::size_t>(b), d) - whole(static_cast<std::size_t>(a), d))
        return false;
    }
    return a != b;
  };
  auto in_cell = [&](const std::vector<Bond>& pairs, std::vector<Bond>& direct,
                     std::vector<Bond>& imaged) {
    for (const Bond& b : pairs) {
      if (b.i >= count) continue;
      const int32_t other = atom(b.j);
      const Bond pair{std::min(b.i, other), std::max(b.i, other)};
      (as_written(b.i, b.j) ? direct : imaged).push_back(pair);
    }
    sort_unique(direct);
    sort_unique(imaged);
  };
  std::vector<Bond> direct, imaged, direct_coincident, imaged_coincident;
  in_cell(found.bonds, direct, imaged);
  in_cell(found.coincident, direct_coincident, imaged_coincident);
  for (const Bond& b : imaged) {
    if (b.i == b.j || !std::binary_search(direct.begin(), direct.end(), b, before)) {
      result.across.push_back(b);
    }
  }
  result.search.bonds = std::move(direct);
  for (const Bond& b : imaged) {
    if (b.i != b.j) result.search.bonds.push_back(b);
  }
  sort_unique(result.search.bonds);
  result.search.coincident = std::move(direct_coincident);
  for (const Bond& b : imaged_coincident) {
    if (b.i != b.j) result.search.coincident.push_back(b);
  }
  sort_unique(result.search.coincident);
  // Those beyond the kept ones are counted as found, images included.
  result.search.coincident_more = found.coincident_more;
  return result;
}

}  // namespace quindrelax
