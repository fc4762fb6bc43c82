// quindrelax-mbe slurm: writes DIR/jobs.sbatch, the Slurm job array that runs
// the jobs of DIR/jobs.tsv, and prints the command that submits it.
#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tool/cli.h"
#include "mbe/commands.h"
#include "mbe/folder/manifest.h"
#include "mbe/slurm/slurm_resources.h"
#include "mbe/slurm/slurm_script.h"
#include "mbe/slurm/slurm_values.h"
#include "tool/whole_file.h"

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
    "      --force              replace an existing DIR/jobs.sbatch\n"
    "      --help               display this help and exit\n"
    "      --version            output version information and exit\n"
    "\n"
    "A warning names each job file whose %nprocshared or %mem differs from --cpus\n"
    "or --mem. Exit status: 0 written; 2 nothing written (a reason on standard\n"
    "error); 64 a usage error.\n";

struct SlurmRequest {
  SlurmScript script;
  bool force = false;
  std::string folder = std::string(DEFAULT_JOB_FOLDER);  // as given
  int64_t jobs_per_task = 0;
};

int slurm_usage(std::string_view message) {
  return usage_error("slurm", message);
}

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool parse_count(const char* text, int64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && value >= 1;
}

// CMD split into words at blanks and tabs.
std::vector<std::string> program_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    const std::size_t end = text.find_first_of(" \t", i);
    words.emplace_back(text.substr(i, end == std::string_view::npos ? end : end - i));
    i = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

