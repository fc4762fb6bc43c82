// Atom lists as text: runs of numbers as ranges ("1-3,5,7-9").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

// The numbers in the order given, each run of consecutive ascending numbers
// written as one range: {4, 6, 7, 8} gives "4,6-8"; {5, 6, 1, 2} "5-6,1-2".
std::string atom_ranges(std::span<const int32_t> numbers);

// The numbers of a text of atom_ranges, in its order: "4,6-8" gives
// {4, 6, 7, 8}. Text that is not of that form ends the list.
std::vector<int32_t> expanded_ranges(std::string_view text);

}  // namespace quindrelax
