// quindrelax-mbe slurm on folders made by the test: the script written whole
// beside the jobs, kept unless --force replaces it, a relative --program
// named from the folder the script runs in, every job file read (for its
// Link 0 lines) before anything is written, and the warnings.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mbe/commands.h"
#include "support/job_folder.h"
#include "support/option_words.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

struct CommandRun {
  int status;
  std::string out, err;
};

CommandRun slurm(std::vector<std::string> words) {
  words.insert(words.begin(), "slurm");
  OptionWords line(words);
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = slurm_command(line.argc(), line.argv());
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

bool has_line(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

// Two helium monomers and their dimer in the folder `name`.
void make_jobs(const std::string& name, int32_t monomers = 2, int32_t order = 2) {
  std::filesystem::create_directories(name);
  write_helium_folder(name, helium_manifest(monomers, order));
}

TEST(SlurmCommand, TheScriptWrittenAndTheCommandShown) {
  const std::pair<std::string, std::string> folders[] = {
      {"m", "cd m && sbatch jobs.sbatch\n"},
      {"m/", "cd m/ && sbatch jobs.sbatch\n"},
      {"my runs", "cd 'my runs' && sbatch jobs.sbatch\n"},
      {"a/b", "cd a/b && sbatch jobs.sbatch\n"},
  };
  for (const auto& [folder_name, shown] : folders) {
    TempFolder folder("quindrelax-slurm-command", true);
    make_jobs(folder_name);
    const CommandRun run = slurm({"--cpus=1", folder_name});
    EXPECT_EQ(run.status, 0) << folder_name << ": " << run.err;
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(run.err, "");
    std::string base = folder_name;
    if (base.back() != '/') base += '/';
    const std::string script = read_file(base + "jobs.sbatch");
    EXPECT_TRUE(script.starts_with("#!/bin/bash\n")) << folder_name;
    EXPECT_TRUE(has_line(script, "#SBATCH --array=1-3")) << folder_name;
    EXPECT_TRUE(has_line(script, "jobs=3   # rows of jobs.tsv"));
    EXPECT_FALSE(std::filesystem::exists(base + "jobs.sbatch.new"));
  }
}

// An existing script (or anything by its name, a link that leads nowhere
// too) is kept; --force replaces it.
TEST(SlurmCommand, AnExistingScriptKeptUnlessForced) {
  TempFolder folder("quindrelax-slurm-command", true);
  make_jobs("m");
  write_file("m/jobs.sbatch", "mine\n");
  const CommandRun kept = slurm({"m"});
  EXPECT_EQ(kept.status, 2);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "quindrelax-mbe: m/jobs.sbatch exists: give --force to replace it\n");
  EXPECT_EQ(read_file("m/jobs.sbatch"), "mine\n");

  const CommandRun forced = slurm({"--force", "--cpus=1", "--mem=100M", "m"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(has_line(read_file("m/jobs.sbatch"), "#SBATCH --mem=100M"));

  std::filesystem::remove("m/jobs.sbatch");
  std::filesystem::create_symlink("nowhere", "m/jobs.sbatch");
  EXPECT_EQ(slurm({"m"}).status, 2);
  EXPECT_TRUE(std::filesystem::is_symlink("m/jobs.sbatch"));
  EXPECT_FALSE(std::filesystem::exists("m/nowhere"));
}

// The script runs in the folder of the jobs: a program named by a relative
// path is named by its path from there; a bare command word or an absolute
// path stays as it is.
TEST(SlurmCommand, ARelativeProgramNamedFromTheFolder) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--program=./run_g16"}, "program=(\"../run_g16\")"},
      {{"--program=tools/g16 -x"}, "program=(\"../tools/g16\" \"-x\")"},
      {{"--program=m/run"}, "program=(\"./run\")"},
      {{"--program=/opt/g16/g16"}, "program=(\"/opt/g16/g16\")"},
      {{"--program=g09"}, "program=(\"g09\")"},
      {{}, "program=(\"g16\")"},
  };
  for (const auto& [options, line] : cases) {
    TempFolder folder("quindrelax-slurm-command", true);
    make_jobs("m");
    std::vector<std::string> words = options;
    words.push_back("--cpus=1");
    words.push_back("m");
    const CommandRun run = slurm(words);
    ASSERT_EQ(run.status, 0) << line << ": " << run.err;
    EXPECT_TRUE(read_file("m/jobs.sbatch").find("\n" + line + "   # runs one job") !=
                std::string::npos)
        << line;
  }
}

// Every job file must be there before the script is written; the manifest
// too.
TEST(SlurmCommand, NothingWrittenWithoutEveryJobFile) {
  TempFolder folder("quindrelax-slurm-command", true);
  make_jobs("m");
  std::filesystem::remove("m/job_0002.gjf");
  const CommandRun run = slurm({"m"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("quindrelax-mbe: m/job_0002.gjf: cannot be read: ")) << run.err;
  EXPECT_FALSE(std::filesystem::exists("m/jobs.sbatch"));
  EXPECT_FALSE(std::filesystem::exists("m/jobs.sbatch.new"));
  std::filesystem::remove("m/jobs.tsv");
  const CommandRun none = slurm({"m"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.starts_with("quindrelax-mbe: m/jobs.tsv")) << none.err;
}

// The Link 0 lines of the job files held against the task: one warning per
// kind, the files alike counted; the script is written still.
TEST(SlurmCommand, WarningsOfTheJobFiles) {
  TempFolder folder("quindrelax-slurm-command", true);
  make_jobs("m");
  for (const char* job : {"m/job_0001.gjf", "m/job_0003.gjf"})
    write_file(job, "%nprocshared=8\n" + helium_job_input({1}));
  const CommandRun run = slurm({"--cpus=4", "m"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quindrelax-mbe: warning: m/job_0001.gjf:1: %nprocshared=8, but --cpus=4: Gaussian "
            "would use more processors than Slurm gives it (and 1 more job file alike)\n"
            "quindrelax-mbe: warning: m/job_0002.gjf: no %nprocshared line, but --cpus=4: "
            "Gaussian would use fewer processors than Slurm gives it\n");
  EXPECT_TRUE(std::filesystem::exists("m/jobs.sbatch"));
}

// More tasks than Slurm's default array allows is warned of; the default
// share keeps within it.
TEST(SlurmCommand, MoreTasksThanTheDefaultArray) {
  TempFolder folder("quindrelax-slurm-command", true);
  make_jobs("m", 1001, 1);
  const CommandRun one_each = slurm({"--jobs-per-task=1", "--cpus=1", "m"});
  EXPECT_EQ(one_each.status, 0);
  EXPECT_EQ(one_each.err,
            "quindrelax-mbe: warning: 1001 tasks: Slurm's default MaxArraySize (1001) allows at "
            "most 1000; sbatch refuses the array unless the cluster allows more (a larger "
            "--jobs-per-task gives fewer tasks)\n");
  EXPECT_TRUE(has_line(read_file("m/jobs.sbatch"), "#SBATCH --array=1-1001"));
  const CommandRun shared = slurm({"--force", "--cpus=1", "m"});
  EXPECT_EQ(shared.status, 0);
  EXPECT_EQ(shared.err, "");
  EXPECT_TRUE(has_line(read_file("m/jobs.sbatch"), "#SBATCH --array=1-501"));
}

}  // namespace
