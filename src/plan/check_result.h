// The outcome of a check: the fragments a replayed run defines and the
// problems found in the plan, filled by the replay and by the analysis and
// read by the reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/problems.h"
#include "tool/where.h"

namespace quindrelax {

struct CheckedFragment {
  int32_t number = 0;
  std::vector<int32_t> atoms;  // as the run writes them, repeats included
  int64_t answer_line = 0;     // the answer that defined it
  std::string formula;         // Hill order; see set_formulas (check_plan.h)
};

struct CheckResult {
  std::string system;  // the path as typed, without its blanks
  bool system_read = false;
  int32_t atom_count = 0;
  int32_t NFRAG = 0;
  bool count_read = false;  // NFRAG holds the count the run read
  bool definitions_complete = false;
  // The fragments the run writes; when a definition stops the run, those
  // defined before it.
  std::vector<CheckedFragment> fragments;
  Problems problems;
};

}  // namespace quindrelax
