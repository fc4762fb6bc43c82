// What the folder of the run holds beside the files the run writes.
#pragma once

#include "plan/check_result.h"

namespace quindrelax {

// Fragment files numbered above the run's count, which the run leaves as
// they are (stale_fragment_files).
void folder_problems(CheckResult& r);

}  // namespace quindrelax