// Parses the options into request; returns -1 to go on, or the status to
// end with (a usage error, or 0 after --help).
int parse_options(int argc, char** argv, SlurmRequest& request) {
  enum {
    OPTION_PROGRAM = 1000,
    OPTION_MAX_RUNNING,
    OPTION_JOBS_PER_TASK,
    OPTION_PARTITION,
    OPTION_TIME,
    OPTION_CPUS,
    OPTION_MEM,
    OPTION_ACCOUNT,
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
      {"force", no_argument, nullptr, OPTION_FORCE},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  SlurmScript& script = request.script;
  script.program = {std::string(DEFAULT_JOB_PROGRAM)};
  name_program(argv, MBE_PROGRAM);
  optind = 0;  // a fresh scan, whatever parsed arguments before
  for (;;) {
    const int c = getopt_long(argc, argv, "+", options, nullptr);
    if (c == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case OPTION_PROGRAM:
        script.program = program_words(value);
        if (script.program.empty() || has_control_character(value)) {
          return slurm_usage("invalid --program '" + value +
                             "': a command, its words separated by blanks");
        }
        break;
      case OPTION_MAX_RUNNING:
        if (!parse_count(optarg, script.max_running)) {
          return slurm_usage("invalid --max-running '" + value + "': a number of tasks, 1 or more");
        }
        break;
      case OPTION_JOBS_PER_TASK:
        if (!parse_count(optarg, request.jobs_per_task)) {
          return slurm_usage("invalid --jobs-per-task '" + value +
                             "': a number of jobs, 1 or more");
        }
        break;
      case OPTION_PARTITION:
        if (!slurm_name_ok(value, true)) {
          return slurm_usage("invalid --partition '" + value +
                             "': names of letters, digits, '_', '-' and '.', separated by commas");
        }
        script.partition = value;
        break;
      case OPTION_TIME:
        if (!slurm_time_ok(value)) {
          return slurm_usage("invalid --time '" + value +
                             "': MM, HH:MM:SS, D-HH, D-HH:MM:SS (or another form of sbatch)");
        }
        script.time = value;
        break;
      case OPTION_CPUS:
        if (!parse_count(optarg, script.cpus)) {
          return slurm_usage("invalid --cpus '" + value + "': a number of processors, 1 or more");
        }
        break;
      case OPTION_MEM:
        if (!slurm_mem_bytes(value)) {
          return slurm_usage("invalid --mem '" + value +
                             "': a number and an optional unit K, M, G or T (e.g. 8G)");
        }
        script.mem = value;
        break;
      case OPTION_ACCOUNT:
        if (!slurm_name_ok(value, false)) {
          return slurm_usage("invalid --account '" + value +
                             "': a name of letters, digits, '_', '-' and '.'");
        }
        script.account = value;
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
  if (argc - optind > 1) return slurm_usage("one folder at most: slurm [OPTION]... [DIR]");
  if (optind < argc) request.folder = argv[optind];
  if (request.folder.empty() || has_control_character(request.folder)) {
    return slurm_usage("invalid folder name: it may not be empty or hold control characters");
  }
  return -1;
}

std::string in_folder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string reason_of(int error) {
  return std::strerror(error);
}

// Writes text as path: whole into a file of its own beside it, then moved
// into place, so that an interrupted write leaves no half script to submit.
// Without replace, a file already at path is kept (the move is a hard link,
// which fails on an existing name). Returns an error message, or "".
std::string write_whole(const std::string& path, std::string_view text, bool replace) {
  const std::string temporary = path + ".new";
  std::remove(temporary.c_str());
  // Binary: the script runs under bash on the cluster, which takes a CR
  // before each line feed for part of the line, so Windows writes LF too.
  std::FILE* out = std::fopen(temporary.c_str(), "wbx");
  if (out == nullptr) return temporary + ": cannot be created: " + reason_of(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int write_error = errno;
  if (std::fclose(out) != 0 || !written) {
    const int saved = written ? errno : write_error;
    std::remove(temporary.c_str());
    return temporary + ": cannot be written: " + reason_of(saved);
  }
  std::error_code ec;
  if (replace) {
    std::filesystem::rename(temporary, path, ec);
  } else {
    std::filesystem::create_hard_link(temporary, path, ec);
    std::remove(temporary.c_str());
  }
  if (ec == std::errc::file_exists) return path + " exists: give --force to replace it";
  if (ec) {
    std::remove(temporary.c_str());
    return path + ": cannot be written: " + ec.message();
  }
  return "";
}

}  // namespace

int slurm_command(int argc, char** argv) {
  SlurmRequest request;
  const int parsed = parse_options(argc, argv, request);
  if (parsed >= 0) return parsed;
  SlurmScript& script = request.script;
  script.version = quindrelax_version();

  Manifest manifest;
  std::string error;
  if (!read_manifest(in_folder(request.folder, MANIFEST_NAME), manifest, error)) {
    say_error(error);
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::canonical(request.folder, ec);
  if (ec) {
    say_error(request.folder + ": " + ec.message());
    return 2;
  }
  script.folder = absolute.string();
  // The script runs in DIR; a program named by a relative path is the one
  // of the folder the command was given in.
  std::string& program = script.program.front();
  if (program.find('/') != std::string::npos && program.front() != '/') {
    const std::string given = program;
    program = std::filesystem::absolute(given, ec).lexically_normal().string();
    if (ec || has_control_character(program)) {
      say_error("--program: the absolute path of '" + given + "' cannot be written safely");
      return 2;
    }
  }
  if (has_control_character(script.folder)) {
    say_error(request.folder +
              ": its absolute path holds a control character, which the "
              "script cannot show safely; move the folder");
    return 2;
  }
  script.width = job_number_width(manifest.rows.size());
  script.shape = array_shape(static_cast<int64_t>(manifest.rows.size()), request.jobs_per_task);

  if (script.shape.tasks > SLURM_DEFAULT_MAX_TASKS) {
    say_error("warning: " + std::to_string(script.shape.tasks) +
              " tasks: Slurm's default MaxArraySize (1001) allows at most " +
              std::to_string(SLURM_DEFAULT_MAX_TASKS) +
              "; sbatch refuses the array unless the cluster allows more (a larger "
              "--jobs-per-task gives fewer tasks)");
  }
  const std::string target = in_folder(request.folder, SLURM_SCRIPT_NAME);
  if (!request.force &&
      std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found) {
    say_error(target + " exists: give --force to replace it");
    return 2;
  }

  // Every job file must be there; what their Link 0 lines ask for is held
  // against what a task is given.
  TaskResources task;
  task.cpus = script.cpus;
  task.mem_text = script.mem;
  if (!script.mem.empty()) task.mem_bytes = *slurm_mem_bytes(script.mem);
  std::vector<ResourceWarning> warnings;
  std::string input, why;
  for (const ManifestRow& row : manifest.rows) {
    const std::string path = in_folder(request.folder, row.file);
    if (!read_whole_file(path, input, why)) {
      say_error(path + ": cannot be read: " + why);
      return 2;
    }
    check_link0_resources(task, path, input, warnings);
  }
  print_resource_warnings(warnings);

  error = write_whole(target, format_slurm_script(script), request.force);
  if (!error.empty()) {
    say_error(error);
    return 2;
  }
  write_out(stdout, "cd " + shell_word(request.folder) + " && sbatch " +
                        std::string(SLURM_SCRIPT_NAME) + "\n");
  return finish(0);
}

}  // namespace quindrelax
