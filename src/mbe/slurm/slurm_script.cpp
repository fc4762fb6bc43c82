// The Slurm array script of a folder of jobs: the share of each task and the
// text of jobs.sbatch, a plain bash script with #SBATCH lines.
#include "mbe/slurm/slurm_script.h"

#include <optional>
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
# The script names no folder: it runs the jobs of the folder sbatch was run
# in ($SLURM_SUBMIT_DIR), once it has found there jobs.tsv and its jobs, so
# the folder may be copied or moved before it is submitted.
#
# Each task of the array runs its share of the jobs of jobs.tsv, one after
# another: task t runs jobs (t-1)*K+1 to t*K, the last task what remains.
# A job is skipped when its log, job_NNNN.log (or job_NNNN.out where only
# that exists), already ends with "Normal termination of Gaussian" for every
# step of its input, so the script can be submitted again after a failure
# and then runs only what is not done; a job with both is not run, and fails.
# A job whose file names a checkpoint (%chk) is done only when its formatted
# checkpoint, job_NNNN.fchk, is there too: after the program, FORMCHK makes it
# of that checkpoint (written beside and moved into place whole); a job whose
# log ends normally without it gets it made from its checkpoint, or is run
# again where the checkpoint is gone. A job run again loses its old .fchk
# first. With --no-formchk (FORMCHK empty) none is made or asked for.
# A job is claimed before it runs (the folder job_NNNN.claim) and the claim
# is held while it runs, so that a job another task or another submission
# runs already is skipped, not run a second time at once.
# Any other job runs as PROGRAM job_NNNN.gjf in the folder of jobs.tsv, with
# GAUSS_SCRDIR set to a scratch folder of its own (under $TMPDIR, or the
# folder of jobs.tsv when TMPDIR is not set, unless --scratch named one),
# removed when the job ends.
# The jobs run with the environment sbatch was given and what the setup
# lines below (--setup) add to it, run in order before the first job.
# A task whose jobs did not all end normally ends with status 1, so that
# squeue, scontrol and sacct show it; its output names each job and what
# became of it.
)text";

// From the share of the task to the setup lines: where the task runs, what
// it may run, and how a job is claimed.
constexpr std::string_view SCRIPT_BODY = R"bash(
set -u -o pipefail

# The share of this task.
task=${SLURM_ARRAY_TASK_ID:?not set: submit this script with sbatch}
first=$(( (task - 1) * jobs_per_task + 1 ))
last=$(( task * jobs_per_task ))
if (( last > jobs )); then
  last=$jobs
fi
task_started=$(date +%s)

# The folder of jobs is the one sbatch was run in: it must hold jobs.tsv
# with the jobs this script was written for.
folder=${SLURM_SUBMIT_DIR:?not set: submit this script with sbatch, from the folder of jobs.tsv}
shown=$folder
if [[ $shown == *[[:cntrl:]]* ]]; then
  printf -v shown '%q' "$folder"
fi
if ! cd -- "$folder"; then
  echo "jobs.sbatch: cannot enter $shown, the folder sbatch was run in" >&2
  exit 1
fi
if [[ ! -f jobs.tsv ]]; then
  echo "jobs.sbatch: no jobs.tsv in $shown, the folder sbatch was run in:" \
    "submit the script from the folder of jobs.tsv (cd FOLDER && sbatch jobs.sbatch)" >&2
  exit 1
fi
rows=$(awk -F '\t' 'NR > 2 && $1 ~ /^[0-9]+$/ { n++ } END { print n + 0 }' jobs.tsv)
if [[ $rows != "$jobs" ]]; then
  echo "jobs.sbatch: $shown/jobs.tsv lists $rows jobs, but this script was written for" \
    "$jobs: write it again (quindrelax-mbe slurm --force) in this folder" >&2
  exit 1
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

