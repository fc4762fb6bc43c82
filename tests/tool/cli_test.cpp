// The command-line kit: the program's name in every message, usage errors
// and their status, the --version text and the checked flush of standard
// output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tool/cli.h"

using namespace quindrelax;

namespace {

// Each test names the program itself, as an entry point does first.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override { name_program(nullptr, PLAN_PROGRAM); }
};

TEST_F(Cli, NameProgramNamesTheMessagesAndTheOptionParser) {
  struct Case {
    const char* name;
    std::string option_name;  // what argv[0] holds afterwards
  };
  const std::string long_name(80, 'q');
  const Case cases[] = {
      {PLAN_PROGRAM, "quindrelax-plan"},
      {MBE_PROGRAM, "quindrelax-mbe"},
      // argv[0] holds a copy of 63 characters at most (a buffer of 64).
      {long_name.c_str(), std::string(63, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char started_as[] = "/usr/local/bin/whatever";
    char* argv[] = {started_as, nullptr};
    name_program(argv, c.name);
    EXPECT_EQ(std::string_view(program_name()), c.name);
    EXPECT_EQ(std::string(argv[0]), c.option_name);
  }
  // Without arguments (a test, a fuzz target) only the messages are named.
  name_program(nullptr, MBE_PROGRAM);
  EXPECT_EQ(std::string_view(program_name()), "quindrelax-mbe");
  char* empty[] = {nullptr};
  name_program(empty, PLAN_PROGRAM);
  EXPECT_EQ(std::string_view(program_name()), "quindrelax-plan");
}

TEST_F(Cli, UsageErrorsGoToStandardErrorWithStatus64) {
  struct Case {
    std::string_view command;
    std::string_view message;
    const char* stderr_text;
  };
  const Case cases[] = {
      {"check", "missing operand",
       "quindrelax-plan: missing operand\n"
       "Try 'quindrelax-plan check --help' for more information.\n"},
      {"", "unknown command 'chek'",
       "quindrelax-plan: unknown command 'chek'\n"
       "Try 'quindrelax-plan --help' for more information.\n"},
      // Without a message (the option parser has said it) only the pointer.
      {"suggest", "", "Try 'quindrelax-plan suggest --help' for more information.\n"},
      {"", "", "Try 'quindrelax-plan --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stderr_text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = usage_error(c.command, c.message);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 64);  // EX_USAGE of BSD's sysexits.h
    EXPECT_EQ(err, c.stderr_text);
    EXPECT_EQ(out, "");
  }
}

TEST_F(Cli, SayErrorNamesTheProgram) {
  name_program(nullptr, MBE_PROGRAM);
  testing::internal::CaptureStderr();
  say_error("jobs.tsv: no such file");
  say_error("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quindrelax-mbe: jobs.tsv: no such file\nquindrelax-mbe: \n");
}

TEST_F(Cli, WriteOutWritesTheBytesAsTheyAre) {
  testing::internal::CaptureStdout();
  write_out(stdout, std::string_view("a\0b\r\n", 5));
  write_out(stdout, "");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("a\0b\r\n", 5));
}

TEST_F(Cli, VersionIsThreeNumbers) {
  const std::string version = quindrelax_version();
  // MAJOR.MINOR.PATCH, each a run of digits.
  int dots = 0;
  bool digit_before = false;
  for (char c : version) {
    if (c == '.') {
      EXPECT_TRUE(digit_before) << version;
      ++dots;
      digit_before = false;
    } else {
      EXPECT_TRUE(c >= '0' && c <= '9') << version;
      digit_before = true;
    }
  }
  EXPECT_EQ(dots, 2) << version;
  EXPECT_TRUE(digit_before) << version;
}

TEST_F(Cli, PrintVersionWritesTheGnuTextAndSucceeds) {
  for (const char* name : {PLAN_PROGRAM, MBE_PROGRAM}) {
    SCOPED_TRACE(name);
    name_program(nullptr, name);
    testing::internal::CaptureStdout();
    const int status = print_version();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, std::string(name) + " (quindrelax) " + quindrelax_version() +
                       "\n"
                       "Copyright (C) 2026 the quindrelax developers\n"
                       "License MIT: <https://opensource.org/licenses/MIT>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n");
  }
}

TEST_F(Cli, FinishKeepsTheStatusWhenTheOutputIsWritten) {
  for (int status : {0, 1, 2, 64}) {
    SCOPED_TRACE(status);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::fputs("done\n", stdout);
    EXPECT_EQ(finish(status), status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "done\n");
  }
}

#ifdef __linux__
// Output that cannot be written (a full disk: /dev/full refuses every write
// with ENOSPC) makes any status a failure, 2, with a message; the child
// process keeps the test's own standard output untouched.
TEST_F(Cli, FinishFailsWhenTheOutputCannotBeWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    EXPECT_EXIT(
        {
          if (std::freopen("/dev/full", "w", stdout) == nullptr) std::_Exit(99);
          std::fputs("lost\n", stdout);
          std::_Exit(finish(status));
        },
        testing::ExitedWithCode(2), "quindrelax-plan: write error on standard output\n");
  }
}
#endif

}  // namespace
