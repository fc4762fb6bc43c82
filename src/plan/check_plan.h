// The analysis half of check: what the fragments of a replayed run hold.
#pragma once

#include <vector>

#include "chem/bonds.h"
#include "plan/check_result.h"
#include "chem/system.h"

namespace quindrelax {

// Overlaps, repeated atoms, fragments without atoms, atoms outside 1 to the
// atom count, atoms in no fragment, bonds between two fragments.
void plan_problems(CheckResult& r, const WholeSystem& system, const std::vector<Bond>& bonds);

// The formula of every fragment (formula_of, formula.h).
void set_formulas(CheckResult& r, const WholeSystem& system);

}  // namespace quindrelax
