// The options of quindrelax-mbe status: GNU long options, usage errors with
// status 64.
#include "mbe/collect/status_options.h"

#include <getopt.h>

#include "tool/cli.h"

namespace quindrelax {

namespace {

constexpr const char* COMMAND = "status";

const char* const usage_text =
    "Usage: quindrelax-mbe status [DIR]\n"
    "Where the jobs of DIR (default mbe) stand, from their Gaussian output: one\n"
    "line per state (done, failed, running, not started) with its count and job\n"
    "numbers, then the failed jobs with the reason.\n"
    "\n"
    "      --json           print one JSON document instead: the count and job\n"
    "                       ranges of each state, every failed job with why\n"
    "      --all-failures   every failed job, one line each (by default one line\n"
    "                       per reason, then 20 jobs)\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "A job is done when every job step of its log ended with 'Normal termination'\n"
    "and the log is the job's own; running when its log has no termination line\n"
    "yet (or the job was killed), or when a task of jobs.sbatch holds its claim\n"
    "(job_NNNN.claim); not started without a log.\n"
    "Exit status: 0 every job done; 1 none failed, some still to run; 2 a job\n"
    "failed, or jobs.tsv cannot be read; 64 a usage error.\n";

}  // namespace

int parse_status_options(int argc, char** argv, StatusOptions& o) {
  enum { OPTION_HELP = 1000, OPTION_VERSION, OPTION_JSON, OPTION_ALL_FAILURES };
  static const option options[] = {
      {"json", no_argument, nullptr, OPTION_JSON},
      {"all-failures", no_argument, nullptr, OPTION_ALL_FAILURES},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  name_program(argv, MBE_PROGRAM);
  optind = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "", options, nullptr);
    if (c == -1) break;
    if (c == OPTION_HELP) {
      write_out(stdout, usage_text);
      return finish(0);
    }
    if (c == OPTION_VERSION) return print_version();
    if (c == OPTION_JSON) {
      o.json = true;
      continue;
    }
    if (c == OPTION_ALL_FAILURES) {
      o.all_failures = true;
      continue;
    }
    return usage_error(COMMAND, "");
  }
  if (argc - optind > 1) return usage_error(COMMAND, "status takes one folder");
  if (optind < argc) o.dir = argv[optind];
  return -1;
}

}  // namespace quindrelax
