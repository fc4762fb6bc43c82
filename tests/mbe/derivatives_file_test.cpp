// The files of job gradients and Hessians: what is read, and each error
// with its line.
#include "mbe/collect/derivatives_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quindrelax;

namespace {

TEST(DerivativesFile, ReadsEachJobsRows) {
  // Job 1 of two atom lines, job 2 of one; comments, blank lines, CR LF,
  // D exponents.
  const std::string text =
      "# gradients\n"
      "job 2\r\n"
      "  0.5 -0.25 1D-3\n"
      "\n"
      "job 1  # first\n"
      "1 2 3\n"
      "-4 -5 -6.5E+1\n";
  std::map<int32_t, GivenDerivative> given;
  std::string error;
  ASSERT_TRUE(parse_derivatives(text, "g.txt", Derivative::gradient, {2, 1}, given, error))
      << error;
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[1].values, (std::vector<double>{1, 2, 3, -4, -5, -65}));
  EXPECT_EQ(given[1].line, 5);
  EXPECT_EQ(given[2].values, (std::vector<double>{0.5, -0.25, 1e-3}));
}

TEST(DerivativesFile, ReadsAHessianOfThreeRowsAnAtom) {
  std::string text = "job 1\n";
  for (int r = 0; r < 3; ++r) text += std::to_string(r) + " 1 2\n";
  std::map<int32_t, GivenDerivative> given;
  std::string error;
  ASSERT_TRUE(parse_derivatives(text, "h.txt", Derivative::hessian, {1}, given, error)) << error;
  EXPECT_EQ(given[1].values, (std::vector<double>{0, 1, 2, 1, 1, 2, 2, 1, 2}));
}

struct Broken {
  const char* name;
  Derivative kind;
  std::string text;
  std::string error;
};

TEST(DerivativesFile, NamesWhatIsWrongAndWhere) {
  const std::vector<Broken> cases = {
      {"a row first", Derivative::gradient, "1 2 3\n",
       "g.txt:1: a row before the first \"job N\" line"},
      {"no number", Derivative::gradient, "job one\n",
       "g.txt:1: expected \"job N\", a job number after the word job"},
      {"outside", Derivative::gradient, "job 3\n",
       "g.txt:1: job 3 is not in jobs.tsv (jobs 1 to 2)"},
      {"twice", Derivative::gradient, "job 2\n0 0 0\njob 2\n",
       "g.txt:3: job 2 is given twice (first on line 1)"},
      {"two values", Derivative::gradient, "job 2\n1 2\n",
       "g.txt:2: job 2: 2 values, not the 3 of its rows gx gy gz, one per atom line of its job "
       "file"},
      {"too few rows", Derivative::gradient, "job 1\n1 2 3\njob 2\n0 0 0\n",
       "g.txt:1: job 1 has 1 row, not the 2 rows gx gy gz, one per atom line of its job file"},
      {"too few at the end", Derivative::gradient, "job 1\n1 2 3\n",
       "g.txt:1: job 1 has 1 row, not the 2 rows gx gy gz, one per atom line of its job file"},
      {"too many", Derivative::gradient, "job 2\n1 2 3\n4 5 6\n",
       "g.txt:3: job 2 has more than the 1 rows gx gy gz, one per atom line of its job file"},
      {"not a number", Derivative::gradient, "job 2\n1 x 3\n",
       "g.txt:2: \"x\" is not a finite number"},
      {"beyond range", Derivative::gradient, "job 2\n1 1D999 3\n",
       "g.txt:2: \"1D999\" is not a finite number"},
      {"a Hessian row of a gradient's width", Derivative::hessian, "job 2\n1 2 3 4\n",
       "g.txt:2: job 2: 4 values, not the 3 of its rows of its Hessian, 3 per atom line of its job "
       "file"},
  };
  for (const Broken& c : cases) {
    std::map<int32_t, GivenDerivative> given;
    std::string error;
    EXPECT_FALSE(parse_derivatives(c.text, "g.txt", c.kind, {2, 1}, given, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
