// The covalent bonds the monomers cut, found by quindrelax-plan's bond
// search (its radii, --radius, --element and --tolerance), and the hydrogen
// caps that --caps hydrogen puts on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chem/atom_rules.h"
#include "mbe/write/answers.h"
#include "tool/refusal.h"

namespace quindrelax {

// A bond from atom x of monomer `from` to atom y of monomer `to` (0: an atom
// of no monomer), as the cap on x sees it.
struct CutBond {
  int32_t x = 0, y = 0;  // atom numbers, from 1
  int32_t from = 0, to = 0;
  double distance = 0;  // angstrom
  // The cap's place when x is real and y is not: x + g (y - x), y's image
  // nearest to x in a periodic cell, in the file's units.
  std::array<double, 3> cap{};
};

struct CutBonds {
  std::vector<CutBond> bonds;  // each cut bond once from each side that is in a monomer
  std::vector<std::vector<std::size_t>> of_monomer;  // per monomer (from 0): its bonds, as x
  std::size_t cut = 0;                               // bonds cut (each once)
};

// The bonds of the whole system that join two monomers or a monomer and an
// atom of none; or why the bonds cannot be searched.
Refused find_cut_bonds(MbeInput& input, double tolerance, const AtomRules& rules, CutBonds& cut);

// "atom 4 (C) of fragment 1 and atom 5 (C) of fragment 2, 1.534 angstrom
// apart" for the first bonds, one line each, and "and N more".
std::vector<std::string> cut_bond_lines(const MbeInput& input, const CutBonds& cut);

// The caps of a job whose real monomers are `real` (ascending): the bonds of
// those monomers to atoms that are not real in it.
template <class Each>
void for_each_cap(const CutBonds& cut, std::span<const int32_t> real, Each each) {
  for (int32_t m : real) {
    for (std::size_t b : cut.of_monomer[static_cast<std::size_t>(m - 1)]) {
      const CutBond& bond = cut.bonds[b];
      bool inside = false;
      for (int32_t r : real) inside = inside || r == bond.to;
      if (!inside) each(bond);
    }
  }
}

}  // namespace quindrelax
