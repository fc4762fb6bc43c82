// The processors and memory that the Link 0 lines of a Gaussian input ask
// for, step by step.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mbe/slurm/link0_resources.h"

using namespace quindrelax;

namespace {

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

// Which lines are read, and as what: the key in any case and with blanks
// around it, %nproc as the older name; other keys, lines without '=' and
// lines not beginning with '%' are passed over.
TEST(Link0, KeysReadAndPassedOver) {
  struct Case {
    const char* line;
    bool read;
    Link0Kind kind;
    std::optional<uint64_t> value;
  };
  const Case cases[] = {
      {"%nprocshared=16", true, Link0Kind::processors, 16},
      {"%NPROC=3", true, Link0Kind::processors, 3},
      {"% nproc =2", true, Link0Kind::processors, 2},
      {"%nprocshared=0", true, Link0Kind::processors, 0},
      {"%nprocshared=-2", true, Link0Kind::processors, std::nullopt},
      {"%nprocshared=4.5", true, Link0Kind::processors, std::nullopt},
      {"%nprocshared=", true, Link0Kind::processors, std::nullopt},
      {"%MEM=2gw", true, Link0Kind::memory, 16ULL << 30},
      {"%mem=1000", true, Link0Kind::memory, 8000},
      {"%mem=", true, Link0Kind::memory, std::nullopt},
      {"%nprocs=4", false, Link0Kind::processors, std::nullopt},
      {"%cpu=0-7", false, Link0Kind::processors, std::nullopt},
      {"%memory=1GB", false, Link0Kind::processors, std::nullopt},
      {"%nprocshared", false, Link0Kind::processors, std::nullopt},
      {"nprocshared=4", false, Link0Kind::processors, std::nullopt},
      {"#p %mem=1GB", false, Link0Kind::processors, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<Link0Setting> got = link0_resources(std::string("\n") + c.line + "\n");
    ASSERT_EQ(got.size(), c.read ? 1U : 0U) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(got[0].line, 2) << c.line;
    EXPECT_EQ(got[0].kind, c.kind) << c.line;
    EXPECT_EQ(got[0].text, c.line);
    EXPECT_EQ(got[0].value, c.value) << c.line;
  }
}

// The last line without a line end is read; an empty input has none.
TEST(Link0, TheLastLineWithoutItsEnd) {
  EXPECT_TRUE(link0_resources("").empty());
  const std::vector<Link0Setting> got = link0_resources("# hf\n\n%mem=2MB");
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(got[0].line, 3);
  EXPECT_EQ(got[0].value, 2ULL << 20);
}

}  // namespace
