// The pieces of quindrelax-mbe slurm: the share of the tasks, the quoting of
// words for bash, the #SBATCH values, memory sizes, Link 0 lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mbe/slurm/link0_resources.h"
#include "mbe/slurm/slurm_resources.h"
#include "mbe/slurm/slurm_script.h"
#include "mbe/slurm/slurm_values.h"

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

TEST(SlurmValues, Names) {
  EXPECT_TRUE(slurm_name_ok("debug", false));
  EXPECT_TRUE(slurm_name_ok("chem.lab-1_a", false));
  EXPECT_TRUE(slurm_name_ok("short,long", true));
  for (const char* bad : {"", "a b", "a;b", "a\"b", "a'b", "a#b", "a$b", "a\nb", "a=b"}) {
    EXPECT_FALSE(slurm_name_ok(bad, true)) << bad;
  }
  EXPECT_FALSE(slurm_name_ok("a,b", false));
  for (const char* bad : {",a", "a,", "a,,b"}) EXPECT_FALSE(slurm_name_ok(bad, true)) << bad;
}

TEST(SlurmValues, Times) {
  for (const char* good : {"30", "30:00", "2:00:00", "1-0", "1-12", "1-12:30", "1-12:30:00",
                           "UNLIMITED", "infinite"}) {
    EXPECT_TRUE(slurm_time_ok(good)) << good;
  }
  for (const char* bad :
       {"", "2h", "1:2:3:4", "1-", "-1", ":30", "30:", "1-2-3", "1:00 ", "1-1:2:3:4", "a:00"}) {
    EXPECT_FALSE(slurm_time_ok(bad)) << bad;
  }
}

