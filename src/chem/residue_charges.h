// The charges of a protein's residues at pH 7, as protein fragment methods
// give them: the acidic and basic side chains, their named protonation
// states, the termini of each chain, the common ions; the formal charges of
// a PDB file's columns 79-80 where it gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chem/structure.h"

namespace quindrelax {

// The charge at pH 7 of a residue by its name, without its termini: ASP,
// GLU -1; LYS, ARG +1; HIS, HID, HIE 0; HIP +1; ASH, GLH, LYN 0; the other
// standard amino acids, the caps and water 0; the ions NA, K, LI +1; CL, BR
// -1; CA, MG, ZN +2. Nothing for a residue it does not know.
std::optional<int> residue_charge(std::string_view name);

// Whether the residue is a link of a protein chain (an amino acid or a cap),
// whose first and last links are the chain's termini.
bool is_amino_acid(std::string_view name);

// One residue of a PDB file: its atoms (from 1) and its charge.
struct ChargedResidue {
  std::string name;  // "ARG 1 A", as messages show it
  std::vector<int32_t> atoms;
  bool known = false;  // the charge is known
  int charge = 0;
  // The charge is the sum of columns 79-80 of its atoms; n_terminus and
  // c_terminus: the residue is the first or last amino acid of its chain.
  bool formal = false, n_terminus = false, c_terminus = false;
};

// The residues of the atoms (in the order of their first atom) with their
// charges: the formal charges where a residue's atoms give one, else the
// table with +1 for an N terminus and -1 for a C terminus.
std::vector<ChargedResidue> residue_charges(const std::vector<ResidueAtom>& atoms);

}  // namespace quindrelax