# chk_of NAME: the checkpoint NAME.gjf names, the value of its last %Chk=
# line (the key in any case, blanks around the "="; ".chk" added to a name
# without an extension, as Gaussian adds it), or nothing.
chk_of() {
  awk '
    { sub(/\r$/, "") }
    tolower($0) ~ /^[ \t]*%chk[ \t]*=/ {
      value = $0
      sub(/^[^=]*=[ \t]*/, "", value)
      sub(/[ \t]+$/, "", value)
      if (value !~ /\.[^\/]*$/) value = value ".chk"
      chk = value
    }
    END { print chk }
  ' "$1.gjf"
}

# needs_fchk NAME: true when formatted checkpoints are made and NAME.gjf
# names a checkpoint.
needs_fchk() {
  (( ${#formchk[@]} > 0 )) && [[ -n $(chk_of "$1") ]]
}

# job_done NAME: its log ends normally and, where it needs one, its
# formatted checkpoint NAME.fchk is there.
job_done() {
  log_ends_normally "$1" && { ! needs_fchk "$1" || [[ -f $1.fchk ]]; }
}

# make_fchk NAME: FORMCHK of the checkpoint of NAME into NAME.fchk, written
# as NAME.new.fchk and moved into place whole, so that a formchk killed
# half way leaves no formatted checkpoint to be taken for a whole one.
make_fchk() {
  local chk status
  chk=$(chk_of "$1")
  rm -f -- "$1.new.fchk"
  "${formchk[@]}" "$chk" "$1.new.fchk"
  status=$?
  if (( status != 0 )) || [[ ! -s $1.new.fchk ]]; then
    rm -f -- "$1.new.fchk"
    echo "$1: failed: ${formchk[0]} $chk ended with status $status and made no $1.fchk" >&2
    return 1
  fi
  mv -f -- "$1.new.fchk" "$1.fchk"
}

# both_outputs NAME: true when NAME.log and NAME.out both exist; status
# then tells the user to keep the one of this job, and the job is not run
# over them.
both_outputs() {
  [[ -e $1.log || -L $1.log ]] && [[ -e $1.out || -L $1.out ]]
}

# Claims. The claim of job NAME is the folder NAME.claim; in it holder.N,
# the N-th claim taken of it, holds a note: the Slurm job and task, the host,
# the process, since when and until when (the task's time limit) it holds,
# and whether the holder keeps an flock on the note while the job runs. A
# holder is made whole beside and renamed into place: a rename onto a
# holder that exists fails, so of two tasks that claim a job at once, one
# gets it. Where the file system gives locks, the task locks the note and
# the program inherits the lock, so the claim holds exactly as long as a
# process of the job lives; elsewhere (QUINDRELAX_MBE_CLAIMS=mkdir forces
# it) a claim is taken over when Slurm no longer runs its job, or after its
# time limit.
claim_locks=${QUINDRELAX_MBE_CLAIMS:-flock}
claim_holder=
claim_fd=
claimed_by=
host=$(hostname 2>/dev/null || echo unknown)
host=${host//[^A-Za-z0-9._-]/_}

# read_note NOTE: the fields of a holder's note, as note_FIELD.
read_note() {
  local key value
  note_job='' note_task='' note_host='' note_since=0 note_until=0 note_lock=''
  [[ -f $1 ]] || return 1
  while IFS='=' read -r key value; do
    case $key in
      slurm_job) note_job=$value ;;
      array_task) note_task=$value ;;
      host) note_host=$value ;;
      since) note_since=$value ;;
      until) note_until=$value ;;
      lock) note_lock=$value ;;
    esac
  done <"$1" 2>/dev/null
  [[ $note_since =~ ^[0-9]+$ ]] || note_since=0
  [[ $note_until =~ ^[0-9]+$ ]] || note_until=0
}

