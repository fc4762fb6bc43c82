// The Slurm array script of a folder of jobs (jobs.sbatch): how the jobs are
// shared out among the tasks of the array, and the text of the script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

inline constexpr std::string_view SLURM_SCRIPT_NAME = "jobs.sbatch";
// The largest task number an array may have under Slurm's default
// MaxArraySize (1001): the default share keeps the array within it.
inline constexpr int64_t SLURM_DEFAULT_MAX_TASKS = 1000;
// The program that runs one job when --program is not given.
inline constexpr std::string_view DEFAULT_JOB_PROGRAM = "g16";
// The program that makes a job's formatted checkpoint (--formchk).
inline constexpr std::string_view DEFAULT_FORMCHK_PROGRAM = "formchk";

// How the jobs are shared out: task t (from 1) runs jobs (t-1)*per_task+1
// to t*per_task, the last task what remains.
struct ArrayShape {
  int64_t jobs = 0;
  int64_t per_task = 1;  // K
  int64_t tasks = 0;     // TASKS
};

// The shape for `jobs` jobs (at least 1). per_task 0 chooses the smallest K
// that keeps TASKS at most SLURM_DEFAULT_MAX_TASKS.
ArrayShape array_shape(int64_t jobs, int64_t per_task);

// What the script asks of Slurm and how it runs a job. The script names no
// folder: it runs in the one sbatch was run in. Every text here has been
// checked by the caller: program words, setup lines and the scratch folder
// hold no control character (and every $ of the scratch folder begins a
// variable); partition, time, mem and account only characters that sbatch
// reads as they are (slurm_values.h).
struct SlurmScript {
  std::vector<std::string> program;  // the command that runs one job, as words
  // The command that makes job_NNNN.fchk of the checkpoint a job's file
  // names (%chk), as words; empty: none is made (--no-formchk).
  std::vector<std::string> formchk;
  ArrayShape shape;
  int width = 4;            // digits of the job numbers in the file names
  int64_t max_running = 0;  // M; 0 for no limit
  int64_t cpus = 0;         // 0: not asked
  std::string mem;          // empty: not asked
  std::string partition;
  std::string time;
  std::string account;
  int64_t time_limit_seconds = 0;  // of --time; 0: not given, or no limit
  std::vector<std::string> setup;  // lines run before the jobs, in order
  std::string scratch;             // the root of GAUSS_SCRDIR; empty: $TMPDIR
  std::string version;             // of quindrelax-mbe, for the first comment
};

// `text` as one word of the script that stands for exactly those bytes: in
// double quotes, with a backslash before each " \ $ and `. (Control
// characters are refused before; in a script, '!' means nothing.)
std::string bash_quoted(std::string_view text);

// `text` as a word for a command line shown to the user: as it is when it
// holds only letters, digits and _ . / + - , : @ % =, in single quotes
// otherwise (each single quote written as '\'').
std::string shell_word(std::string_view text);

// The #SBATCH value of --array: "1-TASKS" or "1-TASKS%M".
std::string array_range(const ArrayShape& shape, int64_t max_running);

// A variable of a --scratch folder, $NAME or ${NAME}, read when the task
// runs: its name and the characters it takes.
struct ScratchVariable {
  std::string_view name;
  std::size_t length = 0;
};

// The variable that begins at text[at], if one does.
std::optional<ScratchVariable> scratch_variable(std::string_view text, std::size_t at);

// A --scratch folder the script can hold: not empty, no control character,
// every $ the beginning of a variable.
bool scratch_ok(std::string_view text);

// The bytes of jobs.sbatch (lines end in LF).
std::string format_slurm_script(const SlurmScript& script);

// Whether the text of a jobs.sbatch makes formatted checkpoints: its line
// "formchk=(...)" names a command. Then a job whose file names a checkpoint
// is done only with its job_NNNN.fchk beside its log.
bool script_makes_checkpoints(std::string_view script);

}  // namespace quindrelax
