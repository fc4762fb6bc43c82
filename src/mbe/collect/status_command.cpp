// quindrelax-mbe status: where the jobs of a folder stand, for watching it
// while they run: one line per state with its jobs, and every failed job
// with why.
#include <getopt.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/cli.h"
#include "mbe/commands.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/manifest_sets.h"

namespace quindrelax {

namespace {

constexpr const char* COMMAND = "status";
// Exit status while no job failed but some are still to run.
constexpr int EXIT_NOT_DONE = 1;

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

constexpr std::array<JobState, 4> STATES = {JobState::done, JobState::failed, JobState::running,
                                            JobState::not_started};
constexpr std::array<const char*, 4> STATE_NAMES = {"done", "failed", "running", "not started"};

// "1-30,32,35-38": job numbers, ascending, runs joined.
std::string job_ranges(const std::vector<int32_t>& jobs) {
  std::string out;
  for (size_t i = 0; i < jobs.size();) {
    size_t j = i;
    while (j + 1 < jobs.size() && jobs[j + 1] == jobs[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(jobs[i]);
    if (j > i) out += "-" + std::to_string(jobs[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

int status_command(int argc, char** argv) {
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
  const std::string dir = optind < argc ? argv[optind] : std::string(DEFAULT_JOB_FOLDER);

  Manifest manifest;
  std::string error;
  if (!read_manifest(path_in(dir, MANIFEST_NAME), manifest, error)) {
    say_error(error);
    return 2;
  }
  std::string note;
  error = manifest_sets_problem(manifest, path_in(dir, MANIFEST_NAME), &note);
  if (!note.empty()) say_error(note);
  if (!error.empty()) {
    say_error(error);
    return 2;
  }
  std::array<std::vector<int32_t>, STATES.size()> jobs;
  std::string failed_lines;
  for (const ManifestRow& row : manifest.rows) {
    JobOutcome outcome = read_job_outcome(dir, row, "");
    for (size_t s = 0; s < STATES.size(); ++s)
      if (outcome.state == STATES[s]) jobs[s].push_back(row.job);
    if (outcome.state == JobState::failed)
      failed_lines += "job " + std::to_string(row.job) + ": " + outcome.why + "\n";
  }
  std::string out;
  for (size_t s = 0; s < STATES.size(); ++s) {
    char head[64];
    std::snprintf(head, sizeof head, "%-12s%6zu", STATE_NAMES[s], jobs[s].size());
    out += head;
    if (!jobs[s].empty()) out += "  " + job_ranges(jobs[s]);
    out += '\n';
  }
  write_out(stdout, out + failed_lines);
  if (!jobs[1].empty()) return finish(2);
  return finish(jobs[0].size() == manifest.rows.size() ? 0 : EXIT_NOT_DONE);
}

}  // namespace quindrelax
