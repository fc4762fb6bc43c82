// quindrelax-mbe status: where the jobs of a folder stand, for watching it
// while they run: one line per state with its jobs, and every failed job
// with why.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/cli.h"
#include "mbe/collect/failure_groups.h"
#include "mbe/collect/read_folder.h"
#include "mbe/collect/status_options.h"
#include "mbe/commands.h"
#include "mbe/folder/folder_names.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest.h"
#include "tool/json.h"
#include "tool/refusal.h"

namespace quindrelax {

namespace {

// Exit status while no job failed but some are still to run.
constexpr int EXIT_NOT_DONE = 1;

constexpr std::array<JobState, 4> STATES = {JobState::done, JobState::failed, JobState::running,
                                            JobState::not_started};
constexpr std::array<const char*, 4> STATE_NAMES = {"done", "failed", "running", "not started"};

constexpr std::array<const char*, 4> STATE_KEYS = {"done", "failed", "running", "not_started"};

// {"folder": ..., "jobs": N, "states": {"done": {"count": n, "jobs": "1-5"},
// ...}, "failures": [{"job": 3, "why": ..., "reason": ...}, ...]}
std::string status_json(const std::string& dir, std::size_t rows,
                        const std::array<std::vector<int32_t>, STATES.size()>& jobs,
                        const std::vector<JobFailure>& failures) {
  std::string out = "{\"folder\": ";
  append_json_string(out, dir);
  out += ", \"jobs\": " + std::to_string(rows) + ",\n \"states\": {";
  for (std::size_t s = 0; s < STATES.size(); ++s) {
    out += s ? ",\n  " : "\n  ";
    out += "\"" + std::string(STATE_KEYS[s]) + "\": {\"count\": " + std::to_string(jobs[s].size()) +
           ", \"jobs\": ";
    append_json_string(out, job_ranges(jobs[s]));
    out += "}";
  }
  out += "},\n \"failures\": [";
  for (std::size_t i = 0; i < failures.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    out += "{\"job\": " + std::to_string(failures[i].job) + ", \"why\": ";
    append_json_string(out, failures[i].why);
    out += ", \"reason\": ";
    append_json_string(out, failures[i].reason);
    out += "}";
  }
  out += failures.empty() ? "]}\n" : "\n ]}\n";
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
  std::vector<JobFailure> failures;
  // The names of the folder, listed once for every job's outputs.
  const FolderNames names = list_folder(dir);
  // Where jobs.sbatch makes formatted checkpoints, a job is done only with
  // its .fchk, found in the same listing.
  const bool required = folder_makes_checkpoints(dir, names);
  for (const ManifestRow& row : manifest.rows) {
    const bool present =
        required &&
        entry_kind(names, job_stem(row) + std::string(CHECKPOINT_SUFFIX)) != EntryKind::none;
    JobOutcome outcome = read_job_outcome(dir, names, row, "", {present, false, required});
    for (size_t s = 0; s < STATES.size(); ++s)
      if (outcome.state == STATES[s]) jobs[s].push_back(row.job);
    if (outcome.state == JobState::failed)
      failures.push_back({row.job, outcome.why, outcome.reason});
  }
  const int status = !jobs[1].empty()                         ? 2
                     : jobs[0].size() == manifest.rows.size() ? 0
                                                              : EXIT_NOT_DONE;
  if (o.json) {
    write_out(stdout, status_json(dir, manifest.rows.size(), jobs, failures));
    return finish(status);
  }
  std::string failed_lines;
  for (const std::string& line : failure_lines(failures, o.all_failures))
    failed_lines += line + "\n";
  std::string out;
  for (size_t s = 0; s < STATES.size(); ++s) {
    char head[64];
    std::snprintf(head, sizeof head, "%-12s%6zu", STATE_NAMES[s], jobs[s].size());
    out += head;
    if (!jobs[s].empty()) out += "  " + job_ranges(jobs[s]);
    out += '\n';
  }
  write_out(stdout, out + failed_lines);
  return finish(status);
}

}  // namespace quindrelax
