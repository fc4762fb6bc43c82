// The options of quindrelax-mbe collect: GNU long options, usage errors with
// status 64.
#pragma once

#include <string>

#include "mbe/collect/collect_derivatives.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest.h"

namespace quindrelax {

struct CollectOptions {
  std::string kind = std::string(DEFAULT_ENERGY_KIND);
  bool kind_given = false;  // --energy given; otherwise the kind comes from the route
  std::string method;       // the route's method when the kind came from it
  std::string energies;     // the file of --energies, or empty
  std::string bsse;         // --bsse: the expansion summed; empty: jobs.tsv's first
  bool json = false;
  bool partial = false;       // the orders whose jobs are all collected, while others run
  bool all_failures = false;  // every failed job, not one line per reason
  std::string dir = std::string(DEFAULT_JOB_FOLDER);
  std::string plot;              // the SVG picture of the orders, or empty
  DerivativesAsked derivatives;  // --gradient, --hessian, --gradients, --hessians
};

// Parses the options (argv[0] is the command word); returns -1 to go on,
// or the exit status (after --help, --version or a usage error).
int parse_collect_options(int argc, char** argv, CollectOptions& options);

}  // namespace quindrelax
