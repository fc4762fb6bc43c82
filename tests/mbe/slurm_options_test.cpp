// The options of quindrelax-mbe slurm: each command line and the request it
// gives, or the usage error it is refused with (status 64).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbe/slurm/slurm_options.h"
#include "support/option_words.h"

using namespace quindrelax;

namespace {

// What a request holds beyond the defaults, one "name=value" per field.
std::string described(const SlurmOptions& o) {
  const SlurmScript& s = o.script;
  std::string text;
  auto add = [&text](const std::string& field) {
    if (!text.empty()) text += ' ';
    text += field;
  };
  if (s.program != std::vector<std::string>{"g16"}) {
    std::string words;
    for (const std::string& w : s.program) words += "[" + w + "]";
    add("program=" + words);
  }
  if (s.formchk != std::vector<std::string>{"formchk"}) {
    std::string words;
    for (const std::string& w : s.formchk) words += "[" + w + "]";
    add("formchk=" + words);
  }
  if (s.max_running != 0) add("max_running=" + std::to_string(s.max_running));
  if (o.jobs_per_task != 0) add("jobs_per_task=" + std::to_string(o.jobs_per_task));
  if (s.cpus != 0) add("cpus=" + std::to_string(s.cpus));
  if (!s.mem.empty()) add("mem=" + s.mem);
  if (!s.partition.empty()) add("partition=" + s.partition);
  if (!s.time.empty()) add("time=" + s.time + "(" + std::to_string(s.time_limit_seconds) + "s)");
  if (!s.account.empty()) add("account=" + s.account);
  for (const std::string& line : s.setup) add("setup=[" + line + "]");
  if (!s.scratch.empty()) add("scratch=" + s.scratch);
  if (o.force) add("force");
  if (o.folder != "mbe") add("folder=" + o.folder);
  return text;
}

struct Accepted {
  std::vector<std::string> words;  // after the command word
  std::string request;
};

TEST(SlurmOptions, EachCommandLineAndItsRequest) {
  const Accepted cases[] = {
      {{}, ""},
      {{"runs/m1"}, "folder=runs/m1"},
      {{"--program=./run_g16 -x  y"}, "program=[./run_g16][-x][y]"},
      {{"--program", "g09"}, "program=[g09]"},
      {{"--max-running=5", "--jobs-per-task", "3"}, "max_running=5 jobs_per_task=3"},
      {{"--cpus=8", "--mem=16G"}, "cpus=8 mem=16G"},
      {{"--partition=short,long", "--account=chem.lab-1"},
       "partition=short,long account=chem.lab-1"},
      // The seconds of --time as sbatch reads it: 1 day and 12 hours.
      {{"--time=1-12:00:00"}, "time=1-12:00:00(129600s)"},
      {{"--time=90"}, "time=90(5400s)"},
      {{"--time=UNLIMITED"}, "time=UNLIMITED(0s)"},
      {{"--setup=module load g16", "--setup", "source ~/env"},
       "setup=[module load g16] setup=[source ~/env]"},
      {{"--scratch=${TMPDIR}/g16"}, "scratch=${TMPDIR}/g16"},
      {{"--force", "m"}, "force folder=m"},
      // A later value of an option replaces the earlier one.
      {{"--cpus=2", "--cpus=4"}, "cpus=4"},
      {{"--program=a", "--program=b c"}, "program=[b][c]"},
      {{"--formchk=/opt/g16/formchk -3"}, "formchk=[/opt/g16/formchk][-3]"},
      {{"--no-formchk"}, "formchk="},
      // Options end at the folder: a word after it is a second folder.
      {{"--", "--force"}, "folder=--force"},
      {{"--cpu=3"}, "cpus=3"},  // an unambiguous abbreviation, as getopt_long takes it
  };
  for (const Accepted& c : cases) {
    std::vector<std::string> words{"slurm"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    OptionWords line(words);
    SlurmOptions options;
    testing::internal::CaptureStderr();
    const int status = parse_slurm_options(line.argc(), line.argv(), options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1) << c.request << ": " << err;
    EXPECT_EQ(described(options), c.request);
  }
}

struct Refused {
  std::vector<std::string> words;
  std::string message;  // the first line on standard error; empty: getopt_long's own
};

TEST(SlurmOptions, EachRefusalAndWhy) {
  const Refused cases[] = {
      {{"--max-running=0"}, "invalid --max-running '0': a number of tasks, 1 or more"},
      {{"--max-running=+2"}, "invalid --max-running '+2': a number of tasks, 1 or more"},
      {{"--jobs-per-task=x"}, "invalid --jobs-per-task 'x': a number of jobs, 1 or more"},
      {{"--jobs-per-task=3 "}, "invalid --jobs-per-task '3 ': a number of jobs, 1 or more"},
      {{"--jobs-per-task=99999999999999999999"},
       "invalid --jobs-per-task '99999999999999999999': a number of jobs, 1 or more"},
      {{"--cpus=-1"}, "invalid --cpus '-1': a number of processors, 1 or more"},
      {{"--cpus="}, "invalid --cpus '': a number of processors, 1 or more"},
      {{"--mem=8GB"}, "invalid --mem '8GB': a number and an optional unit K, M, G or T (e.g. 8G)"},
      {{"--partition=a b"},
       "invalid --partition 'a b': names of letters, digits, '_', '-' and '.', separated by "
       "commas"},
      {{"--account=a,b"}, "invalid --account 'a,b': a name of letters, digits, '_', '-' and '.'"},
      {{"--time=2h"},
       "invalid --time '2h': MM, HH:MM:SS, D-HH, D-HH:MM:SS (or another form of sbatch)"},
      {{"--program=  "}, "invalid --program '  ': a command, its words separated by blanks"},
      {{"--formchk="}, "invalid --formchk '': a command, its words separated by blanks"},
      {{"--formchk=a", "--no-formchk"}, "--formchk and --no-formchk: give one of them"},
      {{"--program=g16\nrm"},
       "invalid --program \"g16\\nrm\": a command, its words separated by blanks"},
      {{"--setup= \t"},
       "invalid --setup ' \\t': one line of bash, not blank, without control characters"},
      // A line or folder that holds a control character is refused with
      // that character shown as its C escape, never written to the terminal.
      {{"--setup=echo \033[2J"},
       "invalid --setup 'echo \\033[2J': one line of bash, not blank, without control "
       "characters"},
      {{"--setup=module load g16\nrm -rf ~"},
       "invalid --setup 'module load g16\\nrm -rf ~': one line of bash, not blank, without "
       "control characters"},
      {{"--scratch=/a\rb"},
       "invalid --scratch '/a\\rb': a folder, without control characters, each $ the "
       "beginning of a variable ($NAME or ${NAME})"},
      {{"--scratch=$(rm -rf ~)"},
       "invalid --scratch '$(rm -rf ~)': a folder, without control characters, each $ the "
       "beginning of a variable ($NAME or ${NAME})"},
      {{"m", "n"}, "one folder at most: slurm [OPTION]... [DIR]"},
      {{""}, "invalid folder name: it may not be empty or hold control characters"},
      {{"m\rx"}, "invalid folder name: it may not be empty or hold control characters"},
      {{"--frobnicate"}, ""},
      {{"--cpus"}, ""},
      {{"--force=yes"}, ""},
  };
  for (const Refused& c : cases) {
    std::vector<std::string> words{"slurm"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    OptionWords line(words);
    SlurmOptions options;
    testing::internal::CaptureStderr();
    const int status = parse_slurm_options(line.argc(), line.argv(), options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 64) << words[1];
    const std::string hint = "Try 'quindrelax-mbe slurm --help' for more information.\n";
    ASSERT_TRUE(err.ends_with(hint)) << err;
    const std::string before = err.substr(0, err.size() - hint.size());
    if (c.message.empty()) {
      // getopt_long's own sentence, naming the program and the option (its
      // words differ from one C library to another).
      EXPECT_TRUE(before.starts_with("quindrelax-mbe: ")) << before;
      EXPECT_NE(before.find(c.words[0].substr(2, c.words[0].find('=') - 2)), std::string::npos)
          << before;
    } else {
      EXPECT_EQ(before, "quindrelax-mbe: " + c.message + "\n");
    }
  }
}

// --help and --version end the parse with status 0, their text on standard
// output.
TEST(SlurmOptions, HelpAndVersion) {
  for (const char* word : {"--help", "--version"}) {
    OptionWords line{"slurm", "--cpus=2", word, "--cpus=x"};
    SlurmOptions options;
    testing::internal::CaptureStdout();
    const int status = parse_slurm_options(line.argc(), line.argv(), options);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << word;
    EXPECT_TRUE(out.starts_with(word == std::string("--help")
                                    ? "Usage: quindrelax-mbe slurm [OPTION]... [DIR]\n"
                                    : "quindrelax-mbe (quindrelax) "))
        << out;
  }
}

}  // namespace
