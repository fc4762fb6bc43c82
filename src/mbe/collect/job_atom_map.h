// The system's atoms as a job folder holds them, and where each atom line
// of a job goes among them. A job file lists the atoms of each monomer of
// its basis, ascending, each monomer's atoms as its own job gives them
// (real or ghost), then its hydrogen caps; the system's atoms are the
// monomers' atoms in that order: monomer 1's, then monomer 2's, and so on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/collect/derivative_sums.h"
#include "mbe/folder/manifest.h"

namespace quindrelax {

struct SystemAtoms {
  std::vector<int32_t> first;       // per monomer (monomer m at m - 1): its first atom, from 0
  std::vector<int32_t> count;       // per monomer: its atoms, caps not counted
  std::vector<std::string> labels;  // per atom, as the monomer's own job file writes it
  std::vector<double> xyz;          // per atom, angstrom (from the same file)
  int32_t atoms = 0;
};

// The atoms of the monomers of m from the rows of each monomer alone (its
// atoms less its caps) and their job files in dir; empty, or what is wrong
// ("job 3 (monomer 2 alone) ...").
std::string read_system_atoms(const Manifest& m, const std::string& dir, SystemAtoms& out);

// The targets of the atom lines of the job of row: the atoms of its basis
// monomers, then each cap carried to the real atom X it caps and the atom
// Y of the cut bond, g = |P - X| / |Y - X| for the cap at P (found from the
// job file's atoms: X real in the job at X-H length from P, Y the nearest
// atom not real in the job on the ray from X through P). Empty, or why the
// job's lines cannot be mapped (a cap whose bond ends at an atom of no
// monomer, a job file that cannot be read).
std::string job_line_targets(const ManifestRow& row, const std::string& dir,
                             const SystemAtoms& system, std::vector<LineTarget>& out);

}  // namespace quindrelax
