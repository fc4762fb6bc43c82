// check: the whole run replayed from the answers on standard input, without
// writing anything, and the problems of the plan it holds.
#pragma once

#include "plan/check_result.h"

// Replays the run in the current folder with the answers of the console
// input, as `quindrelax < answers` would make it there.
CheckResult check_run(double tolerance);