# holder_gone NOTE: true when the task that wrote NOTE runs its job no more.
holder_gone() {
  local fd state status
  read_note "$1" || return 0
  if [[ $note_lock == flock ]] && { exec {fd}<"$1"; } 2>/dev/null; then
    flock -n -s -E 75 "$fd" 2>/dev/null
    status=$?
    exec {fd}<&-
    case $status in
      0) return 0 ;;
      75) return 1 ;;
    esac
  fi
  # An earlier run of this very task (Slurm requeued it) holds no more.
  if [[ -n $note_job && $note_job == "${SLURM_JOB_ID:-}" ]]; then
    return 0
  fi
  if (( note_until > 0 && $(date +%s) > note_until )); then
    return 0
  fi
  if [[ -z $note_job ]]; then
    return 1
  fi
  if state=$(squeue -h -j "$note_job" -o %T 2>&1); then
    case $state in
      '' | COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | PREEMPTED | \
        BOOT_FAIL | DEADLINE) return 0 ;;
    esac
  elif [[ $state == *'Invalid job id'* ]]; then
    return 0
  fi
  # Running, or Slurm cannot say: held.
  return 1
}

# holder_text NOTE: who holds the claim, for the task's output.
holder_text() {
  local since
  read_note "$1" || { echo "claimed by another task"; return; }
  since=$(date -d "@$note_since" '+%Y-%m-%d %H:%M:%S' 2>/dev/null || echo "$note_since")
  echo "claimed by Slurm job $note_job (task $note_task) on $note_host since $since"
}

# claim_job NAME: 0 when this task now holds the claim of job NAME; 1 when
# another does (claimed_by says which); 2 when no claim can be made. A task
# that releases the job's claim takes its folder away, and may do so between
# two steps of this one (and a third task make it anew just after): a claim
# that could not be made is tried again a few times before the job fails.
claim_job() {
  local attempt result
  for (( attempt = 1; attempt <= 10; attempt++ )); do
    claim_job_once "$1"
    result=$?
    if (( result != 2 )); then
      return "$result"
    fi
  done
  return 2
}

