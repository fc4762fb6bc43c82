// The Slurm array script of a folder of jobs: the share of each task and the
// text of jobs.sbatch, a plain bash script with #SBATCH lines.
#include "mbe/slurm/slurm_script.h"

#include <string>

namespace quindrelax {

ArrayShape array_shape(int64_t jobs, int64_t per_task) {
  ArrayShape shape;
  shape.jobs = jobs;
  shape.per_task =
      per_task > 0 ? per_task : (jobs + SLURM_DEFAULT_MAX_TASKS - 1) / SLURM_DEFAULT_MAX_TASKS;
  if (shape.per_task < 1) shape.per_task = 1;
  shape.tasks = (jobs + shape.per_task - 1) / shape.per_task;
  return shape;
}

std::string bash_quoted(std::string_view text) {
  std::string word = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') word += '\\';
    word += c;
  }
  word += '"';
  return word;
}

std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("_./+-,:@%=").find(c) != std::string_view::npos);
  }
  if (plain) return std::string(text);
  // Single quotes, which an interactive shell reads without any expansion
  // (double quotes would still expand '!' there).
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::string array_range(const ArrayShape& shape, int64_t max_running) {
  std::string range = "1-" + std::to_string(shape.tasks);
  if (max_running > 0) range += "%" + std::to_string(max_running);
  return range;
}

namespace {

// What the script says of itself, before the #SBATCH lines. Written once
// here rather than in the lines that follow, so that the script reads from
// top to bottom as what it does.
constexpr std::string_view SCRIPT_HEADER =
    R"text(#
# Submit it from the folder of jobs.tsv, so that the output of each task,
# slurm-ARRAYJOB_TASK.out, lands beside the jobs:
#     sbatch jobs.sbatch
#
# Each task of the array runs its share of the jobs of jobs.tsv, one after
# another: task t runs jobs (t-1)*K+1 to t*K, the last task what remains.
# A job is skipped when its log, job_NNNN.log (or job_NNNN.out where only
# that exists), already ends with "Normal termination of Gaussian" for every
# step of its input, so the script can be submitted again after a failure
# and then runs only what is not done; a job with both is not run, and fails.
# Any other job runs as PROGRAM job_NNNN.gjf in the folder of jobs.tsv, with
# GAUSS_SCRDIR set to a scratch folder of its own under $TMPDIR (under the
# folder of jobs.tsv when TMPDIR is not set), removed when the job ends.
# The jobs run with the environment sbatch was given (load Gaussian's module
# before submitting, or add the line that loads it below the #SBATCH lines).
# A task whose jobs did not all end normally ends with status 1, so that
# squeue, scontrol and sacct show it; its output names each job and what
# became of it.
)text";

constexpr std::string_view SCRIPT_BODY = R"bash(
set -u -o pipefail

# The share of this task.
task=${SLURM_ARRAY_TASK_ID:?not set: submit this script with sbatch}
first=$(( (task - 1) * jobs_per_task + 1 ))
last=$(( task * jobs_per_task ))
if (( last > jobs )); then
  last=$jobs
fi

# log_ends_normally NAME: true when the output of job NAME (NAME.log, or
# NAME.out where only that exists) ended normally, read as quindrelax-mbe
# status reads it. A step of the log ends at its termination line; the next
# begins at "Proceeding to internal job step", at a banner after a
# termination, or at any line not blank after "Normal termination of
# Gaussian". Every step must end with that line (none with "Error
# termination"), and the steps must be at least those of NAME.gjf (separated
# by --Link1-- lines; a compound route such as "opt freq" makes more).
log_ends_normally() {
  local log=$1.log input=$1.gjf steps
  if [[ ! -e $log && ! -L $log ]]; then
    log=$1.out
  fi
  [[ -f $log ]] || return 1
  steps=$(( $(grep -c -i -E '^[[:space:]]*--link1--[[:space:]]*$' -- "$input") + 1 ))
  awk -v wanted="$steps" '
    { sub(/\r$/, "") }
    {
      blank = $0 ~ /^[ \t]*$/
      next_step = index($0, "Proceeding to internal job step") > 0 ||
                  ($0 ~ /^[ \t]*Entering Gaussian System/ && ended != "") ||
                  (ended == "normal" && !blank)
      if (next_step && lines > 0) {
        if (ended != "normal") bad = 1
        steps++
        ended = ""
        lines = 0
      }
      lines++
      if (ended == "" && $0 ~ /^[ \t]*Normal termination of Gaussian/) ended = "normal"
      else if (ended == "" && $0 ~ /^[ \t]*Error termination/) ended = "error"
    }
    END { exit !(!bad && ended == "normal" && steps + 1 >= wanted) }
  ' "$log"
}

