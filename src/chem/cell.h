// Bonds in a periodic cell: Gaussian's translation vectors ("Tv" lines)
// make the system one cell of a lattice, and an atom bonds to the nearest
// image of another, wherever the file writes the two.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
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
  // The cell is so narrow for its atoms that this many images would lie
  // within a bond of it (search.too_dense is set, dense_atom is -1).
  int64_t images_too_many = 0;
};

// The translation vectors a search takes: finite, longer than SHORTEST_BOND,
// none in the line or plane of those before it, at most LAST_TRANSLATION.
std::size_t usable_translation_count(std::span<const Vector> cell);

// For each vector, why the search passes it over ("beyond the third", "0.4
// angstrom long or shorter", ...), or empty when it is used.
std::vector<std::string> translation_faults(std::span<const Vector> cell);

// find_bonds to the nearest image: every atom moved into the cell by whole
// translations, and the images of the moved atoms within a bond of the cell
// (as many translations away as the width of the cell needs) taken in.
// Vectors that cannot be used are passed over; with none left this is
// find_bonds.
CellBonds find_cell_bonds(std::span<const double> xyz, std::span<const double> radius,
                          double tolerance, std::span<const Vector> cell);

}  // namespace quindrelax
