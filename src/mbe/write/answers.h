// The monomers of an expansion: the fragments that the answers of a
// quindrelax run define, read from standard input exactly as the run reads
// them, and the checks that make them monomers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/sets/kept_sets.h"
#include "chem/system.h"
#include "tool/where.h"

namespace quindrelax {

struct MbeInput {
  WholeSystem system;
  std::vector<LabelReading> labels;  // of every atom, from 0
  Monomers monomers;
  int64_t count_line = 0;            // of the answers: the fragment count
  std::vector<int64_t> answer_line;  // of the answers, per fragment: the line that defined it
  int64_t shortcut_line = 0;         // or the line of the shortcut that defined them all
  // Why the fragments cannot be monomers ("<stdin>:5: fragment 3 has no
  // atoms: ..."); the reading of the fragments ended there. Empty: they can.
  std::string problem;
};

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
void read_answers(MbeInput& input, Where& where);

// What a set of fragments must be to be monomers: at least one, each with
// atoms, no atom twice (the reading finds these), and coordinates that an
// atom line can hold. An empty text when they are; otherwise the first
// reason, naming the file and line.
std::string monomer_problem(const MbeInput& input);

// x, y, z of atom 1, 2, ... side by side.
std::span<const double> coordinates(const MbeInput& input);

}  // namespace quindrelax
