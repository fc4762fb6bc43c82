// What suggest does with the residues of a PDB file: the fragments by
// residue or chain, the --charges file of quindrelax-mbe.
#pragma once

#include <string>
#include <vector>

#include "chem/system.h"
#include "plan/suggest.h"

namespace quindrelax {

// The fragments the options ask for: the molecules, or the residues or
// chains of a PDB file (the notes say what was cut and joined). False with
// a stop in r when the file has no residues.
bool protein_fragments(SuggestResult& r, const WholeSystem& system, const std::vector<Bond>& bonds,
                       const SuggestOptions& options, std::vector<std::vector<int32_t>>& fragments,
                       std::vector<Bond>& cuts);

// The text of the --charges file for the fragments: one line "K CHARGE"
// per fragment with a comment naming its residues; a fragment with a
// residue of no known charge is a comment, and its residues are named in
// the notes. Empty with a stop in r when the file has no residues.
std::string charges_file_text(SuggestResult& r, const WholeSystem& system);

}  // namespace quindrelax
