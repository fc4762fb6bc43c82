// Bonds by distance and the molecules they make. Atoms i and j are bonded
// when 0.4 < d(i, j) < r_i + r_j + tolerance (angstrom). The search puts the
// atoms into the cell grid of grid.h, one longest bond wide, so it is linear
// in the atoms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "chem/grid.h"

namespace quindrelax {

inline constexpr double DEFAULT_TOLERANCE = 0.45;
// The largest tolerance a user may give (--tolerance), in angstrom.
inline constexpr double LARGEST_TOLERANCE = 5.0;
// The tolerance a --tolerance text gives: a whole real number from 0 to
// LARGEST_TOLERANCE, else none.
std::optional<double> read_tolerance(std::string_view text);
inline constexpr double SHORTEST_BOND = 0.4;
// Atoms with a coordinate beyond this (angstrom), or one that is not a
// number, bond to nothing: no molecular system reaches that far, and the
// grid stays exact within it.
inline constexpr double FARTHEST_BONDED = FARTHEST_GRIDDED;

struct Bond {
  int32_t i;  // atom numbers from 0, i < j
  int32_t j;
};

// Coincident pairs kept one by one. Atoms piled at one point make every
// pair of them coincident; beyond this many the pairs are only counted, so
// that a pile of ten thousand atoms does not take memory in the square of
// its atoms.
inline constexpr std::size_t COINCIDENT_KEPT = 1000;

struct BondSearch {
  std::vector<Bond> bonds;  // each pair once
  // Pairs at most SHORTEST_BOND apart, which never bond (a duplicated atom
  // line), each once: the first COINCIDENT_KEPT found, and how many more
  // were found beyond them.
  std::vector<Bond> coincident;
  int64_t coincident_more = 0;
  // The atoms lie so densely that the search would not end in reasonable
  // time: an atom (from 0) of the cell where it stopped, and how many atoms
  // that cell and its neighbours hold.
  bool too_dense = false;
  int32_t dense_atom = -1;
  int64_t dense_candidates = 0;
};

// Atom a (from 0) takes part in the search: a radius of its own and every
// coordinate a number within FARTHEST_BONDED.
bool bondable(std::span<const double> xyz, std::span<const double> radius, std::size_t a);

// xyz holds x, y, z of each atom side by side; radius one value per atom,
// negative for an atom that bonds to nothing.
BondSearch find_bonds(std::span<const double> xyz, std::span<const double> radius,
                      double tolerance);

// Molecule of every atom: the lowest atom number (from 0) of its connected
// set, so molecules ordered by that number are ordered by their first atom.
std::vector<int32_t> molecule_roots(int32_t atom_count, std::span<const Bond> bonds);

}  // namespace quindrelax