// The seconds as sbatch's documentation reads each form: minutes alone,
// minutes and seconds, hours, minutes and seconds; with days, hours first.
TEST(SlurmValues, TimeLimitsInSeconds) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"30", 30 * 60},
      {"90", 90 * 60},
      {"30:15", 30 * 60 + 15},
      {"2:00:00", 2 * 3600},
      {"1:02:03", 3600 + 2 * 60 + 3},
      {"1-0", 24 * 3600},
      {"1-12", 36 * 3600},
      {"1-12:30", 36 * 3600 + 30 * 60},
      {"2-00:00:05", 48 * 3600 + 5},
      {"UNLIMITED", 0},
      {"infinite", 0},
      {"2h", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(slurm_time_seconds(text), seconds) << text;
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

TEST(SlurmValues, MemorySizes) {
  constexpr uint64_t M = 1024 * 1024;
  const std::pair<const char*, std::optional<uint64_t>> slurm[] = {
      {"8G", 8192 * M},
      {"8g", 8192 * M},
      {"2000", 2000 * M},
      {"512M", 512 * M},
      {"1T", 1024 * 1024 * M},
      {"4096K", 4 * M},
      {"0", 0},
      {"", std::nullopt},
      {"8GB", std::nullopt},
      {"G", std::nullopt},
      {"-1G", std::nullopt},
      {"1.5G", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"17179869184T", std::nullopt},
  };
  for (const auto& [text, bytes] : slurm) EXPECT_EQ(slurm_mem_bytes(text), bytes) << text;
  const std::pair<const char*, std::optional<uint64_t>> gaussian[] = {
      {"8GB", 8192 * M},
      {"8gb", 8192 * M},
      {"1GW", 8192 * M},
      {"100MW", 800 * M},
      {"100000000", 800000000},
      {"512KB", M / 2},
      {"2TB", 2 * 1024 * 1024 * M},
      {"8G", std::nullopt},
      {"GB", std::nullopt},
      {"8 GB", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, bytes] : gaussian) EXPECT_EQ(gaussian_mem_bytes(text), bytes) << text;
  EXPECT_EQ(format_size(16 * 1024 * M), "16 GiB");
  // The largest unit is the TiB: 1024 GiB are 1 TiB, 1024 TiB stay TiB.
  EXPECT_EQ(format_size(1024 * 1024 * M), "1 TiB");
  EXPECT_EQ(format_size(1536 * 1024 * M), "1536 GiB");
  EXPECT_EQ(format_size(1024 * 1024 * 1024 * M), "1024 TiB");
  EXPECT_EQ(format_size(1024), "1 KiB");
  EXPECT_EQ(format_size(0), "0 B");
  EXPECT_EQ(format_size(2000 * M), "2000 MiB");
  EXPECT_EQ(format_size(1536 * 1024), "1536 KiB");
  EXPECT_EQ(format_size(100), "100 B");
}

TEST(Link0, ProcessorsAndMemoryOfEveryStep) {
  const std::string input =
      "%chk=job_0001.chk\n"
      " %NProcShared = 8 \r\n"
      "%Mem=16GB\n"
      "# hf/sto-3g\n"
      "\n"
      "t\n"
      "\n"
      "0 1\n"
      "\n"
      "--Link1--\n"
      "%nproc=4\n"
      "%mem=lots\n"
      "%oldchk=x.chk\n";
  const std::vector<Link0Setting> got = link0_resources(input);
  ASSERT_EQ(got.size(), 4U);
  EXPECT_EQ(got[0].kind, Link0Kind::processors);
  EXPECT_EQ(got[0].line, 2);
  EXPECT_EQ(got[0].text, "%NProcShared = 8");
  EXPECT_EQ(got[0].value, 8U);
  EXPECT_EQ(got[1].kind, Link0Kind::memory);
  EXPECT_EQ(got[1].value, 16ULL << 30);
  EXPECT_EQ(got[2].line, 11);
  EXPECT_EQ(got[2].value, 4U);
  EXPECT_EQ(got[3].value, std::nullopt);
}

// A line as Gaussian reads it: a CR is a blank at either end, as in the
// template's charge lines.
TEST(Link0, ACarriageReturnIsABlank) {
  const std::vector<Link0Setting> got = link0_resources("\r%nprocshared=2\r\n\t%mem=1GB\r\r\n");
  ASSERT_EQ(got.size(), 2U);
  EXPECT_EQ(got[0].text, "%nprocshared=2");
  EXPECT_EQ(got[0].value, 2U);
  EXPECT_EQ(got[1].text, "%mem=1GB");
  EXPECT_EQ(got[1].value, 1ULL << 30);
}

TEST(Link0, AFileNamedWithAControlCharacterIsShownEscaped) {
  TaskResources task;
  task.cpus = 4;
  std::vector<ResourceWarning> warnings;
  check_link0_resources(task, "m\033[2J/job_0001.gjf", "%nprocshared=8\n", warnings);
  check_link0_resources(task, "m\r/job_0001.gjf", "%mem=1GB\n", warnings);
  ASSERT_EQ(warnings.size(), 2U);
  EXPECT_EQ(warnings[0].message,
            "\"m\\033[2J/job_0001.gjf\":1: %nprocshared=8, but --cpus=4: Gaussian would use "
            "more processors than Slurm gives it");
  EXPECT_EQ(warnings[1].message,
            "\"m\\r/job_0001.gjf\": no %nprocshared line, but --cpus=4: Gaussian would use "
            "fewer processors than Slurm gives it");
}

// The %mem suggested for --mem: a tenth left beyond it, at least 512 MiB
// from 1 GiB on, rounded down to 100 MB.
TEST(Link0, MemorySuggested) {
  constexpr uint64_t M = 1024 * 1024;
  const std::pair<uint64_t, const char*> cases[] = {
      {4096 * M, "%mem=3500MB"},   {8192 * M, "%mem=7300MB"}, {1024 * M, "%mem=500MB"},
      {65536 * M, "%mem=58900MB"}, {600 * M, "%mem=500MB"},   {100 * M, "%mem=90MB"},
      {2 * M, "%mem=1MB"},         {5120 * M, "%mem=4600MB"},
  };
  for (const auto& [mem, expected] : cases) {
    TaskResources task;
    task.mem_bytes = mem;
    task.mem_text = std::to_string(mem / M);
    std::vector<ResourceWarning> warnings;
    check_link0_resources(task, "j.gjf", "# hf\n", warnings);
    ASSERT_EQ(warnings.size(), 1U) << mem;
    EXPECT_TRUE(warnings[0].message.ends_with(std::string("set ") + expected))
        << warnings[0].message;
  }
}

TEST(Link0, AWarningOncePerKindWithTheFilesAlike) {
  TaskResources task;
  task.cpus = 4;
  task.mem_bytes = 8ULL << 30;
  task.mem_text = "8G";
  std::vector<ResourceWarning> warnings;
  const std::string both_steps = "%nprocshared=8\n# hf\n\nt\n\n0 1\n\n--Link1--\n%nprocshared=8\n";
  check_link0_resources(task, "m/job_0001.gjf", both_steps, warnings);
  check_link0_resources(task, "m/job_0002.gjf", both_steps, warnings);
  check_link0_resources(task, "m/job_0003.gjf", "%nprocshared=4\n%mem=8GB\n", warnings);
  check_link0_resources(task, "m/job_0004.gjf", "%nprocshared=4\n%mem=7GB\n", warnings);
  check_link0_resources(task, "m/job_0005.gjf", "%mem=1GB\n", warnings);
  // Above nine tenths of --mem, or missing, warns; below says nothing.
  ASSERT_EQ(warnings.size(), 4U);
  EXPECT_EQ(warnings[0].message,
            "m/job_0001.gjf:1: %nprocshared=8, but --cpus=4: Gaussian would use more processors "
            "than Slurm gives it");
  EXPECT_EQ(warnings[0].more, 1);
  EXPECT_EQ(warnings[1].message,
            "m/job_0001.gjf: no %mem line, but --mem=8G (8 GiB): Gaussian would use its own small "
            "default and leave the rest idle: set %mem=7300MB");
  EXPECT_EQ(warnings[1].more, 1);
  EXPECT_EQ(warnings[2].message,
            "m/job_0003.gjf:2: %mem=8GB (8 GiB), more than 90% of --mem=8G (8 GiB): Gaussian "
            "needs memory beyond %mem, and Slurm stops a task that uses more than --mem: set "
            "%mem=7300MB");
  EXPECT_EQ(warnings[3].message,
            "m/job_0005.gjf: no %nprocshared line, but --cpus=4: Gaussian would use fewer "
            "processors than Slurm gives it");
}

}  // namespace
