// Failures told by reason: the groups in the order of their first job, the
// ranges of their jobs, the examples and the count of the rest.
#include "mbe/collect/failure_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quindrelax;

namespace {

TEST(FailureGroups, JobRanges) {
  const std::pair<std::vector<int32_t>, const char*> cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{1, 2}, "1-2"},
      {{1, 2, 3}, "1-3"},
      {{1, 3}, "1,3"},
      {{1, 2, 3, 5, 7, 8, 9, 10, 12}, "1-3,5,7-10,12"},
      {{1000, 1001, 99999}, "1000-1001,99999"},
  };
  for (const auto& [jobs, text] : cases) EXPECT_EQ(job_ranges(jobs), text) << text;
}

std::vector<JobFailure> failures_of(const std::vector<std::pair<int32_t, std::string>>& jobs) {
  std::vector<JobFailure> failures;
  for (const auto& [job, reason] : jobs)
    failures.push_back({job, "m/job_" + std::to_string(job) + ".log: " + reason, reason});
  return failures;
}

TEST(FailureGroups, OneLinePerReasonThenTheJobs) {
  const std::vector<JobFailure> failures = failures_of({{2, "no log"},
                                                        {3, "Error termination in l502"},
                                                        {4, "no log"},
                                                        {5, "no log"},
                                                        {9, "Error termination in l502"}});
  const std::vector<std::string> grouped = {
      "3 jobs (2,4-5): no log",
      "2 jobs (3,9): Error termination in l502",
      "job 2: m/job_2.log: no log",
      "job 3: m/job_3.log: Error termination in l502",
      "job 4: m/job_4.log: no log",
      "job 5: m/job_5.log: no log",
      "job 9: m/job_9.log: Error termination in l502",
  };
  EXPECT_EQ(failure_lines(failures, false), grouped);
  const std::vector<std::string> every = {
      "job 2: m/job_2.log: no log",
      "job 3: m/job_3.log: Error termination in l502",
      "job 4: m/job_4.log: no log",
      "job 5: m/job_5.log: no log",
      "job 9: m/job_9.log: Error termination in l502",
  };
  EXPECT_EQ(failure_lines(failures, true), every);
  EXPECT_TRUE(failure_lines({}, false).empty());
  EXPECT_TRUE(failure_lines({}, true).empty());
  EXPECT_EQ(failure_lines(failures_of({{1, "x"}}), false),
            (std::vector<std::string>{"1 job (1): x", "job 1: m/job_1.log: x"}));
}

// Of thousands of jobs failing for one reason, a few lines: the group, the
// first FAILURE_EXAMPLES jobs and a line counting the rest; with every job
// asked, all of them.
TEST(FailureGroups, ExamplesAndTheRestCounted) {
  const std::pair<int32_t, std::vector<std::string>> cases[] = {
      {20, {"20 jobs (1-20): no log"}},
      {21, {"21 jobs (1-21): no log", "and 1 more (--all-failures lists every job)"}},
      {5000, {"5000 jobs (1-5000): no log", "and 4980 more (--all-failures lists every job)"}},
  };
  for (const auto& [count, around] : cases) {
    std::vector<std::pair<int32_t, std::string>> jobs;
    for (int32_t j = 1; j <= count; ++j) jobs.emplace_back(j, "no log");
    const std::vector<JobFailure> failures = failures_of(jobs);
    const std::vector<std::string> lines = failure_lines(failures, false);
    ASSERT_EQ(lines.size(), around.size() + 20) << count;
    EXPECT_EQ(lines.front(), around.front());
    for (std::size_t i = 0; i < 20; ++i)
      EXPECT_EQ(lines[i + 1], "job " + std::to_string(i + 1) + ": m/job_" + std::to_string(i + 1) +
                                  ".log: no log");
    if (around.size() > 1) {
      EXPECT_EQ(lines.back(), around.back());
    }
    EXPECT_EQ(failure_lines(failures, true).size(), static_cast<std::size_t>(count));
  }
}

}  // namespace
