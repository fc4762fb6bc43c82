// Bonds in a periodic cell: Gaussian's translation vectors ("Tv" lines)
// make the system one cell of a lattice, and an atom bonds to the nearest
// image of another as well as to the atom itself.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "chem/bonds.h"

namespace quindrelax {

using Vector = std::array<double, 3>;

// Gaussian takes at most three translation vectors (a chain, a slab, a
// crystal).
inline constexpr std::size_t LAST_TRANSLATION = 3;

struct CellBonds {
  // Bonds and coincident pairs in the cell and to images, by atom (from 0,
  // i < j), each pair once; too_dense as find_bonds says it, at an atom of
  // the cell.
  BondSearch search;
  // The pairs bonded only through an image: as written, their atoms lie
  // in different cells. i == j when an atom bonds to its own image.
  std::vector<Bond> across;
};

// find_bonds with the images one translation away (each vector times -1, 0
// or 1, in every combination) taken in. Vectors shorter than SHORTEST_BOND
// or not finite are passed over; with none left this is find_bonds.
CellBonds find_cell_bonds(std::span<const double> xyz, std::span<const double> radius,
                          double tolerance, std::span<const Vector> cell);

}  // namespace quindrelax
