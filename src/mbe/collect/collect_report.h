// What collect prints: the table of the orders, or one JSON document with
// the orders, the jobs collected and the jobs that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/collect/sums.h"

namespace quindrelax {

// CODATA 2018: the hartree in kJ/mol and in kcal/mol.
inline constexpr double KJ_PER_MOL_PER_HARTREE = 2625.4996394799;
inline constexpr double KCAL_PER_MOL_PER_HARTREE = 627.5094740631;

struct CollectedJob {
  int32_t job = 0;
  double energy = 0;
  std::string source;  // the log, or FILE:LINE of an energies file
};

struct FailedJob {
  int32_t job = 0;
  std::string why;
  std::string reason;  // why without the job's own names
};

// An order that --partial left out: the jobs of sets of its size not
// collected yet.
struct LeftOut {
  int32_t order = 0;
  std::vector<int32_t> jobs;
};

// The table: a comment line naming what was summed, a header row, and one
// row per order: the total, the increment and the interaction energy in
// hartree with 10 decimals, the interaction energy in kJ/mol and kcal/mol
// with 6, columns aligned on the right.
std::string format_table(const std::vector<OrderEnergy>& orders, const std::string& what);

// The gradient of each order that has one: a comment line naming the
// order, a header row "atom label gx gy gz" and one row per atom of the
// monomers, in the system file's order: its number there (the order's
// atoms; from 1 when it has none), its label (labels, in the rows' order)
// and dE(n)/dx, dy, dz in hartree/bohr with 10 decimals. Atoms of the
// system file (of system_atoms) in no monomer have no row, and a comment
// line before the first order names them.
std::string format_gradients(const std::vector<OrderEnergy>& orders,
                             const std::vector<std::string>& labels, int32_t system_atoms = 0);

// The ranges of the atoms of a system of system_atoms atoms that have no
// row in the orders' derivatives ("4,10-12"), or empty.
std::string atoms_of_no_monomer(const std::vector<OrderEnergy>& orders, int32_t system_atoms);

// What a document sums: the folder, the expansion and the energy read (the
// kind, or none when the energies came from a file, which is named).
struct Summed {
  std::string folder;
  std::string bsse;
  int32_t order = 0;
  std::string energy;            // "scf", "mp2", an archive key; empty with a file
  std::string energies_file;     // --energies, or empty
  int64_t from_checkpoints = 0;  // energies read from formatted checkpoints
  int32_t system_atoms = 0;      // with derivatives: the system file's atoms
};

// {"folder": ..., "bsse": ..., "order": n, "energy": ..., "orders": [...],
// "jobs": [...], "failures": [...]}, numbers with 17 significant digits
// (they read back as the same doubles), "from_checkpoints": n after the
// energy when n of them came from formatted checkpoints; each order with
// --gradient its "gradient": [[gx, gy, gz], ...] (the system file's atom order) and
// with --hessian its "hessian" (3N rows of 3N), the rows' atoms before them
// as "atoms": [n, ...] (the system file's numbers, ascending), and
// "atoms_in_no_monomer": "4,10-12" after the energy when atoms of the
// system file have no row; with an error (the sums refused),
// "error": its text after the failures and no orders; with orders left
// out (--partial), "left_out": [{"order": n, "count": ..., "jobs": "45-67"}].
std::string format_json(const Summed& summed, const std::vector<OrderEnergy>& orders,
                        const std::vector<CollectedJob>& jobs,
                        const std::vector<FailedJob>& failures, const std::string& error = "",
                        const std::vector<LeftOut>& left_out = {});

// value with decimals digits after the point, correctly rounded.
std::string fixed_text(double value, int decimals);

}  // namespace quindrelax
