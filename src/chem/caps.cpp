// The X-H lengths of hydrogen caps.
#include "chem/caps.h"

#include "chem/elements.h"

namespace quindrelax {

namespace {

struct CapLength {
  int Z;
  double length;
};

constexpr CapLength CAP_LENGTHS[] = {{6, 1.09}, {7, 1.01}, {8, 0.96}, {15, 1.42}, {16, 1.35}};
constexpr int HYDROGEN = 1;

}  // namespace

double cap_bond_length(int Z) {
  for (const CapLength& c : CAP_LENGTHS)
    if (c.Z == Z) return c.length;
  return covalent_radius(Z) + covalent_radius(HYDROGEN);
}

}  // namespace quindrelax
