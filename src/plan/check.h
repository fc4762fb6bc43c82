// check: the whole run replayed from the answers on standard input, without
// writing anything, and the problems of the plan it holds.
#pragma once

#include "chem/atom_rules.h"
#include "plan/check_result.h"

namespace quindrelax {

// Replays the run in the current folder with the answers of the console
// input, as `quindrelax < answers` would make it there; atoms are read and
// bonded by the rules given.
CheckResult check_run(double tolerance, const AtomRules& rules);

}  // namespace quindrelax
