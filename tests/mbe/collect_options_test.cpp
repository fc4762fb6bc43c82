// The options of quindrelax-mbe collect: each command line and the options
// it gives, or the usage error it is refused with (status 64).
#include "mbe/collect/collect_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/option_words.h"

using namespace quindrelax;

namespace {

// What the options hold beyond the defaults.
std::string described(const CollectOptions& o) {
  std::string text;
  auto add = [&text](const std::string& field) {
    if (!text.empty()) text += ' ';
    text += field;
  };
  if (o.kind != "scf") add("kind=" + o.kind);
  if (o.kind_given) add("kind_given");
  if (!o.energies.empty()) add("energies=" + o.energies);
  if (!o.bsse.empty()) add("bsse=" + o.bsse);
  if (o.json) add("json");
  if (o.partial) add("partial");
  if (o.all_failures) add("all_failures");
  if (!o.plot.empty()) add("plot=" + o.plot);
  if (o.derivatives.gradient) add("gradient");
  if (!o.derivatives.gradients_file.empty()) add("gradients=" + o.derivatives.gradients_file);
  if (o.derivatives.hessian) add("hessian");
  if (!o.derivatives.hessians_file.empty()) add("hessians=" + o.derivatives.hessians_file);
  if (o.dir != "mbe") add("dir=" + o.dir);
  return text;
}

struct Line {
  std::vector<std::string> words;  // after the command word
  int status;                      // -1: go on
  std::string result;              // the options, or the first line on standard error
};

int parse(const std::vector<std::string>& after, CollectOptions& options, std::string& err) {
  std::vector<std::string> words{"collect"};
  words.insert(words.end(), after.begin(), after.end());
  OptionWords line(words);
  testing::internal::CaptureStderr();
  const int status = parse_collect_options(line.argc(), line.argv(), options);
  err = testing::internal::GetCapturedStderr();
  return status;
}

TEST(CollectOptions, EachCommandLine) {
  const std::string hint = "Try 'quindrelax-mbe collect --help' for more information.\n";
  const Line cases[] = {
      {{}, -1, ""},
      {{"runs/m"}, -1, "dir=runs/m"},
      {{"--energy=mp2"}, -1, "kind=mp2 kind_given"},
      {{"--energy", "ccsd(t)"}, -1, "kind=ccsd(t) kind_given"},
      {{"--energy=HF"}, -1, "kind=HF kind_given"},
      // Given as the default, still given: the route is not asked.
      {{"--energy=scf"}, -1, "kind_given"},
      {{"--energies=e.txt", "m"}, -1, "energies=e.txt dir=m"},
      {{"--bsse=vmfc"}, -1, "bsse=vmfc"},
      {{"--bsse=cp", "--bsse=nocp"}, -1, "bsse=nocp"},
      {{"--json", "--partial", "--all-failures", "--plot=p.svg"},
       -1,
       "json partial all_failures plot=p.svg"},
      // The derivatives: from the jobs' own files, or from a file of them.
      {{"--gradient"}, -1, "gradient"},
      {{"--hessian", "--json"}, -1, "json hessian"},
      {{"--gradients=g.txt"}, -1, "gradient gradients=g.txt"},
      {{"--hessians", "h.txt", "--gradient"}, -1, "gradient hessian hessians=h.txt"},
      {{"--energies=e.txt", "--gradients=g.txt"}, -1, "energies=e.txt gradient gradients=g.txt"},
      // Options after the folder are options still.
      {{"m", "--json"}, -1, "json dir=m"},
      {{"--", "--json"}, -1, "dir=--json"},
      {{"--energy="},
       64,
       "quindrelax-mbe: invalid energy kind '': scf, mp2, ccsd(t) or a key of the summary "
       "archive"},
      {{"--energy=HF=1"},
       64,
       "quindrelax-mbe: invalid energy kind 'HF=1': scf, mp2, ccsd(t) or a key of the summary "
       "archive"},
      {{"--energy=mp2,mp3"},
       64,
       "quindrelax-mbe: invalid energy kind 'mp2,mp3': scf, mp2, ccsd(t) or a key of the "
       "summary archive"},
      {{"--energy=a b"},
       64,
       "quindrelax-mbe: invalid energy kind 'a b': scf, mp2, ccsd(t) or a key of the summary "
       "archive"},
      {{"--energy=a\\b"},
       64,
       "quindrelax-mbe: invalid energy kind 'a\\b': scf, mp2, ccsd(t) or a key of the summary "
       "archive"},
      {{"--energy=mp2\033[2J"},
       64,
       "quindrelax-mbe: invalid energy kind \"mp2\\033[2J\": scf, mp2, ccsd(t) or a key of the "
       "summary archive"},
      {{"--energies="}, 64, "quindrelax-mbe: --energies needs a file name"},
      {{"--plot="}, 64, "quindrelax-mbe: --plot names no file"},
      {{"--gradients="}, 64, "quindrelax-mbe: --gradients needs a file name"},
      {{"--hessians="}, 64, "quindrelax-mbe: --hessians needs a file name"},
      {{"--gradient=yes"}, 64, ""},
      {{"--bsse=bb"}, 64, "quindrelax-mbe: invalid bsse 'bb': nocp, cp or vmfc"},
      {{"--bsse=cp,nocp"}, 64, "quindrelax-mbe: invalid bsse 'cp,nocp': nocp, cp or vmfc"},
      {{"--bsse=NOCP"}, 64, "quindrelax-mbe: invalid bsse 'NOCP': nocp, cp or vmfc"},
      {{"--energy=mp2", "--energies=e.txt"},
       64,
       "quindrelax-mbe: --energy reads the logs; --energies takes the energies from a file"},
      {{"--energies=e.txt", "--energy=mp2"},
       64,
       "quindrelax-mbe: --energy reads the logs; --energies takes the energies from a file"},
      {{"m", "n"}, 64, "quindrelax-mbe: collect takes one folder"},
      {{"--frobnicate"}, 64, ""},
      {{"--json=yes"}, 64, ""},
      {{"--energy"}, 64, ""},
  };
  for (const Line& c : cases) {
    CollectOptions options;
    std::string err;
    const int status = parse(c.words, options, err);
    const std::string first = c.words.empty() ? "" : c.words[0];
    EXPECT_EQ(status, c.status) << first << ": " << err;
    if (c.status == -1) {
      EXPECT_EQ(described(options), c.result) << first;
      EXPECT_EQ(err, "") << first;
      continue;
    }
    ASSERT_TRUE(err.ends_with(hint)) << err;
    const std::string before = err.substr(0, err.size() - hint.size());
    if (c.result.empty()) {
      // getopt_long's own sentence names the program and the option.
      EXPECT_TRUE(before.starts_with("quindrelax-mbe: ")) << before;
      EXPECT_NE(before.find(first.substr(2, first.find('=') - 2)), std::string::npos) << before;
    } else {
      EXPECT_EQ(before, c.result + "\n");
    }
  }
}

TEST(CollectOptions, HelpAndVersion) {
  for (const char* word : {"--help", "--version"}) {
    OptionWords line{"collect", word, "--bsse=bad"};
    CollectOptions options;
    testing::internal::CaptureStdout();
    const int status = parse_collect_options(line.argc(), line.argv(), options);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << word;
    EXPECT_TRUE(out.starts_with(word == std::string("--help") ? "Usage: quindrelax-mbe collect"
                                                              : "quindrelax-mbe (quindrelax) "))
        << out;
  }
}

}  // namespace
