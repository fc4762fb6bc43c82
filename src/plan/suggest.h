// suggest: the answers of a run that makes one fragment per molecule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chem/atom_rules.h"
#include "plan/residue_fragments.h"
#include "tool/problems.h"

namespace quindrelax {

// What the JSON document says of a fragment beside its atoms.
struct FragmentDescription {
  std::string formula;
  int64_t electrons = -1;        // -1 when an atom has no element
  std::vector<int32_t> guessed;  // atoms whose element was guessed from their label
};

// How suggest makes its fragments, and what it writes beside the answers.
struct SuggestOptions {
  SplitBy by = SplitBy::molecule;
  bool cut_disulfides = false;
  std::string charges_out;  // the --charges file of quindrelax-mbe; empty: none
  std::string view;         // the PDB file of the fragments; empty: none
};

struct SuggestResult {
  std::string system;  // the path as given
  bool system_read = false;
  int32_t atom_count = 0;
  bool partitioned = false;  // the molecules were found: fragments and answers hold them
  std::vector<std::vector<int32_t>> fragments;  // the atoms of each, ascending, from 1
  std::vector<FragmentDescription> described;   // of each fragment, when asked for
  std::string answers;                          // the answers, when partitioned
  std::string charges;                          // the --charges-out file, when asked for
  std::string view;                             // the --view PDB file, when asked for
  std::vector<std::string> notes;               // of the reading, of the residues
  Problems problems;                            // of the atoms, the labels, the bonds
  // What makes suggest stop or the run fail, one sentence each, for
  // standard error after the problems.
  std::vector<std::string> stops;
  // 0 answers written and nothing to report, 1 answers written with
  // problems reported, 2 the run would fail or the file cannot be read
  // (answers written only when a partition was found).
  int status = 0;
};

// Reads the whole-system file at `path` as the program does, with the
// user's rules for labels and radii, and finds its molecules; with
// `describe`, the formula, electrons and guessed atoms of each as well.
SuggestResult suggest(std::string_view path, double tolerance, const AtomRules& rules,
                      bool describe, const SuggestOptions& options = {});

// The lines for standard error: each problem, then each stop, led by the
// program's name.
std::string suggest_messages(const SuggestResult& result);

// The result as one JSON document.
std::string suggest_json(const SuggestResult& result);

}  // namespace quindrelax
