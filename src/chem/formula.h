// What a set of atoms of the whole system is made of: its formula and its
// electrons.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "chem/system.h"

namespace quindrelax {

// Hill formula from counts per atomic number (index 0 unused): carbon first,
// then hydrogen, then the other symbols in alphabetical order; without
// carbon, every symbol in alphabetical order. Counts of 1 are not written.
std::string hill_formula(std::span<const int64_t> counts_by_Z);

// The Hill formula of the atoms (numbers from 1; numbers outside the system
// are passed over); ghost, dummy, translation and unknown atoms follow it as
// "Bq", "X", "Tv" and "?" with their counts.
std::string formula_of(const WholeSystem& system, std::span<const int32_t> atoms);

// The sum of the atomic numbers of the atoms (ghosts, dummies and
// translation vectors count 0); -1 when an atom has no element.
int64_t electrons_of(const WholeSystem& system, std::span<const int32_t> atoms);

}  // namespace quindrelax
