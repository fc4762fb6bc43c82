// The spin rule of a charge and multiplicity: which multiplicities a number
// of electrons can have, as Gaussian holds them.
#pragma once

#include <cstdint>

namespace quindrelax {

// Gaussian accepts the multiplicity (1 or more) for the electrons: the two
// of opposite parity, and no more unpaired electrons than electrons. A
// negative number of electrons (a charge beyond the protons) has none.
inline bool spin_possible(int64_t electrons, int64_t multiplicity) {
  return electrons >= 0 && (electrons + multiplicity) % 2 != 0 && multiplicity - 1 <= electrons;
}

// The lowest multiplicity of the electrons' parity: 1 for an even number,
// 2 for an odd one.
inline int32_t lowest_multiplicity(int64_t electrons) {
  return electrons % 2 == 0 ? 1 : 2;
}

}  // namespace quindrelax
