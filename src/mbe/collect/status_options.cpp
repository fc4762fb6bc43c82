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
    "numbers, then one line per failed job with the reason.\n"
    "\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "A job is done when every job step of its log ended with 'Normal termination'\n"
    "and the log is the job's own; running when its log has no termination line\n"
    "yet (or the job was killed); not started without a log.\n"
    "Exit status: 0 every job done; 1 none failed, some still to run; 2 a job\n"
    "failed, or jobs.tsv cannot be read; 64 a usage error.\n";

}  // namespace

int parse_status_options(int argc, char** argv, StatusOptions& o) {
  enum { OPTION_HELP = 1000, OPTION_VERSION };
  static const option options[] = {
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
    return usage_error(COMMAND, "");
  }
  if (argc - optind > 1) return usage_error(COMMAND, "status takes one folder");
  if (optind < argc) o.dir = argv[optind];
  return -1;
}

}  // namespace quindrelax
