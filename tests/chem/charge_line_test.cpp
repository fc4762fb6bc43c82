// The job steps of templates and their charge-and-multiplicity lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chem/charge_line.h"

using namespace quindrelax;

namespace {

struct ExpectedStep {
  int64_t charge_line;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  bool from_checkpoint = false;
};

struct Case {
  const char* name;
  const char* text;
  bool has_route;
  std::vector<ExpectedStep> steps;
  int64_t unreadable_line;      // 0: every step read
  const char* unreadable_part;  // a part of the sentence
};

const Case cases[] = {
    {"one step", "#p hf/sto-3g\n\nwater\n\n0 1\n[GEOMETRY]\n\n", true, {{5, {{0, 1}}}}, 0, ""},
    {"Link 0 lines",
     "%nprocshared=4\n%mem=4GB\n%chk=w.chk\n#p b3lyp/6-31g(d) sp\n\nwater\n\n-1 2\n"
     "[GEOMETRY]\n\n",
     true,
     {{8, {{-1, 2}}}},
     0,
     ""},
    {"a route of two lines",
     "#p hf\n  scf=tight\n\ntitle\n\n0 1\n[GEOMETRY]\n",
     true,
     {{6, {{0, 1}}}},
     0,
     ""},
    {"a title of two lines",
     "#p hf\n\nfirst title line\nsecond title line\n\n1 1\n[GEOMETRY]\n",
     true,
     {{6, {{1, 1}}}},
     0,
     ""},
    {"an empty title", "#p hf\n\n\n0 1\n[GEOMETRY]\n", true, {{4, {{0, 1}}}}, 0, ""},
    {"blanks and tabs",
     "  %mem=1GB\n #p hf\n \t\nt\n\t\n\t+2  3 \n[GEOMETRY]\n",
     true,
     {{6, {{2, 3}}}},
     0,
     ""},
    {"CR LF lines", "#p hf\r\n\r\nt\r\n\r\n0 1\r\n[GEOMETRY]\r\n", true, {{5, {{0, 1}}}}, 0, ""},
    {"two steps",
     "%chk=a\n#p opt\n\nopt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%chk=a\n#p freq "
     "geom=check\n\nfreq\n\n0 3\n\n",
     true,
     {{6, {{0, 1}}}, {15, {{0, 3}}}},
     0,
     ""},
    {"--Link1-- in other letters",
     "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n --LINK1-- \n#p mp2\n\nt\n\n"
     "0 1\n[GEOMETRY]\n",
     true,
     {{5, {{0, 1}}}, {13, {{0, 1}}}},
     0,
     ""},
    {"a step from the checkpoint",
     "#p opt\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%chk=a\n"
     "#p freq Geom=AllCheck guess=read\n\n",
     true,
     {{5, {{0, 1}}}, {0, {}, true}},
     0,
     ""},
    {"a step from the checkpoint, the short spelling",
     "#p opt\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%chk=a\n"
     "#p freq Geom=AllChk guess=read\n\n",
     true,
     {{5, {{0, 1}}}, {0, {}, true}},
     0,
     ""},
    {"the checkpoint, the text ending with the route",
     "%chk=a\n#p geom=allcheck guess=read\n",
     true,
     {{0, {}, true}},
     0,
     ""},
    {"Fragment= pairs",
     "#p counterpoise=2\n\ndimer\n\n0 1 0 1 0 1\nO(Fragment=1) 0 0 0\n",
     true,
     {{5, {{0, 1}, {0, 1}, {0, 1}}}},
     0,
     ""},
    {"commas as separators",
     "#p hf\n\nt\n\n-1,2,0,1,-1,2\n[GEOMETRY]\n",
     true,
     {{5, {{-1, 2}, {0, 1}, {-1, 2}}}},
     0,
     ""},
    {"a comment after the pairs",
     "#p hf\n\nt\n\n0 1 ! neutral\n[GEOMETRY]\n",
     true,
     {{5, {{0, 1}}}},
     0,
     ""},
    {"no route section", "[GEOMETRY]\n", false, {}, 1, "before the route section"},
    {"an empty text", "", false, {}, 1, "no route section"},
    {"only Link 0 lines", "%mem=1GB\n", false, {}, 1, "no route section"},
    {"the marker where the charges belong",
     "#p hf\n\nt\n\n[GEOMETRY]\n",
     true,
     {{0, {}}},
     5,
     "\"[GEOMETRY]\" is not an integer"},
    {"charges and text on one line",
     "#p hf\n\nt\n\n0 1 [GEOMETRY]\n",
     true,
     {{0, {}}},
     5,
     "not an integer"},
    {"an odd count", "#p hf\n\nt\n\n0 1 0\n[GEOMETRY]\n", true, {{0, {}}}, 5, "3 numbers"},
    {"multiplicity 0", "#p hf\n\nt\n\n0 0\n[GEOMETRY]\n", true, {{0, {}}}, 5, "0 is less than 1"},
    {"a charge too large",
     "#p hf\n\nt\n\n99999999999 1\n",
     true,
     {{0, {}}},
     5,
     "\"99999999999\" is out of range"},
    {"no title", "#p hf\n\n0 1\n[GEOMETRY]\n\n", true, {{0, {}}}, 3, "after its title section"},
    {"no blank line after the title",
     "#p hf\n\ntitle\n0 1\n[GEOMETRY]\n",
     true,
     {{0, {}}},
     3,
     "within its title section"},
    {"a route without its blank line", "#p hf\n", true, {{0, {}}}, 1, "no blank line after it"},
    {"the text ends after the route", "#p hf\n\n", true, {{0, {}}}, 1, "after its route section"},
    {"the text ends after the title",
     "#p hf\n\nt\n\n",
     true,
     {{0, {}}},
     3,
     "after its title section"},
    {"a line before the route",
     "%mem=1GB\nwater\n#p hf\n\nt\n\n0 1\n",
     true,
     {},
     2,
     "not a Link 0 command"},
    {"--Link1-- and nothing after it",
     "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n\n",
     true,
     {{5, {{0, 1}}}},
     9,
     "job step 2 has no route section"},
    {"--Link1-- before the charge line",
     "#p hf\n\nt\n--Link1--\n#p hf\n\nt\n\n0 1\n",
     true,
     {{0, {}}, {9, {{0, 1}}}},
     3,
     "--Link1-- of line 4"},
    {"the second step unreadable",
     "#p hf\n\nt\n\n0 1\n\n--Link1--\n#p freq\n\nt\n\nx y\n",
     true,
     {{5, {{0, 1}}}, {0, {}}},
     12,
     "job step 2 should hold"},
};

TEST(JobSteps, TemplatesAsGaussianReadsThem) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Line by line, as a copy of the template meets them.
    JobSteps s;
    std::vector<int64_t> told;
    std::string_view text = c.text;
    int64_t n = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++n;
      if (read_step_line(s, line)) told.push_back(n);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    end_job_steps(s);
    EXPECT_EQ(s.has_route, c.has_route);
    EXPECT_EQ(s.unreadable_line, c.unreadable_line) << s.unreadable;
    EXPECT_NE(s.unreadable.find(c.unreadable_part), std::string::npos) << s.unreadable;
    EXPECT_EQ(every_step_read(s), c.unreadable_line == 0);
    std::vector<int64_t> charge_lines;
    ASSERT_EQ(s.steps.size(), c.steps.size());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      const JobStep& got = s.steps[k];
      EXPECT_EQ(got.charge_line, c.steps[k].charge_line) << "step " << k + 1;
      EXPECT_EQ(got.from_checkpoint, c.steps[k].from_checkpoint) << "step " << k + 1;
      std::vector<std::pair<int32_t, int32_t>> pairs;
      for (const ChargePair& p : got.pairs) pairs.emplace_back(p.charge, p.multiplicity);
      EXPECT_EQ(pairs, c.steps[k].pairs) << "step " << k + 1;
      if (got.charge_line > 0) charge_lines.push_back(got.charge_line);
    }
    // The lines the reader called charge lines are the steps' own.
    EXPECT_EQ(told, charge_lines);
    // The whole text read at once gives the same.
    const JobSteps whole = read_job_steps(c.text);
    EXPECT_EQ(whole.unreadable_line, s.unreadable_line);
    EXPECT_EQ(whole.unreadable, s.unreadable);
    EXPECT_EQ(whole.steps.size(), s.steps.size());
  }
}

