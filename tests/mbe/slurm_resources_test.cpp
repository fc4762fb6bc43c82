// The warnings for job files whose Link 0 lines ask for other processors or
// memory than a Slurm task is given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mbe/slurm/slurm_resources.h"

using namespace quindrelax;

namespace {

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

// One file against one task: what is said, or nothing. A task without
// --cpus has Slurm's one processor; without --mem nothing is said of %mem;
// a value that cannot be read is Gaussian's to refuse, not a warning here.
TEST(Link0, EachFileAgainstTheTask) {
  struct Case {
    int64_t cpus;
    uint64_t mem;
    const char* mem_text;
    const char* input;
    std::vector<std::string> messages;
  };
  constexpr uint64_t G = 1ULL << 30;
  const Case cases[] = {
      {0, 0, "", "%nprocshared=1\n", {}},
      {0, 0, "", "# hf\n", {}},
      {0, 0, "", "%mem=100GB\n", {}},
      {0,
       0,
       "",
       "%nprocshared=2\n",
       {"j.gjf:1: %nprocshared=2, but without --cpus Slurm gives each task 1 processor: "
        "Gaussian would use more processors than Slurm gives it"}},
      {4,
       0,
       "",
       "%chk=a\n%nprocshared=2\n",
       {"j.gjf:2: %nprocshared=2, but --cpus=4: Gaussian would use fewer processors than "
        "Slurm gives it"}},
      {4, 0, "", "%nprocshared=lots\n", {}},
      {4, 0, "", "%NProc=4\n", {}},
      // 90% of 10 GiB is 9216 MiB: that much is room enough, 1 MiB more is not.
      {1, 10 * G, "10G", "%mem=9216MB\n", {}},
      {1, 10 * G, "10G", "%mem=9GB\n", {}},
      {1,
       10 * G,
       "10G",
       "%mem=9217MB\n",
       {"j.gjf:1: %mem=9217MB (9217 MiB), more than 90% of --mem=10G (10 GiB): Gaussian needs "
        "memory beyond %mem, and Slurm stops a task that uses more than --mem: set "
        "%mem=9200MB"}},
      {1, 10 * G, "10G", "%mem=much\n", {}},
  };
  for (const Case& c : cases) {
    TaskResources task;
    task.cpus = c.cpus;
    task.mem_bytes = c.mem;
    task.mem_text = c.mem_text;
    std::vector<ResourceWarning> warnings;
    check_link0_resources(task, "j.gjf", c.input, warnings);
    std::vector<std::string> messages;
    for (const ResourceWarning& w : warnings) messages.push_back(w.message);
    EXPECT_EQ(messages, c.messages) << c.input;
  }
}

// The warnings told one line each, with how many other files say the same.
TEST(Link0, WarningsPrintedWithTheFilesAlike) {
  TaskResources task;
  task.cpus = 2;
  std::vector<ResourceWarning> warnings;
  for (const char* path : {"a.gjf", "b.gjf", "c.gjf"})
    check_link0_resources(task, path, "%nprocshared=1\n", warnings);
  check_link0_resources(task, "d.gjf", "%nprocshared=3\n", warnings);
  check_link0_resources(task, "e.gjf", "%nprocshared=3\n", warnings);
  check_link0_resources(task, "f.gjf", "%nprocshared=2\n", warnings);
  ASSERT_EQ(warnings.size(), 2U);
  testing::internal::CaptureStderr();
  print_resource_warnings(warnings);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quindrelax: warning: a.gjf:1: %nprocshared=1, but --cpus=2: Gaussian would use "
            "fewer processors than Slurm gives it (and 2 more job files alike)\n"
            "quindrelax: warning: d.gjf:1: %nprocshared=3, but --cpus=2: Gaussian would use "
            "more processors than Slurm gives it (and 1 more job file alike)\n");
}

}  // namespace
