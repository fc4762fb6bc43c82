// monomers.tsv, the record of a job folder of which atoms of the
// whole-system file each monomer holds: the job files list a monomer's atoms
// without their numbers, so collect needs it to carry a gradient back to
// the system's own atoms. Written by `write` before jobs.tsv; read by
// `collect --gradient` and `--hessian`. A first comment line, the system's
// atom count, a header row and one row per monomer, separated by tabs:
//
//   # quindrelax-mbe monomers
//   system_atoms	9
//   monomer	atoms
//   1	4-6
//   2	1-3
//   3	7-9
//
// Each monomer's atoms are in the order its job files list them, runs of
// consecutive ascending numbers as ranges ("1,7-12,19").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mbe/sets/kept_sets.h"

namespace quindrelax {

inline constexpr std::string_view MONOMERS_NAME = "monomers.tsv";
inline constexpr std::string_view MONOMERS_TITLE = "# quindrelax-mbe monomers";

// The atoms of the system file that the monomers hold.
struct MonomerRecord {
  int32_t system_atoms = 0;                 // the atoms of the system file
  std::vector<std::vector<int32_t>> atoms;  // per monomer (monomer k at k - 1), from 1
};

// The bytes of monomers.tsv for monomers of a system of system_atoms atoms.
std::string monomers_text(const Monomers& monomers, int32_t system_atoms);

// Reads the text of monomers.tsv (named file in messages): empty, or what
// is wrong with its place ("mbe/monomers.tsv:4: ...").
std::string parse_monomers(std::string_view text, const std::string& file, MonomerRecord& out);

}  // namespace quindrelax
