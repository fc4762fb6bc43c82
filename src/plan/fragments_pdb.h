// A picture of a split: the system as a PDB file with each fragment its own
// residue, so that VMD, PyMOL or Avogadro colour it by fragment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chem/bonds.h"
#include "chem/system.h"

namespace quindrelax {

// The most atoms the five columns of a PDB serial number hold.
inline constexpr int32_t LAST_PDB_ATOM = 99999;

// The system as PDB records: each atom an ATOM record named by its element,
// its residue FRG numbered by its fragment (0 for an atom in none, the
// first fragment for one in several), the chain letters A to Z cycling by
// fragment, the B-factor its fragment's number; a CONECT record from each
// atom of a bond between fragments (`cuts`, atoms from 0); the cell of the
// translation vectors as CRYST1. Empty with `why` set when the file cannot
// hold the system (more atoms than LAST_PDB_ATOM, a coordinate beyond the
// eight columns).
std::string fragments_pdb(const WholeSystem& system,
                          const std::vector<std::vector<int32_t>>& fragments,
                          const std::vector<Bond>& cuts, std::string& why);

// The bonds between two fragments (an atom in none counts as a fragment of
// its own).
std::vector<Bond> bonds_between(const std::vector<std::vector<int32_t>>& fragments,
                                int32_t atom_count, const std::vector<Bond>& bonds);

}  // namespace quindrelax
