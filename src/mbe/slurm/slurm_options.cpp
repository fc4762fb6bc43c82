// The options of quindrelax-mbe slurm: GNU long options, usage errors with
// status 64.
#include "mbe/slurm/slurm_options.h"

#include <getopt.h>

#include <optional>
#include <string_view>
#include <vector>

#include "mbe/slurm/slurm_values.h"
#include "tool/cli.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

const char* const usage_text =
    "Usage: quindrelax-mbe slurm [OPTION]... [DIR]\n"
    "Write DIR/jobs.sbatch (DIR: mbe by default), a Slurm job array that runs the\n"
    "jobs of DIR/jobs.tsv, and print the command that submits it. Each task runs K\n"
    "jobs one after another; a job whose log already ends normally is skipped, so\n"
    "the script may be submitted again after a failure.\n"
    "\n"
    "      --program=CMD        run each job as CMD job_NNNN.gjf (default g16); CMD\n"
    "                           is split into words at blanks, each taken literally;\n"
    "                           a relative path (./run_g16) is from this folder\n"
    "      --max-running=M      at most M tasks at once (default: no limit)\n"
    "      --jobs-per-task=K    jobs per task (default: the fewest that keep the\n"
    "                           array within 1000 tasks)\n"
    "      --partition=P        #SBATCH --partition\n"
    "      --time=T             #SBATCH --time, e.g. 2:00:00 or 1-12:00:00 (of a\n"
    "                           task, which runs K jobs)\n"
    "      --cpus=N             #SBATCH --cpus-per-task\n"
    "      --mem=SIZE           #SBATCH --mem, e.g. 8G\n"
    "      --account=A          #SBATCH --account\n"
    "      --setup=LINE         a line of bash run before the jobs of each task\n"
    "                           (module load ..., source ...); repeatable, in order\n"
    "      --scratch=DIR        make each job's GAUSS_SCRDIR under DIR (default\n"
    "                           $TMPDIR, else DIR of the jobs); $NAME and ${NAME}\n"
    "                           are read on the node, e.g. '/dev/shm' or '$TMPDIR'\n"
    "      --formchk=CMD        after each job whose file names a checkpoint (%chk),\n"
    "                           make job_NNNN.fchk with CMD CHK job_NNNN.fchk\n"
    "                           (default formchk); a job is done only with both\n"
    "      --no-formchk         make no formatted checkpoints\n"
    "      --force              replace an existing DIR/jobs.sbatch\n"
    "      --help               display this help and exit\n"
    "      --version            output version information and exit\n"
    "\n"
    "The script holds no folder: it runs the jobs of the folder sbatch is run in.\n"
    "A warning names each job file whose %nprocshared differs from --cpus, and\n"
    "each whose %mem is missing or above 90% of --mem. Exit status: 0 written; 2 nothing written "
    "(a reason on standard\n"
    "error); 64 a usage error.\n";

int slurm_usage(std::string_view message) {
  return usage_error("slurm", message);
}

// A refused --setup or --scratch between single quotes, as the user wrote
// it; one that holds a control character with that character written as a
// C escape, so that the message cannot move the terminal's cursor or end
// its line early.
std::string refused_line(std::string_view value) {
  if (!has_control_character(value)) return "'" + std::string(value) + "'";
  const std::string escaped = c_quoted(value, std::string_view::npos);
  return "'" + escaped.substr(1, escaped.size() - 2) + "'";
}

bool parse_count(const char* text, int64_t& value) {
  const std::optional<int64_t> given = whole_integer<int64_t>(text);
  if (given) value = *given;
  return given && value >= 1;
}

}  // namespace

