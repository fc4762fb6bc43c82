// quindrelax-mbe status: where the jobs of a folder stand, for watching it
// while they run: one line per state with its jobs, and every failed job
// with why.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/cli.h"
#include "mbe/collect/read_folder.h"
#include "mbe/collect/status_options.h"
#include "mbe/commands.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest.h"
#include "tool/refusal.h"

namespace quindrelax {

namespace {

// Exit status while no job failed but some are still to run.
constexpr int EXIT_NOT_DONE = 1;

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
  StatusOptions o;
  if (const int status = parse_status_options(argc, argv, o); status >= 0) return status;
  const std::string& dir = o.dir;

  Manifest manifest;
  if (const Refused r = read_job_folder(dir, manifest)) return refuse(*r);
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
