// The share of a Slurm array's tasks, the quoting of words for bash and for
// the command shown, the variables of a --scratch folder, and the text of
// jobs.sbatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "mbe/slurm/slurm_script.h"

using namespace quindrelax;

namespace {

struct ShapeCase {
  int64_t jobs, asked, per_task, tasks;
};

TEST(SlurmShape, TasksStayWithinTheDefaultArrayUnlessKIsGiven) {
  const ShapeCase cases[] = {
      {1, 0, 1, 1},
      {25, 0, 1, 25},
      {1000, 0, 1, 1000},
      {1001, 0, 2, 501},
      {2000, 0, 2, 1000},
      {2001, 0, 3, 667},
      {10000, 0, 10, 1000},
      {10001, 0, 11, 910},
      {25, 4, 4, 7},
      {24, 4, 4, 6},
      {3, 10, 10, 1},
      {1001, 1, 1, 1001},
      {1000000, 0, 1000, 1000},
  };
  for (const ShapeCase& c : cases) {
    const ArrayShape shape = array_shape(c.jobs, c.asked);
    EXPECT_EQ(shape.per_task, c.per_task) << c.jobs << " jobs, K asked " << c.asked;
    EXPECT_EQ(shape.tasks, c.tasks) << c.jobs << " jobs, K asked " << c.asked;
    // Every job in exactly one task: the last task holds at least one.
    EXPECT_GE(shape.tasks * shape.per_task, c.jobs);
    EXPECT_LT((shape.tasks - 1) * shape.per_task, c.jobs);
  }
}

TEST(SlurmShape, ArrayRange) {
  EXPECT_EQ(array_range(array_shape(25, 4), 2), "1-7%2");
  EXPECT_EQ(array_range(array_shape(25, 4), 0), "1-7");
}

TEST(SlurmQuoting, ScriptWordsInDoubleQuotesWithEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"g16", "\"g16\""},
      {"", "\"\""},
      {"/a b/c", "\"/a b/c\""},
      {"it's", "\"it's\""},
      {"$(rm -rf ~)", "\"\\$(rm -rf ~)\""},
      {"`x`", "\"\\`x\\`\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"!*?[]~{};&|<>", "\"!*?[]~{};&|<>\""},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(bash_quoted(text), word) << text;
}

TEST(SlurmQuoting, CommandWordsPlainOrInSingleQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"mbe", "mbe"},
      {"runs/mbe-2_b.x", "runs/mbe-2_b.x"},
      {"", "''"},
      {"my runs", "'my runs'"},
      {"it's", "'it'\\''s'"},
      {"$HOME!", "'$HOME!'"},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(shell_word(text), word) << text;
}

