// suggest --by residue and --by chain: the fragments of a protein from the
// residues of a PDB file, its peptide bonds the cuts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chem/bonds.h"
#include "chem/system.h"

namespace quindrelax {

enum class SplitBy { molecule, residue, chain };

struct ResidueSplit {
  // The atoms of each fragment, ascending, in the order of its first atom.
  std::vector<std::vector<int32_t>> fragments;
  // Of each fragment, its residues ("CYS 5 A", "CYS 55 A"), in file order.
  std::vector<std::vector<std::string>> residues;
  // The bonds between fragments: peptide bonds (C of one residue to N of
  // another), and disulfides with cut_disulfides.
  std::vector<Bond> cuts;
  int64_t disulfides = 0;  // S-S bonds between residues, cut or joined
};

// One fragment per residue (by its chain, number, insertion code and name)
// or per chain; residues bonded otherwise than by a peptide bond are one
// fragment (a disulfide joins its two cysteines unless cut_disulfides).
ResidueSplit split_residues(const WholeSystem& system, const std::vector<Bond>& bonds, SplitBy by,
                            bool cut_disulfides);

}  // namespace quindrelax
