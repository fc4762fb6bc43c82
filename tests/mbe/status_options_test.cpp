// The options of quindrelax-mbe status: each command line and the options
// it gives, or the usage error it is refused with (status 64).
#include "mbe/collect/status_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/option_words.h"

using namespace quindrelax;

namespace {

struct Line {
  std::vector<std::string> words;  // after the command word
  int status;                      // -1: go on
  std::string dir;
  bool json, all_failures;
  std::string error;  // the first line on standard error; empty: getopt_long's own
};

TEST(StatusOptions, EachCommandLine) {
  const std::string hint = "Try 'quindrelax-mbe status --help' for more information.\n";
  const Line cases[] = {
      {{}, -1, "mbe", false, false, ""},
      {{"m"}, -1, "m", false, false, ""},
      {{"--json"}, -1, "mbe", true, false, ""},
      {{"--all-failures", "runs/m"}, -1, "runs/m", false, true, ""},
      {{"runs/m", "--json", "--all-failures"}, -1, "runs/m", true, true, ""},
      {{"--js"}, -1, "mbe", true, false, ""},  // an unambiguous abbreviation
      {{"--", "--json"}, -1, "--json", false, false, ""},
      {{"m", "n"}, 64, "", false, false, "quindrelax-mbe: status takes one folder"},
      {{"--energy=mp2"}, 64, "", false, false, ""},
      {{"--json=1"}, 64, "", false, false, ""},
      {{"-j"}, 64, "", false, false, ""},
  };
  for (const Line& c : cases) {
    std::vector<std::string> words{"status"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    OptionWords line(words);
    StatusOptions options;
    testing::internal::CaptureStderr();
    const int status = parse_status_options(line.argc(), line.argv(), options);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string first = c.words.empty() ? "" : c.words[0];
    EXPECT_EQ(status, c.status) << first << ": " << err;
    if (c.status == -1) {
      EXPECT_EQ(options.dir, c.dir) << first;
      EXPECT_EQ(options.json, c.json) << first;
      EXPECT_EQ(options.all_failures, c.all_failures) << first;
      EXPECT_EQ(err, "");
      continue;
    }
    ASSERT_TRUE(err.ends_with(hint)) << err;
    const std::string before = err.substr(0, err.size() - hint.size());
    if (c.error.empty()) {
      EXPECT_TRUE(before.starts_with("quindrelax-mbe: ")) << before;
      EXPECT_NE(before.find(first.substr(first.find_first_not_of('-'), 1)), std::string::npos)
          << before;
    } else {
      EXPECT_EQ(before, c.error + "\n");
    }
  }
}

TEST(StatusOptions, HelpAndVersion) {
  for (const char* word : {"--help", "--version"}) {
    OptionWords line{"status", word, "a", "b"};
    StatusOptions options;
    testing::internal::CaptureStdout();
    const int status = parse_status_options(line.argc(), line.argv(), options);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << word;
    EXPECT_TRUE(out.starts_with(word == std::string("--help") ? "Usage: quindrelax-mbe status"
                                                              : "quindrelax-mbe (quindrelax) "))
        << out;
  }
}

}  // namespace
