// The job folder as collect and status read it: jobs.tsv read whole and its
// sets held against what an expansion is, before any log is read.
#pragma once

#include <string>

#include "mbe/folder/folder_names.h"
#include "mbe/folder/manifest.h"
#include "tool/refusal.h"

namespace quindrelax {

// Reads DIR/jobs.tsv and checks its rows and sets (manifest_sets.h): a
// refusal, in the readers' sentence that names the file and line, for a
// manifest that cannot be read or is no whole expansion. A note on a
// manifest of an earlier version is told on standard error.
Refused read_job_folder(const std::string& dir, Manifest& manifest);

// Whether dir's jobs.sbatch, when its listing (names) holds one, makes
// formatted checkpoints (script_makes_checkpoints): then a job whose file
// names a checkpoint is done only with its .fchk.
bool folder_makes_checkpoints(const std::string& dir, const FolderNames& names);

}  // namespace quindrelax
