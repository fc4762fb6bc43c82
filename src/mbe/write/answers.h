// The monomers of an expansion: the fragments that the answers of a
// quindrelax run define, read from standard input exactly as the run reads
// them, and the checks that make them monomers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/sets/kept_sets.h"
#include "chem/system.h"
#include "tool/refusal.h"
#include "tool/where.h"

namespace quindrelax {

struct MbeInput {
  WholeSystem system;
  std::vector<LabelReading> labels;  // of every atom, from 0
  Monomers monomers;
  int64_t count_line = 0;            // of the answers: the fragment count
  std::vector<int64_t> answer_line;  // of the answers, per fragment: the line that defined it
  int64_t shortcut_line = 0;         // or the line of the shortcut that defined them all
  // The answers' name in messages, and the line of it that each line of
  // the answers read stands for (from 1; empty: the same line), when the
  // answers were made of --system and --fragments.
  std::string answers_name = ANSWERS;
  std::vector<int64_t> answers_lines;
};

// The place of line n of the answers read, as the user wrote them.
std::string answers_place(const MbeInput& input, int64_t n);

inline int64_t answer_line(const MbeInput& input, int32_t k) {
  return input.shortcut_line > 0 ? input.shortcut_line
                                 : input.answer_line[static_cast<std::size_t>(k - 1)];
}

// Reads the path of the whole-system file (asking again for one that is not
// found, as the run does), the file, the fragment count and the definitions,
// and checks every atom number as the fragment file stage does, through the
// run's own loop (run_stages). A run error throws RunStop (textio/errors.h, with
// its hook installed) with `where` set to the file and line it belongs to.
// The final pause of the run is not read: nothing follows the definitions.
// The fragments must be monomers: at least one, each with atoms, no atom
// twice; the first that is not is refused at its answer, and the reading
// of the fragments ends there.
Refused read_answers(MbeInput& input, Where& where);

// The coordinates of every atom of the monomers fit an atom line; the first
// that does not is refused at its line of the whole-system file.
Refused monomer_problem(const MbeInput& input);

// The answers as a step of write: read_answers, a run error refused at the
// answer or the line it stops at, then monomer_problem.
Refused read_monomers(MbeInput& input);

// x, y, z of atom 1, 2, ... side by side.
std::span<const double> coordinates(const MbeInput& input);

}  // namespace quindrelax