int parse_slurm_options(int argc, char** argv, SlurmOptions& request) {
  enum {
    OPTION_PROGRAM = 1000,
    OPTION_MAX_RUNNING,
    OPTION_JOBS_PER_TASK,
    OPTION_PARTITION,
    OPTION_TIME,
    OPTION_CPUS,
    OPTION_MEM,
    OPTION_ACCOUNT,
    OPTION_SETUP,
    OPTION_SCRATCH,
    OPTION_FORMCHK,
    OPTION_NO_FORMCHK,
    OPTION_FORCE,
    OPTION_HELP,
    OPTION_VERSION
  };
  static const option options[] = {
      {"program", required_argument, nullptr, OPTION_PROGRAM},
      {"max-running", required_argument, nullptr, OPTION_MAX_RUNNING},
      {"jobs-per-task", required_argument, nullptr, OPTION_JOBS_PER_TASK},
      {"partition", required_argument, nullptr, OPTION_PARTITION},
      {"time", required_argument, nullptr, OPTION_TIME},
      {"cpus", required_argument, nullptr, OPTION_CPUS},
      {"mem", required_argument, nullptr, OPTION_MEM},
      {"account", required_argument, nullptr, OPTION_ACCOUNT},
      {"setup", required_argument, nullptr, OPTION_SETUP},
      {"scratch", required_argument, nullptr, OPTION_SCRATCH},
      {"formchk", required_argument, nullptr, OPTION_FORMCHK},
      {"no-formchk", no_argument, nullptr, OPTION_NO_FORMCHK},
      {"force", no_argument, nullptr, OPTION_FORCE},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  SlurmScript& script = request.script;
  script.program = {std::string(DEFAULT_JOB_PROGRAM)};
  script.formchk = {std::string(DEFAULT_FORMCHK_PROGRAM)};
  bool no_formchk = false, formchk_given = false;
  name_program(argv, MBE_PROGRAM);
  optind = 0;  // a fresh scan, whatever parsed arguments before
  for (;;) {
    const int c = getopt_long(argc, argv, "+", options, nullptr);
    if (c == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case OPTION_PROGRAM:
        script.program.clear();
        // CMD split into words at blanks and tabs.
        for (const std::string_view word : words(value)) script.program.emplace_back(word);
        if (script.program.empty() || has_control_character(value)) {
          return slurm_usage("invalid --program " + single_quoted(value) +
                             ": a command, its words separated by blanks");
        }
        break;
      case OPTION_MAX_RUNNING:
        if (!parse_count(optarg, script.max_running)) {
          return slurm_usage("invalid --max-running " + single_quoted(value) +
                             ": a number of tasks, 1 or more");
        }
        break;
      case OPTION_JOBS_PER_TASK:
        if (!parse_count(optarg, request.jobs_per_task)) {
          return slurm_usage("invalid --jobs-per-task " + single_quoted(value) +
                             ": a number of jobs, 1 or more");
        }
        break;
      case OPTION_PARTITION:
        if (!slurm_name_ok(value, true)) {
          return slurm_usage("invalid --partition " + single_quoted(value) +
                             ": names of letters, digits, '_', '-' and '.', separated by commas");
        }
        script.partition = value;
        break;
      case OPTION_TIME:
        if (!slurm_time_ok(value)) {
          return slurm_usage("invalid --time " + single_quoted(value) +
                             ": MM, HH:MM:SS, D-HH, D-HH:MM:SS (or another form of sbatch)");
        }
        script.time = value;
        script.time_limit_seconds = *slurm_time_seconds(value);
        break;
      case OPTION_CPUS:
        if (!parse_count(optarg, script.cpus)) {
          return slurm_usage("invalid --cpus " + single_quoted(value) +
                             ": a number of processors, 1 or more");
        }
        break;
      case OPTION_MEM:
        if (!slurm_mem_bytes(value)) {
          return slurm_usage("invalid --mem " + single_quoted(value) +
                             ": a number and an optional unit K, M, G or T (e.g. 8G)");
        }
        script.mem = value;
        break;
      case OPTION_ACCOUNT:
        if (!slurm_name_ok(value, false)) {
          return slurm_usage("invalid --account " + single_quoted(value) +
                             ": a name of letters, digits, '_', '-' and '.'");
        }
        script.account = value;
        break;
      case OPTION_SETUP:
        if (value.find_first_not_of(" \t") == std::string::npos || has_control_character(value)) {
          return slurm_usage("invalid --setup " + refused_line(value) +
                             ": one line of bash, not blank, without control characters");
        }
        script.setup.push_back(value);
        break;
      case OPTION_SCRATCH:
        if (!scratch_ok(value)) {
          return slurm_usage("invalid --scratch " + refused_line(value) +
                             ": a folder, without control characters, each $ the beginning "
                             "of a variable ($NAME or ${NAME})");
        }
        script.scratch = value;
        break;
      case OPTION_FORMCHK:
        script.formchk.clear();
        for (const std::string_view word : words(value)) script.formchk.emplace_back(word);
        if (script.formchk.empty() || has_control_character(value)) {
          return slurm_usage("invalid --formchk " + single_quoted(value) +
                             ": a command, its words separated by blanks");
        }
        formchk_given = true;
        break;
      case OPTION_NO_FORMCHK:
        no_formchk = true;
        break;
      case OPTION_FORCE:
        request.force = true;
        break;
      case OPTION_HELP:
        write_out(stdout, usage_text);
        return finish(0);
      case OPTION_VERSION:
        return print_version();
      default:  // getopt_long has said what was wrong
        return slurm_usage("");
    }
  }
  if (no_formchk && formchk_given)
    return slurm_usage("--formchk and --no-formchk: give one of them");
  if (no_formchk) script.formchk.clear();
  if (argc - optind > 1) return slurm_usage("one folder at most: slurm [OPTION]... [DIR]");
  if (optind < argc) request.folder = argv[optind];
  if (request.folder.empty() || has_control_character(request.folder)) {
    return slurm_usage("invalid folder name: it may not be empty or hold control characters");
  }
  return -1;
}

}  // namespace quindrelax
