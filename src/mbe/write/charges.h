// Charges and multiplicities: of each monomer from the --charges file (or
// the defaults), and of each job from its real monomers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chem/spin.h"
#include "mbe/write/composition.h"
#include "tool/refusal.h"

namespace quindrelax {

// The largest charge or multiplicity a line of the file may give, so that
// the sums of a job stay far inside 32 bits.
inline constexpr int32_t LARGEST_CHARGE_VALUE = 999999;

// One line of the file: SELECTOR CHARGE [MULTIPLICITY].
struct ChargeRule {
  int64_t line = 0;      // of the file, from 1
  std::string selector;  // as written
  enum Kind { number, range, formula } kind = number;
  int32_t first = 0, last = 0;                        // number and range: the fragments
  std::vector<std::pair<int32_t, int64_t>> elements;  // formula: (Z, atoms), ascending Z
  int32_t charge = 0;
  int32_t multiplicity = 0;  // 0: not given, taken from the electrons
};

// Reads the lines of a charges file: blank lines and "#" comments are
// skipped, lines end at LF (a CR before it dropped). False with error set to
// "PATH:LINE: what is wrong, and what to write" for the first bad line.
bool read_charge_rules(std::string_view text, std::string_view path, std::vector<ChargeRule>& rules,
                       std::string& error);

// The charges file of --charges read whole and its lines read as above: a
// refusal for a file that cannot be read (what to give instead) or for its
// first bad line (the reader's sentence, which names the line).
Refused read_charges_file(const std::string& path, std::vector<ChargeRule>& rules);

struct MonomerSpin {
  int32_t charge = 0;
  int32_t multiplicity = 1;
  int64_t electrons = 0;
  bool listed = false;  // a line of the charges file set it
};

// The charge and multiplicity of every monomer: rules in order, later lines
// winning; a monomer no line names has charge 0. A multiplicity not given is
// 1 for an even number of electrons and 2 for an odd one. False with error
// set for a rule that selects no monomer (or a fragment that does not
// exist).
bool monomer_spins(const std::vector<MonomerFacts>& facts, const std::vector<ChargeRule>& rules,
                   std::string_view path, std::vector<MonomerSpin>& spins, std::string& error);

// What the whole-system file says of the system the monomers come from.
struct SystemCharge {
  std::string where;    // "FILE:LINE: " of its charge line, as file_place writes it
  bool stated = false;  // the charge line gives a charge and multiplicity
  int32_t charge = 0;   // those of the charge line
  int32_t multiplicity = 1;
  int64_t protons = 0;  // the atomic numbers of all its atoms summed
  bool whole = false;   // every atom of an element is in a monomer
};

// Why the charges are not those the chemist meant, one sentence each, with
// what to write instead; empty when they are:
// - the whole system's electrons cannot have its multiplicity;
// - the monomers' charges do not add up to the whole system's (only when
//   the file states one and the monomers hold all of its atoms): the
//   difference, the monomers that could carry it (those no line names, odd
//   ones first) and the --charges line that would give it;
// - a monomer with an odd number of electrons that no line names: its
//   charge or that it is a radical, as lines of the charges file (one per
//   formula when every monomer of that formula is such a one).
std::vector<std::string> charge_problems(const std::vector<MonomerFacts>& facts,
                                         const std::vector<MonomerSpin>& spins,
                                         const SystemCharge& system);

// A job's charge, multiplicity (the high-spin sum 1 + sum of (m_i - 1)) and
// electrons from its real monomers (from 1).
struct JobSpin {
  int64_t charge = 0;
  int64_t multiplicity = 1;
  int64_t electrons = 0;
};
JobSpin job_spin(const std::vector<MonomerSpin>& spins, std::span<const int32_t> real);

// Gaussian accepts it (spin_possible).
inline bool possible(const JobSpin& s) {
  return spin_possible(s.electrons, s.multiplicity);
}

}  // namespace quindrelax
