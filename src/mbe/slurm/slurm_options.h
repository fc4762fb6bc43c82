// The options of quindrelax-mbe slurm: GNU long options, usage errors with
// status 64.
#pragma once

#include <cstdint>
#include <string>

#include "mbe/folder/manifest.h"
#include "mbe/slurm/slurm_script.h"

namespace quindrelax {

struct SlurmOptions {
  SlurmScript script;
  bool force = false;
  std::string folder = std::string(DEFAULT_JOB_FOLDER);  // as given
  int64_t jobs_per_task = 0;
};

// Parses the options into request (argv[0] is the command word); returns -1
// to go on, or the status to end with (a usage error, or 0 after --help or
// --version).
int parse_slurm_options(int argc, char** argv, SlurmOptions& request);

}  // namespace quindrelax
