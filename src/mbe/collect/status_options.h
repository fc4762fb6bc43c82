// The options of quindrelax-mbe status: GNU long options, usage errors with
// status 64.
#pragma once

#include <string>

#include "mbe/folder/manifest.h"

namespace quindrelax {

struct StatusOptions {
  std::string dir = std::string(DEFAULT_JOB_FOLDER);
  bool json = false;
  bool all_failures = false;
};

// Parses the options (argv[0] is the command word); returns -1 to go on,
// or the exit status (after --help, --version or a usage error).
int parse_status_options(int argc, char** argv, StatusOptions& options);

}  // namespace quindrelax