claim_job_once() {
  local claim=$1.claim top=0 k holder new judged=
  claimed_by=
  mkdir -p -- "$claim" 2>/dev/null
  if [[ -L $claim || ! -d $claim ]]; then
    return 2
  fi
  for holder in "$claim"/holder.*; do
    k=${holder##*.}
    if [[ $k =~ ^[0-9]{1,9}$ ]] && (( 10#$k > top )); then
      top=$(( 10#$k ))
    fi
  done
  if (( top > 0 )) && [[ -f $claim/holder.$top/note ]]; then
    judged=$(cat -- "$claim/holder.$top/note" 2>/dev/null)
    if [[ -n $judged ]] && ! holder_gone "$claim/holder.$top/note"; then
      claimed_by=$(holder_text "$claim/holder.$top/note")
      return 1
    fi
  fi
  new=$claim/new.$host.$$
  rm -rf -- "$new"
  mkdir -- "$new" 2>/dev/null || return 2
  local lock=none
  if [[ $claim_locks == flock ]] && { exec {claim_fd}<>"$new/note"; } 2>/dev/null; then
    if flock -n -x "$claim_fd" 2>/dev/null; then
      lock=flock
    else
      exec {claim_fd}>&-
      claim_fd=
    fi
  fi
  local until=0 note
  if (( time_limit > 0 )); then
    until=$(( task_started + time_limit + 300 ))
  fi
  printf -v note '%s\n' "slurm_job=${SLURM_JOB_ID:-}" "array_task=${SLURM_ARRAY_JOB_ID:-}_$task" \
    "host=$host" "pid=$$" "since=$(date +%s)" "until=$until" "lock=$lock"
  # Written through the locked descriptor: where flock is emulated by
  # POSIX locks (NFS), closing any other descriptor of the note in this
  # shell would release the lock.
  local unwritten=0
  if [[ -n $claim_fd ]]; then
    printf '%s' "$note" >&"$claim_fd" || unwritten=1
  else
    printf '%s' "$note" >"$new/note" || unwritten=1
  fi
  if (( unwritten )); then
    release_claim
    rm -rf -- "$new"
    return 2
  fi
  if ! mv -T -- "$new" "$claim/holder.$(( top + 1 ))" 2>/dev/null; then
    release_claim
    rm -rf -- "$new"
    claimed_by=$(holder_text "$claim/holder.$(( top + 1 ))/note")
    return 1
  fi
  claim_holder=$claim/holder.$(( top + 1 ))
  # Any other holder with a note, but the one judged gone, is a claim taken
  # while this one was made: leave the job to it.
  for holder in "$claim"/holder.*; do
    if [[ $holder == "$claim_holder" || ! -f $holder/note ]]; then
      continue
    fi
    if [[ $holder == "$claim/holder.$top" && -n $judged &&
          $(cat -- "$holder/note" 2>/dev/null) == "$judged" ]]; then
      continue
    fi
    claimed_by=$(holder_text "$holder/note")
    release_claim
    return 1
  done
  for holder in "$claim"/holder.*; do
    if [[ $holder != "$claim_holder" && -d $holder ]]; then
      rm -rf -- "$holder"
    fi
  done
  return 0
}

# release_claim: gives up the claim this task holds, if any.
release_claim() {
  if [[ -n $claim_holder ]]; then
    rm -f -- "$claim_holder/note"
    rmdir -- "$claim_holder" "${claim_holder%/*}" 2>/dev/null
    claim_holder=
  fi
  if [[ -n $claim_fd ]]; then
    exec {claim_fd}>&-
    claim_fd=
  fi
}

# The scratch folder of the job that runs, removed, and its claim released,
# however the task ends (scancel and the time limit send TERM first).
scratch=
remove_scratch() {
  if [[ -n $scratch ]]; then
    rm -rf -- "$scratch"
    scratch=
  fi
}
trap 'remove_scratch; release_claim' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The setup lines, each as it was given, in this shell (what they set holds
# for every job), with set -u off as in an interactive shell; the first that
# fails ends the task before any job.
for line in ${setup[@]+"${setup[@]}"}; do
  echo "setup: $line"
  set +u
  eval "$line"
  status=$?
  set -u
  if (( status != 0 )); then
    echo "setup: failed with status $status: $line" >&2
    exit 1
  fi
done
)bash";

// The jobs of the task, after the line that sets scratch_root.
constexpr std::string_view SCRIPT_JOBS = R"bash(if [[ $scratch_root != /* ]]; then
  scratch_root=$folder/$scratch_root
fi

failed=0
for (( job = first; job <= last; job++ )); do
  printf -v name 'job_%0*d' "$width" "$job"
  if both_outputs "$name"; then
    echo "$name: failed: both $name.log and $name.out exist: keep the one of this job" >&2
    failed=1
    continue
  fi
  if job_done "$name"; then
    echo "$name: skipped: its log ends normally"
    continue
  fi
  claim_job "$name"
  case $? in
    1)
      echo "$name: skipped: $claimed_by"
      continue
      ;;
    2)
      echo "$name: failed: it cannot be claimed: $name.claim cannot be made in $shown" >&2
      failed=1
      continue
      ;;
  esac
  # Done meanwhile by the task that held it before.
  if job_done "$name"; then
    release_claim
    echo "$name: skipped: its log ends normally"
    continue
  fi
  # Run, but its formatted checkpoint not made: made now of its checkpoint,
  # where that is still there; the job is run again where it is not.
  if log_ends_normally "$name" && [[ -f $(chk_of "$name") ]]; then
    if make_fchk "$name"; then
      echo "$name: done: $name.fchk made of its checkpoint"
    else
      failed=1
    fi
    release_claim
    continue
  fi
  # A formatted checkpoint of an earlier run is not this run's.
  rm -f -- "$name.fchk"
  if ! scratch=$(mktemp -d "$scratch_root/quindrelax-mbe.$name.XXXXXX"); then
    echo "$name: failed: no scratch folder could be made in $scratch_root" >&2
    scratch=
    release_claim
    failed=1
    continue
  fi
  echo "$name: started $(date '+%Y-%m-%d %H:%M:%S') on $host"
  GAUSS_SCRDIR=$scratch "${program[@]}" "$name.gjf"
  status=$?
  remove_scratch
  release_claim
  if (( status == 0 )) && log_ends_normally "$name"; then
    if needs_fchk "$name" && ! make_fchk "$name"; then
      failed=1
    else
      echo "$name: done $(date '+%Y-%m-%d %H:%M:%S')"
    fi
  else
    echo "$name: failed: exit status $status, its log does not end normally" >&2
    failed=1
  fi
done
exit "$failed"
)bash";

// The bash word of --scratch: literal text double-quoted, each $NAME or
// ${NAME} the variable, read when the task runs (one not set, or empty,
// ends the task before any job).
std::string scratch_word(std::string_view text) {
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<ScratchVariable> variable = scratch_variable(text, i);
    if (variable) {
      word += "\"${" + std::string(variable->name) + ":?not set, and --scratch names it}\"";
      i += variable->length;
      continue;
    }
    const std::size_t next = text.find('$', i + 1);
    const std::size_t end = next == std::string_view::npos ? text.size() : next;
    word += bash_quoted(text.substr(i, end - i));
    i = end;
  }
  return word;
}

}  // namespace

