// Failures told by reason: one line per distinct reason with the count and
// the ranges of its jobs ("19 jobs (1-19): no mp2 energy in the last job
// step"), then a few jobs as examples, so that thousands of jobs failing
// for one reason are a few lines; or every job, one line each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quindrelax {

// The jobs named one by one after the groups, unless every one is asked.
inline constexpr std::size_t FAILURE_EXAMPLES = 20;

struct JobFailure {
  int32_t job = 0;
  std::string why;     // the job's line ("mbe/job_0003.log: Error termination ...")
  std::string reason;  // the same without the job's own names
};

// "1-30,32,35-38": job numbers, ascending, runs joined.
std::string job_ranges(const std::vector<int32_t>& jobs);

// The lines of the failures, without a line end: with all, "job N: WHY"
// for each; otherwise one line per reason, in the order of its first job,
// "COUNT job(s) (RANGES): REASON", then "job N: WHY" for the first
// FAILURE_EXAMPLES jobs and a line that counts the rest.
std::vector<std::string> failure_lines(const std::vector<JobFailure>& failures, bool all);

}  // namespace quindrelax