TEST(ChargePairs, LinesOfPairs) {
  struct PairCase {
    const char* line;
    bool ok;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const char* why;
  };
  const PairCase pair_cases[] = {
      {"0 1", true, {{0, 1}}, ""},
      {"  -2   1  ", true, {{-2, 1}}, ""},
      {"+1 2", true, {{1, 2}}, ""},
      {"0,1", true, {{0, 1}}, ""},
      {"0 , 1 ,, 1 2", true, {{0, 1}, {1, 2}}, ""},
      {"-2147483648 2147483647", true, {{-2147483648, 2147483647}}, ""},
      {"", false, {}, "the line is blank"},
      {"! only a comment", false, {}, "the line is blank"},
      {"0", false, {}, "1 numbers"},
      {"0 1.0", false, {}, "\"1.0\" is not an integer"},
      {"++1 1", false, {}, "\"++1\" is not an integer"},
      // One sign at most: Gaussian reads no "+-1" as -1.
      {"+-1 1", false, {}, "\"+-1\" is not an integer"},
      {"0 1\r", true, {{0, 1}}, ""},
      {"0 1\033[2J", false, {}, "\"1\\033[2J\" is not an integer"},
      {"0 123456789012345678901234567890123",
       false,
       {},
       "\"123456789012345678901234567890...\" is out of range (beyond a 32-bit integer)"},
      {"0 -1", false, {}, "the multiplicity -1 is less than 1"},
      // Integers beyond the range are called so, not numbers that are none.
      {"2147483648 1", false, {}, "\"2147483648\" is out of range (beyond a 32-bit integer)"},
      {"99999999999 1", false, {}, "\"99999999999\" is out of range (beyond a 32-bit integer)"},
      {"-2147483649 1", false, {}, "\"-2147483649\" is out of range (beyond a 32-bit integer)"},
      {"0 +2147483648", false, {}, "\"+2147483648\" is out of range (beyond a 32-bit integer)"},
  };
  for (const PairCase& c : pair_cases) {
    SCOPED_TRACE(c.line);
    std::vector<ChargePair> pairs;
    std::string why;
    EXPECT_EQ(read_charge_pairs(c.line, pairs, why), c.ok);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const ChargePair& p : pairs) got.emplace_back(p.charge, p.multiplicity);
    if (c.ok) {
      EXPECT_EQ(got, c.pairs);
    }
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

}  // namespace

namespace {

// Real Gaussian inputs, which Gaussian read: every step of each is read,
// with a charge line wherever the geometry is not taken from the checkpoint.
TEST(JobSteps, RealInputs) {
  const std::filesystem::path folder =
      std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "tests/data/gaussian";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("LICENSE", 0) == 0) continue;
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const JobSteps s = read_job_steps(text);
    EXPECT_TRUE(s.has_route);
    EXPECT_TRUE(every_step_read(s)) << s.unreadable_line << ": " << s.unreadable;
    for (const JobStep& step : s.steps) {
      EXPECT_EQ(step.charge_line == 0, step.from_checkpoint) << "step at " << step.first_line;
    }
    ++read;
  }
  EXPECT_GT(read, 40);
}

}  // namespace
