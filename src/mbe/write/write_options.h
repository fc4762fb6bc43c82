// The options of quindrelax-mbe write.
#pragma once

#include <string>

#include "mbe/folder/manifest.h"
#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"

namespace quindrelax {

// The largest sets, when not given.
inline constexpr int DEFAULT_ORDER = 2;

struct WriteOptions {
  int order = DEFAULT_ORDER;
  Cutoffs cutoffs;
  std::string cutoff_text = "none";  // for the manifest
  Bsse bsse = Bsse::nocp;
  std::string charges;  // empty: none
  std::string output = std::string(DEFAULT_JOB_FOLDER);
};

// Parses the options (argv[0] is the command word); returns -1 to go on,
// or the exit status (after --help, --version or a usage error).
int parse_write_options(int argc, char** argv, WriteOptions& options);

}  // namespace quindrelax
