// The state of one job of a folder, judged from its Gaussian output beside
// its input: done (every step ended normally, the log is this job's, and it
// holds the energy asked), failed (and why), not started, or running.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mbe/folder/folder_names.h"
#include "mbe/folder/manifest.h"

namespace quindrelax {

enum class JobState { done, failed, not_started, running };

struct JobOutcome {
  JobState state = JobState::not_started;
  std::string source;  // the log as shown in messages ("mbe/job_0007.log")
  std::string why;     // what is wrong, for every state but done
  std::string reason;  // the same without the job's own names, to group jobs by
  double energy = 0;   // of a job done, when an energy kind was asked
  // The formatted checkpoint the energy was read from ("mbe/job_0007.fchk"),
  // or empty when it is the log's.
  std::string checkpoint;
  // Of a job whose log ended and whose input was read for its steps: the
  // first route of the input that moves the atoms (route_moving_atoms), or
  // empty. The judging above leaves it to the caller, who sums energies.
  std::string moving_route;
};

// Whether a job has a formatted checkpoint to read its energy from
// (job_NNNN.fchk beside its log, as the folder's listing holds it), and
// whether the kind asked is that of the route's method, which the
// checkpoint's "Total Energy" holds when no entry of its own does.
struct CheckpointAsk {
  bool present = false;
  bool highest = false;
  // The folder's jobs.sbatch makes formatted checkpoints: a job whose file
  // names a checkpoint (%chk) is done only with its .fchk there too.
  bool required = false;
};

// The formatted checkpoint of a job beside its log.
inline constexpr std::string_view CHECKPOINT_SUFFIX = ".fchk";

// The words "scf", "mp2", "ccsd(t)", or an entry of the summary archive.
inline constexpr std::string_view DEFAULT_ENERGY_KIND = "scf";

// A job file is a template with a job's atoms: larger than this, it is
// not read (for its steps, its route).
inline constexpr std::size_t LARGEST_JOB_FILE = 256 * 1024 * 1024;

// The name of row's job file without its .gjf ("job_0007"), which its log
// and checkpoint share.
std::string job_stem(const ManifestRow& row);

// "dir/name", or name alone when dir is empty.
std::string path_in(const std::string& dir, std::string_view name);

// Reads the output of the job of row in dir (job_NNNN.log or .out, the stem
// of its .gjf; both present is a failure) and judges it. A log that ends
// without a termination line is running (or was killed), one whose steps are
// fewer than those of the job's .gjf too (more are no fault: a compound
// route such as "opt freq" makes more). An error termination, an earlier
// step without a termination, a log that echoes another charge or
// multiplicity than the row's or an atom count outside the row's real atoms
// to its atom lines, or (when energy_kind is not empty) a last step without
// that energy, failed. A job not done whose claim a task of the Slurm array
// script holds (job_claim.h) is running, whatever its log held before.
// With a checkpoint present and an energy asked, the energy of a job done
// is the checkpoint's entry of that kind (formatted_checkpoint.h) when it
// holds one, after it is held against the log: a checkpoint that cannot be
// read, that names another charge, multiplicity or atom count than the
// row's, or whose energy does not round to the log's printed value at the
// log's last digit, is a failure (a checkpoint of another job). A
// checkpoint with no entry of the kind leaves the log's value. With
// checkpoint.required, a job whose file names a checkpoint and that has no
// .fchk failed, whatever its log holds.
JobOutcome read_job_outcome(const std::string& dir, const ManifestRow& row,
                            std::string_view energy_kind, const CheckpointAsk& checkpoint = {});

// The same, the names of dir known from its listing (list_folder(dir)):
// the outputs and the claim of the job found there, not looked for.
JobOutcome read_job_outcome(const std::string& dir, const FolderNames& names,
                            const ManifestRow& row, std::string_view energy_kind,
                            const CheckpointAsk& checkpoint = {});

}  // namespace quindrelax
