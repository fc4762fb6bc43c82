// What the folder of the run holds beside the files the run writes.
#pragma once

#include "plan/check_result.h"
#include "textio/fields.h"

namespace quindrelax {

// The lock of the folder, as the run takes it before it makes or empties its
// first fragment file (whose name the line buffer holds): taken and released
// at once, without waiting, nothing made. A folder that another run holds
// (folder_held), or that no way can lock (folder_unlockable), is told, and
// then the run's error 30 naming that file raised as the run raises it.
void foresee_folder_lock(Field& line, Problems& out);

// Fragment files numbered above the run's count, which the run leaves as
// they are (stale_fragment_files).
void folder_problems(CheckResult& r);

}  // namespace quindrelax
