// Failures grouped by reason.
#include "mbe/collect/failure_groups.h"

#include <map>

#include "tool/plural.h"
#include "tool/ranges.h"

namespace quindrelax {

std::string job_ranges(const std::vector<int32_t>& jobs) {
  return atom_ranges(jobs);
}

std::vector<std::string> failure_lines(const std::vector<JobFailure>& failures, bool all) {
  std::vector<std::string> lines;
  const auto job_line = [](const JobFailure& f) {
    return "job " + std::to_string(f.job) + ": " + f.why;
  };
  if (all) {
    for (const JobFailure& f : failures) lines.push_back(job_line(f));
    return lines;
  }
  // The reasons in the order of their first job.
  std::vector<std::string> order;
  std::map<std::string, std::vector<int32_t>> jobs_of;
  for (const JobFailure& f : failures) {
    auto [at, inserted] = jobs_of.try_emplace(f.reason);
    if (inserted) order.push_back(f.reason);
    at->second.push_back(f.job);
  }
  for (const std::string& reason : order) {
    const std::vector<int32_t>& jobs = jobs_of[reason];
    lines.push_back(plural(static_cast<int64_t>(jobs.size()), "job", "jobs") + " (" +
                    job_ranges(jobs) + "): " + reason);
  }
  for (std::size_t i = 0; i < failures.size() && i < FAILURE_EXAMPLES; ++i)
    lines.push_back(job_line(failures[i]));
  if (failures.size() > FAILURE_EXAMPLES)
    lines.push_back("and " + std::to_string(failures.size() - FAILURE_EXAMPLES) +
                    " more (--all-failures lists every job)");
  return lines;
}

}  // namespace quindrelax
