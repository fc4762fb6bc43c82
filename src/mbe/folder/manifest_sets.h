// The rows of a manifest held against the count and digest of its first
// line, and its sets against what an expansion is: each set once,
// no set larger than the order, the jobs of each basis that vmfc needs,
// every subset of a kept set kept, and, without cutoffs, every combination
// of the monomers up to the order. collect and status refuse a manifest that
// fails these before they read a log, so that a total is never made of an
// expansion with a set missing.
#pragma once

#include <string>
#include <string_view>

#include "mbe/folder/manifest.h"

namespace quindrelax {

// Empty when the rows of m are those its first line counts and digests and
// its sets make an expansion of its kind and order, or "PATH:LINE: what is
// wrong" (LINE the row of a job that shows it). A manifest of an earlier
// version, without rows= and digest=, is read with a note in *note (an
// edit of it cannot be told).
std::string manifest_sets_problem(const Manifest& m, std::string_view path,
                                  std::string* note = nullptr);

}  // namespace quindrelax
