// The sets of a manifest with cutoffs held against the geometry: the
// monomers' atoms as their own job files give them, the cutoffs of the
// first line, the sets write would keep from them (with every subset). A
// manifest whose rows lack a set within the cutoffs, or hold one beyond
// them, or whose first line was edited to other cutoffs, is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mbe/folder/manifest.h"

namespace quindrelax {

// Empty when the sets of m are those its cutoffs keep from the atoms of the
// monomers' job files in dir, or "PATH:LINE: what is wrong". Without
// cutoffs (cutoff=none, checked by counting), with hydrogen caps (whose
// atoms are in the monomers' files but not in their distances), or where
// a monomer's job file cannot be read for its atoms, nothing is checked
// here (the reading of that job's log names it).
std::string manifest_geometry_problem(const Manifest& m, const std::string& dir,
                                      std::string_view path);

// The atoms of a job file's first step (its lines after the charge line,
// up to a blank one): x y z the last three words of each, in angstrom (a
// route with Units=Bohr converted), appended to xyz, and the first word of
// each to labels when given. False when the file cannot be read or a line
// is not an atom line.
bool read_job_atoms(const std::string& path, std::vector<double>& xyz,
                    std::vector<std::string>* labels = nullptr);

}  // namespace quindrelax