# both_outputs NAME: true when NAME.log and NAME.out both exist; status
# then tells the user to keep the one of this job, and the job is not run
# over them.
both_outputs() {
  [[ -e $1.log || -L $1.log ]] && [[ -e $1.out || -L $1.out ]]
}

# The scratch folder of the job that runs, removed however the task ends
# (scancel and the time limit send TERM first).
scratch=
remove_scratch() {
  if [[ -n $scratch ]]; then
    rm -rf -- "$scratch"
    scratch=
  fi
}
trap remove_scratch EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cd -- "$folder" || exit 1
scratch_root=${TMPDIR:-$folder}

failed=0
for (( job = first; job <= last; job++ )); do
  printf -v name 'job_%0*d' "$width" "$job"
  if both_outputs "$name"; then
    echo "$name: failed: both $name.log and $name.out exist: keep the one of this job" >&2
    failed=1
    continue
  fi
  if log_ends_normally "$name"; then
    echo "$name: skipped: its log ends normally"
    continue
  fi
  if ! scratch=$(mktemp -d "$scratch_root/quindrelax-mbe.$name.XXXXXX"); then
    echo "$name: failed: no scratch folder could be made in $scratch_root" >&2
    scratch=
    failed=1
    continue
  fi
  echo "$name: started $(date '+%Y-%m-%d %H:%M:%S') on $(hostname)"
  GAUSS_SCRDIR=$scratch "${program[@]}" "$name.gjf"
  status=$?
  remove_scratch
  if (( status == 0 )) && log_ends_normally "$name"; then
    echo "$name: done $(date '+%Y-%m-%d %H:%M:%S')"
  else
    echo "$name: failed: exit status $status, its log does not end normally" >&2
    failed=1
  fi
done
exit "$failed"
)bash";

}  // namespace

std::string format_slurm_script(const SlurmScript& script) {
  const ArrayShape& shape = script.shape;
  std::string text = "#!/bin/bash\n";
  text += "# jobs.sbatch: the Slurm job array that runs the " + std::to_string(shape.jobs) +
          " jobs of jobs.tsv,\n# written by quindrelax-mbe " + script.version + ".\n";
  text += SCRIPT_HEADER;
  text += "#\n#SBATCH --job-name=quindrelax-mbe\n";
  text += "#SBATCH --array=" + array_range(shape, script.max_running) + "\n";
  text += "#SBATCH --ntasks=1\n";
  if (script.cpus > 0) text += "#SBATCH --cpus-per-task=" + std::to_string(script.cpus) + "\n";
  if (!script.mem.empty()) text += "#SBATCH --mem=" + script.mem + "\n";
  if (!script.time.empty()) text += "#SBATCH --time=" + script.time + "\n";
  if (!script.partition.empty()) text += "#SBATCH --partition=" + script.partition + "\n";
  if (!script.account.empty()) text += "#SBATCH --account=" + script.account + "\n";

  text += "\n# The run, as quindrelax-mbe slurm was asked for it.\n";
  text += "folder=" + bash_quoted(script.folder) + "   # the folder of jobs.tsv\n";
  text += "program=(";
  for (std::size_t i = 0; i < script.program.size(); ++i) {
    if (i > 0) text += ' ';
    text += bash_quoted(script.program[i]);
  }
  text += ")   # runs one job: PROGRAM job_NNNN.gjf\n";
  text += "jobs=" + std::to_string(shape.jobs) + "   # rows of jobs.tsv\n";
  text += "jobs_per_task=" + std::to_string(shape.per_task) + "   # K\n";
  text += "width=" + std::to_string(script.width) + "   # digits of NNNN\n";
  text += SCRIPT_BODY;
  return text;
}

}  // namespace quindrelax
