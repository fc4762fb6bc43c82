// Problems found in a plan: a kind, where it is, one sentence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/problem_kinds.h"
#include "tool/text.h"  // c_quoted, c_name, file_place: how its messages name texts

namespace quindrelax {

struct Problem {
  ProblemKind kind{};    // a row of the table (problem_kinds.h)
  std::string file;      // the file the line belongs to; empty when none
  int64_t line = 0;      // line of that file, from 1; 0 when none
  int32_t fragment = 0;  // fragment number, 0 when none
  std::string atoms;     // atom numbers as ranges; empty when none
  std::string message;   // one sentence
  int error = 0;         // run_error: the error number
  std::string report;    // run_error: the report line the program writes
  // broken_molecule: the fragment on the other side of the bonds cut, and
  // the bonds, each from the atom of `fragment` to the atom of the other.
  int32_t other_fragment = 0;
  std::vector<std::pair<int32_t, int32_t>> bonds;
  // The problem ends the tool before it has answers (suggest on a file too
  // dense to search): fatal in the JSON, whatever its effect on the run.
  bool ends_tool = false;
};

using Problems = std::vector<Problem>;

// What the problem does to the run and to the status, from the table: a
// fatal problem makes the run fail (a run error, the missing final line, a
// missing template); after an unusable one the run succeeds, but no fragment
// file it writes holds a usable geometry; an unreadable one (too_dense)
// leaves the plan unchecked against the molecules. Each ends the tool with
// status 2.
inline ProblemEffect effect_of(const Problem& p) {
  return kind_effect(p.kind);
}

inline bool is_fatal(const Problem& p) {
  return effect_of(p) == ProblemEffect::fatal;
}

inline Problem make_problem(ProblemKind kind, std::string file, int64_t line, std::string message) {
  Problem p;
  p.kind = kind;
  p.file = std::move(file);
  p.line = line;
  p.message = std::move(message);
  return p;
}

// "FILE:LINE: KIND (fragment F, atoms A): SENTENCE", the parts that are set;
// the place as file_place writes it.
std::string problem_line(const Problem& p);

// Appends the problem as one JSON object: its kind, the places that are set
// (the atoms as ranges and as an array of numbers), the error and report of
// a run error, the other fragment and the bonds of a broken molecule,
// whether it is fatal, its sentence.
void append_problem_json(std::string& out, const Problem& p);

}  // namespace quindrelax