std::optional<ScratchVariable> scratch_variable(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '$') return std::nullopt;
  const bool braced = at + 1 < text.size() && text[at + 1] == '{';
  const std::size_t begin = at + (braced ? 2 : 1);
  std::size_t end = begin;
  auto name_char = [](char c, bool first) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
  };
  while (end < text.size() && name_char(text[end], end == begin)) ++end;
  if (end == begin) return std::nullopt;
  if (braced) {
    if (end >= text.size() || text[end] != '}') return std::nullopt;
    return ScratchVariable{text.substr(begin, end - begin), end + 1 - at};
  }
  return ScratchVariable{text.substr(begin, end - begin), end - at};
}

bool scratch_ok(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (text[i] == '$') {
      const std::optional<ScratchVariable> variable = scratch_variable(text, i);
      if (!variable) return false;
      i += variable->length - 1;
    }
  }
  return true;
}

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
  text += "program=(";
  for (std::size_t i = 0; i < script.program.size(); ++i) {
    if (i > 0) text += ' ';
    text += bash_quoted(script.program[i]);
  }
  text += ")   # runs one job: PROGRAM job_NNNN.gjf\n";
  text += "formchk=(";
  for (std::size_t i = 0; i < script.formchk.size(); ++i) {
    if (i > 0) text += ' ';
    text += bash_quoted(script.formchk[i]);
  }
  text += ")   # FORMCHK CHK job_NNNN.fchk after a job that names a checkpoint; () none\n";
  text += "jobs=" + std::to_string(shape.jobs) + "   # rows of jobs.tsv\n";
  text += "jobs_per_task=" + std::to_string(shape.per_task) + "   # K\n";
  text += "width=" + std::to_string(script.width) + "   # digits of NNNN\n";
  text += "time_limit=" + std::to_string(script.time_limit_seconds) +
          "   # seconds a task may run (--time); 0: not given\n";
  text += "setup=(";
  for (const std::string& line : script.setup) text += "\n  " + bash_quoted(line);
  text += script.setup.empty() ? ")   # lines run before the jobs (--setup)\n" : "\n)\n";
  text += SCRIPT_BODY;
  text += "\n# The folder under which each job gets a scratch folder of its own.\n";
  if (script.scratch.empty()) {
    text += "scratch_root=${TMPDIR:-$folder}\n";
  } else {
    text += "scratch_root=" + scratch_word(script.scratch) + "   # --scratch\n";
  }
  text += SCRIPT_JOBS;
  return text;
}

bool script_makes_checkpoints(std::string_view script) {
  constexpr std::string_view LINE = "\nformchk=(";
  const std::size_t at = script.find(LINE);
  return at != std::string_view::npos && at + LINE.size() < script.size() &&
         script[at + LINE.size()] != ')';
}

}  // namespace quindrelax
