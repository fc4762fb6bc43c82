// check: the whole run replayed from the answers on standard input, without
// writing anything, and the problems of the plan it holds.
#pragma once

#include <string>

#include "chem/atom_rules.h"
#include "plan/check_result.h"

namespace quindrelax {

// Replays the run in the current folder with the answers of the console
// input, as `quindrelax < answers` would make it there; atoms are read and
// bonded by the rules given.
// With `view`, the PDB file of the fragments (plan/fragments_pdb.h) when
// the replay defined them all; empty otherwise.
CheckResult check_run(double tolerance, const AtomRules& rules, std::string* view = nullptr);

}  // namespace quindrelax
