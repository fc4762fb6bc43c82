// The system's atoms as a job folder holds them, and where each atom line
// of a job goes among them. A job file lists the atoms of each monomer of
// its basis, ascending, each monomer's atoms as its own job gives them
// (real or ghost), then its hydrogen caps; the atoms summed over are the
// monomers' atoms in that order: monomer 1's, then monomer 2's, and so on,
// each with its number in the system file from the folder's monomers.tsv.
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
  std::vector<int32_t> number;      // per atom, its number in the system file, from 1
  int32_t atoms = 0;
  int32_t system_atoms = 0;  // the atoms of the system file, those of no monomer too
};

// The atoms of the monomers of m from the rows of each monomer alone (its
// atoms less its caps) and their job files in dir, numbered by the folder's
// monomers.tsv; empty, or what is wrong ("job 3 (monomer 2 alone) ...").
// missing_record is set when the folder has no monomers.tsv (written before
// write kept one).
std::string read_system_atoms(const Manifest& m, const std::string& dir, SystemAtoms& out,
                              bool& missing_record);

// The order of the system file's atoms: the indices of system's atoms by
// ascending number.
std::vector<int32_t> system_order(const SystemAtoms& system);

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
