// An expansion planned and written: the facts and spins of the monomers,
// the kept sets and the jobs, every job checked before anything is written;
// then the job files and jobs.tsv.
#pragma once

#include <string>
#include <vector>

#include "mbe/write/answers.h"
#include "mbe/write/charges.h"
#include "mbe/write/composition.h"
#include "mbe/write/cut_bonds.h"
#include "mbe/write/job_files.h"
#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"
#include "mbe/write/output_folder.h"
#include "mbe/write/write_options.h"
#include "tool/plural.h"
#include "tool/refusal.h"

namespace quindrelax {

// More jobs than this is no expansion anyone runs: a cutoff was forgotten.
inline constexpr int64_t LARGEST_JOB_COUNT = 10'000'000;

struct Expansion {
  std::vector<MonomerFacts> facts;
  std::vector<MonomerSpin> spins;
  CutBonds cut;  // the covalent bonds the monomers cut
  KeptSets kept;
  std::vector<Job> jobs;
};

// The monomers' facts and spins (the notes on odd monomers go to standard
// error), the kept sets and the jobs, each job checked: none, or a refusal
// (with the file and line or the option, and what to change).
Refused plan_expansion(const WriteOptions& options, MbeInput& input,
                       const std::vector<ChargeRule>& rules, Expansion& expansion);

// Writes every job file and jobs.tsv into the folder, made before, each job
// from the one reading of its level's template (plans: one per level, in the
// order of options.levels, then the supersystem's; one without levels):
// none, or a refusal for a file that
// cannot be written (or a run error of the library). A signal caught
// (interruptions.h) stops the writing before the next file. The refusal
// says nothing of the folder, which the caller takes away.
Refused write_jobs(const WriteOptions& options, const MbeInput& input, const Expansion& expansion,
                   std::span<const TemplatePlan> plans, OutputFolder& folder);
// The same of one template (no levels).
inline Refused write_jobs(const WriteOptions& options, const MbeInput& input,
                          const Expansion& expansion, const TemplatePlan& plan,
                          OutputFolder& folder) {
  return write_jobs(options, input, expansion, std::span<const TemplatePlan>(&plan, 1), folder);
}

// "3 monomers, 3 dimers and 1 trimer".
std::string sets_text(const KeptSets& kept);

}  // namespace quindrelax
