// The answers of write from its command line: --fragments FILE (the
// answers, or with --system the lists of atoms, one per line) and --system
// FILE, made into the answers the run's loop reads on standard input.
#pragma once

#include "mbe/write/answers.h"
#include "mbe/write/write_options.h"
#include "tool/refusal.h"

namespace quindrelax {

// Nothing to do without --system and --fragments. Otherwise the answers
// are read from --fragments (or, with --system alone, from standard input),
// made whole (the path of --system and the count before the lists) and
// given to the console input in place of standard input; input learns their
// name and the line each answer stands for.
Refused answers_from_files(const WriteOptions& options, MbeInput& input);

}  // namespace quindrelax