TEST(SlurmScratch, VariablesAndRefusals) {
  const std::pair<const char*, bool> cases[] = {
      {"/dev/shm", true},
      {"$TMPDIR", true},
      {"${TMPDIR}/g16", true},
      {"/scratch/$USER/mbe_1", true},
      {"/a b/it's \"q\" `x` *", true},
      {"relative", true},
      {"", false},
      {"$", false},
      {"a$", false},
      {"$1", false},
      {"$(rm -rf ~)", false},
      {"${x", false},
      {"${}", false},
      {"${x-y}", false},
      {"/a\nb", false},
      {"/a\tb", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(scratch_ok(text), ok) << text;
  const std::optional<ScratchVariable> plain = scratch_variable("/s/$USER_1/x", 3);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->name, "USER_1");
  EXPECT_EQ(plain->length, 7u);
  const std::optional<ScratchVariable> braced = scratch_variable("${TMPDIR}x", 0);
  ASSERT_TRUE(braced);
  EXPECT_EQ(braced->name, "TMPDIR");
  EXPECT_EQ(braced->length, 9u);
}

// The line of the script that begins with `start`, without its line end;
// empty when there is none.
[[maybe_unused]] std::string line_of(const std::string& script, const std::string& start) {
  std::size_t at = script.rfind("\n" + start, std::string::npos);
  if (at == std::string::npos) return "";
  ++at;
  return script.substr(at, script.find('\n', at) - at);
}

bool has_line(const std::string& script, const std::string& line) {
  return script.find("\n" + line + "\n") != std::string::npos;
}

// The #SBATCH lines say what was asked and nothing that was not; the share
// of the tasks and the program are the script's variables.
TEST(SlurmScriptText, AsksSlurmForWhatWasGiven) {
  SlurmScript bare;
  bare.program = {"g16"};
  bare.shape = array_shape(25, 4);
  bare.version = "9.8.7";
  const std::string text = format_slurm_script(bare);
  EXPECT_TRUE(
      text.starts_with("#!/bin/bash\n# jobs.sbatch: the Slurm job array that runs the 25 "
                       "jobs of jobs.tsv,\n# written by quindrelax-mbe 9.8.7.\n"));
  EXPECT_TRUE(has_line(text, "#SBATCH --array=1-7"));
  EXPECT_TRUE(has_line(text, "#SBATCH --ntasks=1"));
  for (const char* absent : {"--cpus-per-task", "--mem", "--time", "--partition", "--account"})
    EXPECT_EQ(text.find(std::string("#SBATCH ") + absent), std::string::npos) << absent;
  EXPECT_TRUE(has_line(text, "program=(\"g16\")   # runs one job: PROGRAM job_NNNN.gjf"));
  EXPECT_TRUE(has_line(text, "jobs=25   # rows of jobs.tsv"));
  EXPECT_TRUE(has_line(text, "jobs_per_task=4   # K"));
  EXPECT_TRUE(has_line(text, "width=4   # digits of NNNN"));
  EXPECT_TRUE(has_line(text, "setup=()   # lines run before the jobs (--setup)"));
  EXPECT_TRUE(has_line(text, "scratch_root=${TMPDIR:-$folder}"));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n"));

  SlurmScript full = bare;
  full.program = {"./run g16", "-x"};
  full.max_running = 3;
  full.cpus = 8;
  full.mem = "16G";
  full.time = "1-12:00:00";
  full.time_limit_seconds = 129600;
  full.partition = "short,long";
  full.account = "chem";
  full.width = 5;
  full.setup = {"module load g16", "source \"$HOME/env\""};
  const std::string asked = format_slurm_script(full);
  const char* lines[] = {
      "#SBATCH --array=1-7%3",
      "#SBATCH --cpus-per-task=8",
      "#SBATCH --mem=16G",
      "#SBATCH --time=1-12:00:00",
      "#SBATCH --partition=short,long",
      "#SBATCH --account=chem",
      "program=(\"./run g16\" \"-x\")   # runs one job: PROGRAM job_NNNN.gjf",
      "width=5   # digits of NNNN",
      "time_limit=129600   # seconds a task may run (--time); 0: not given",
      "setup=(\n  \"module load g16\"\n  \"source \\\"\\$HOME/env\\\"\"\n)",
  };
  for (const char* line : lines) EXPECT_TRUE(has_line(asked, line)) << line;
}

// The scratch folder as bash reads its word in the script: the text as it
// is, each variable read when the task runs.
// The formatted checkpoints: the script's formchk line, and the reading of
// it by status and collect.
TEST(SlurmScriptText, FormchkLineAndWhetherAScriptMakesCheckpoints) {
  SlurmScript script;
  script.program = {"g16"};
  script.shape = array_shape(3, 0);
  script.formchk = {"/opt/g16/formchk", "-3"};
  const std::string text = format_slurm_script(script);
  EXPECT_EQ(line_of(text, "formchk=("),
            "formchk=(\"/opt/g16/formchk\" \"-3\")   # FORMCHK CHK job_NNNN.fchk after a job that "
            "names a checkpoint; () none");
  EXPECT_TRUE(script_makes_checkpoints(text));
  script.formchk.clear();
  const std::string none = format_slurm_script(script);
  EXPECT_EQ(line_of(none, "formchk=("),
            "formchk=()   # FORMCHK CHK job_NNNN.fchk after a job that names a checkpoint; () "
            "none");
  EXPECT_FALSE(script_makes_checkpoints(none));
  EXPECT_FALSE(script_makes_checkpoints(""));
  EXPECT_FALSE(script_makes_checkpoints("#!/bin/bash\n# formchk=(\"x\")\n"));
  EXPECT_TRUE(script_makes_checkpoints("#!/bin/bash\nformchk=(\"x\")\n"));
  EXPECT_FALSE(script_makes_checkpoints("#!/bin/bash\nformchk=("));
}

TEST(SlurmScriptText, TheScratchFolderAsBashReadsIt) {
#if defined(_WIN32)
  GTEST_SKIP() << "bash runs the script on the cluster, not here";
#else
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/shm", "/dev/shm"},           {"$TMPDIR", "/tmp/t"},
      {"${TMPDIR}/g16", "/tmp/t/g16"},    {"/scratch/$QX_USER/mbe_1", "/scratch/u1/mbe_1"},
      {"$QX_USER$QX_USER", "u1u1"},       {"/a b/it's \"q\" `x` * !", "/a b/it's \"q\" `x` * !"},
      {"/x\\y/${QX_USER}z", "/x\\y/u1z"},
  };
  for (const auto& [scratch, folder] : cases) {
    SlurmScript script;
    script.program = {"g16"};
    script.shape = array_shape(1, 0);
    script.scratch = scratch;
    const std::string line = line_of(format_slurm_script(script), "scratch_root=");
    ASSERT_FALSE(line.empty()) << scratch;
    // The line given to bash through the environment, read as the
    // script's own line by eval.
    ASSERT_EQ(setenv("QX_SCRATCH_LINE", line.c_str(), 1), 0);
    std::FILE* pipe = popen(
        "env TMPDIR=/tmp/t QX_USER=u1 bash -c 'eval \"$QX_SCRATCH_LINE\"; printf %s "
        "\"$scratch_root\"' 2>&1",
        "r");
    ASSERT_NE(pipe, nullptr);
    std::string got;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      got.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << line;
    EXPECT_EQ(got, folder) << line;
  }
#endif
}

}  // namespace
