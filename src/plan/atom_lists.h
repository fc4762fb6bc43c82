// Atom lists as text: runs of numbers as ranges ("1-3,5,7-9"), and chemical
// formulas in Hill order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The numbers in the order given, each run of consecutive ascending numbers
// written as one range: {4, 6, 7, 8} gives "4,6-8"; {5, 6, 1, 2} "5-6,1-2".
std::string atom_ranges(std::span<const int32_t> numbers);

// Hill formula from counts per atomic number (index 0 unused): carbon first,
// then hydrogen, then the other symbols in alphabetical order; without
// carbon, every symbol in alphabetical order. Counts of 1 are not written.
std::string hill_formula(std::span<const int64_t> counts_by_Z);
