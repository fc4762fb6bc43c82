// Hydrogen caps of cut bonds (link atoms): a bond from atom X to atom Y cut
// by a fragment becomes a hydrogen on the line from X to Y, at the X-H bond
// length of X's element, so that its place is X + g (Y - X) with g fixed by
// the geometry, and a gradient on it can be carried back to X and Y.
#pragma once

#include <array>

namespace quindrelax {

// The X-H bond length in angstrom for element Z (1 to 118): C 1.09, N 1.01,
// O 0.96, S 1.35, P 1.42 (the usual lengths of those bonds in organic
// molecules), and for any other element the sum of its covalent radius and
// hydrogen's.
double cap_bond_length(int Z);

// g = d(X-H) / d(X-Y) for X of element Z and the distance d(X-Y) in
// angstrom.
inline double cap_fraction(int Z, double distance) {
  return cap_bond_length(Z) / distance;
}

// The cap's place X + g (Y - X), in the coordinates' own units.
inline std::array<double, 3> cap_position(const double* x, const double* y, double g) {
  return {x[0] + g * (y[0] - x[0]), x[1] + g * (y[1] - x[1]), x[2] + g * (y[2] - x[2])};
}

}  // namespace quindrelax
