// quindrelax-mbe status on folders made by the test: the count and jobs of
// each state, the failures grouped or every one, the JSON document, and the
// exit status the states decide (0 all done, 1 some still to run, 2 some
// failed, or the folder refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mbe/commands.h"
#include "support/job_folder.h"
#include "support/option_words.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

const std::string ERROR_LOG = " Error termination via Lnk1e in /opt/g16/l502.exe at Mon Jan  4.\n";
const std::string RUNNING_LOG = " SCF Done:  E(RHF) =  -2.8     A.U. after    5 cycles\n";

struct CommandRun {
  int status;
  std::string out, err;
};

// Three helium monomers to order 2: jobs 1-3 the monomers, 4-6 the dimers
// 12, 13, 23; each job's log as given (none: not started).
CommandRun status_of(const std::map<int32_t, std::string>& logs, std::vector<std::string> options) {
  TempFolder folder("quindrelax-status", true);
  std::filesystem::create_directory("m");
  write_helium_folder("m", helium_manifest(3, 2));
  for (const auto& [job, log] : logs) write_file("m/job_000" + std::to_string(job) + ".log", log);
  std::vector<std::string> words{"status"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("m");
  OptionWords line(words);
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = status_command(line.argc(), line.argv());
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

std::map<int32_t, std::string> done(std::vector<int32_t> jobs) {
  std::map<int32_t, std::string> logs;
  for (const int32_t j : jobs) logs[j] = helium_log(-2.8);
  return logs;
}

TEST(StatusCommand, TheStatesAndTheExitStatus) {
  std::map<int32_t, std::string> some_running = done({1, 2, 3});
  some_running[4] = RUNNING_LOG;
  std::map<int32_t, std::string> two_failed = done({1, 3, 4, 6});
  two_failed[2] = ERROR_LOG;
  two_failed[5] = ERROR_LOG;
  std::map<int32_t, std::string> failed_and_running = done({1, 2, 3});
  failed_and_running[4] = RUNNING_LOG;
  failed_and_running[6] = ERROR_LOG;
  struct Case {
    const char* name;
    std::map<int32_t, std::string> logs;
    std::vector<std::string> options;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"all_done",
       done({1, 2, 3, 4, 5, 6}),
       {},
       0,
       "done             6  1-6\n"
       "failed           0\n"
       "running          0\n"
       "not started      0\n"},
      {"none_started",
       {},
       {},
       1,
       "done             0\n"
       "failed           0\n"
       "running          0\n"
       "not started      6  1-6\n"},
      {"some_running",
       some_running,
       {},
       1,
       "done             3  1-3\n"
       "failed           0\n"
       "running          1  4\n"
       "not started      2  5-6\n"},
      {"two_failed",
       two_failed,
       {},
       2,
       "done             4  1,3-4,6\n"
       "failed           2  2,5\n"
       "running          0\n"
       "not started      0\n"
       "2 jobs (2,5): Error termination in l502\n"
       "job 2: m/job_0002.log: Error termination in l502\n"
       "job 5: m/job_0005.log: Error termination in l502\n"},
      {"two_failed_every_one",
       two_failed,
       {"--all-failures"},
       2,
       "done             4  1,3-4,6\n"
       "failed           2  2,5\n"
       "running          0\n"
       "not started      0\n"
       "job 2: m/job_0002.log: Error termination in l502\n"
       "job 5: m/job_0005.log: Error termination in l502\n"},
      // A failure decides the status, whatever still runs.
      {"failed_and_running",
       failed_and_running,
       {},
       2,
       "done             3  1-3\n"
       "failed           1  6\n"
       "running          1  4\n"
       "not started      1  5\n"
       "1 job (6): Error termination in l502\n"
       "job 6: m/job_0006.log: Error termination in l502\n"},
      {"json",
       some_running,
       {"--json"},
       1,
       "{\"folder\": \"m\", \"jobs\": 6,\n"
       " \"states\": {\n"
       "  \"done\": {\"count\": 3, \"jobs\": \"1-3\"},\n"
       "  \"failed\": {\"count\": 0, \"jobs\": \"\"},\n"
       "  \"running\": {\"count\": 1, \"jobs\": \"4\"},\n"
       "  \"not_started\": {\"count\": 2, \"jobs\": \"5-6\"}},\n"
       " \"failures\": []}\n"},
      {"json_failed",
       failed_and_running,
       {"--json"},
       2,
       "{\"folder\": \"m\", \"jobs\": 6,\n"
       " \"states\": {\n"
       "  \"done\": {\"count\": 3, \"jobs\": \"1-3\"},\n"
       "  \"failed\": {\"count\": 1, \"jobs\": \"6\"},\n"
       "  \"running\": {\"count\": 1, \"jobs\": \"4\"},\n"
       "  \"not_started\": {\"count\": 1, \"jobs\": \"5\"}},\n"
       " \"failures\": [\n"
       "  {\"job\": 6, \"why\": \"m/job_0006.log: Error termination in l502\", \"reason\": "
       "\"Error termination in l502\"}\n"
       " ]}\n"},
  };
  for (const Case& c : cases) {
    const CommandRun run = status_of(c.logs, c.options);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

// A folder that cannot be read is refused before any log is looked at.
TEST(StatusCommand, AFolderRefused) {
  TempFolder folder("quindrelax-status", true);
  OptionWords line{"status", "nothing-here"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = status_command(line.argc(), line.argv());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(err.starts_with("quindrelax-mbe: nothing-here/jobs.tsv")) << err;
}

}  // namespace
