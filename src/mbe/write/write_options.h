// The options of quindrelax-mbe write.
#pragma once

#include <string>
#include <vector>

#include "generate/template_copy.h"

#include "chem/atom_rules.h"
#include "chem/bonds.h"
#include "mbe/folder/manifest.h"
#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"
#include "mbe/sets/levels.h"

namespace quindrelax {

// The largest sets, when not given.
inline constexpr int DEFAULT_ORDER = 2;
// More jobs than this are refused unless --max-jobs allows them: a forgotten
// cutoff makes hundreds of thousands of files.
inline constexpr int64_t DEFAULT_MAX_JOBS = 100'000;

// What a cut covalent bond becomes: refused, a hydrogen cap, or cut.
enum class CutBondRule { refused, hydrogen_caps, allowed };
// The multiplicity of a set: the high-spin sum of its monomers', or the
// lowest its electrons allow.
enum class SetSpin { high, low };

// A level of --level: its orders and the template of its method.
struct LevelTemplate {
  LevelOrders orders;
  std::string file;
};

struct WriteOptions {
  int order = DEFAULT_ORDER;
  Cutoffs cutoffs;
  std::string cutoff_text = "none";    // for the manifest
  std::vector<Bsse> bsse{Bsse::nocp};  // the expansions, the first collect's default
  std::string charges;                 // empty: none
  CutBondRule cut_bonds = CutBondRule::refused;
  SetSpin spin = SetSpin::high;
  int64_t max_jobs = DEFAULT_MAX_JOBS;
  // The bond search, as quindrelax-plan's.
  double tolerance = DEFAULT_TOLERANCE;
  AtomRules rules;
  std::string output = std::string(DEFAULT_JOB_FOLDER);
  // Where the system, the fragments and the template come from: empty
  // system and fragments are the answers on standard input.
  std::string system;
  std::string fragments;
  std::string template_file = TEMPLATE_NAME;
  // --level, ascending by their orders, contiguous from 1 to order; empty
  // for one method (the template). One --level for every order is the
  // template alone. --supersystem: the template of the whole system's
  // method, or empty; with it and no --level, the template is the one level.
  std::vector<LevelTemplate> levels;
  std::string supersystem;
};

// The name a level's template goes by in jobs.tsv: its file name without
// the folders before it.
std::string level_name(const std::string& file);

// Parses the options (argv[0] is the command word); returns -1 to go on,
// or the exit status (after --help, --version or a usage error).
int parse_write_options(int argc, char** argv, WriteOptions& options);

}  // namespace quindrelax
