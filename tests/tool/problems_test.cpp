// Problems as the reports write them: the line of the text report and the
// JSON object, each with the parts that are set.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tool/problems.h"

using namespace quindrelax;

namespace {

Problem problem(ProblemKind kind, std::string file, int64_t line, int32_t fragment,
                std::string atoms, std::string message) {
  Problem p = make_problem(kind, std::move(file), line, std::move(message));
  p.fragment = fragment;
  p.atoms = std::move(atoms);
  return p;
}

TEST(MakeProblem, TheKindThePlaceAndTheSentence) {
  const Problem p = make_problem(ProblemKind::no_charge_line, "template.gjf", 4, "no charge");
  EXPECT_EQ(p.kind, ProblemKind::no_charge_line);
  EXPECT_EQ(p.file, "template.gjf");
  EXPECT_EQ(p.line, 4);
  EXPECT_EQ(p.message, "no charge");
  // The rest as nothing set.
  EXPECT_EQ(p.fragment, 0);
  EXPECT_EQ(p.atoms, "");
  EXPECT_EQ(p.other_fragment, 0);
  EXPECT_TRUE(p.bonds.empty());
  EXPECT_FALSE(p.ends_tool);
}

TEST(ProblemEffects, FromTheTable) {
  struct Case {
    ProblemKind kind;
    ProblemEffect effect;
    bool fatal;
  };
  const Case cases[] = {
      {ProblemKind::overlap, ProblemEffect::warning, false},
      {ProblemKind::run_error, ProblemEffect::fatal, true},
      {ProblemKind::folder_held, ProblemEffect::fatal, true},
      {ProblemKind::marker_twice, ProblemEffect::unusable, false},
      {ProblemKind::too_dense, ProblemEffect::unreadable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)));
    const Problem p = make_problem(c.kind, "", 0, "x");
    EXPECT_EQ(effect_of(p), c.effect);
    EXPECT_EQ(is_fatal(p), c.fatal);
  }
}

TEST(ProblemLine, ThePartsThatAreSet) {
  struct Case {
    Problem p;
    const char* line;
  };
  const Case cases[] = {
      {problem(ProblemKind::overlap, "<stdin>", 3, 2, "1-3", "atoms in fragment 1 too"),
       "<stdin>:3: overlap (fragment 2, atoms 1-3): atoms in fragment 1 too"},
      // One atom is "atom"; a list or a range is "atoms".
      {problem(ProblemKind::repeated_atom, "<stdin>", 2, 1, "5", "twice"),
       "<stdin>:2: repeated_atom (fragment 1, atom 5): twice"},
      {problem(ProblemKind::repeated_atom, "<stdin>", 2, 1, "5,9", "twice"),
       "<stdin>:2: repeated_atom (fragment 1, atoms 5,9): twice"},
      {problem(ProblemKind::unassigned, "", 0, 0, "12-14", "in no fragment"),
       "unassigned (atoms 12-14): in no fragment"},
      {problem(ProblemKind::empty_fragment, "<stdin>", 5, 4, "", "no atom"),
       "<stdin>:5: empty_fragment (fragment 4): no atom"},
      // Line 0 is the file as a whole.
      {problem(ProblemKind::template_no_marker, "template.gjf", 0, 0, "", "no marker"),
       "template.gjf: template_no_marker: no marker"},
      {problem(ProblemKind::missing_final_line, "mol.xyz", 7, 0, "", "no final line"),
       "mol.xyz:7: missing_final_line: no final line"},
      // A file name with a control character is shown escaped.
      {problem(ProblemKind::path_not_found, "a\nb.xyz", 1, 0, "", "not found"),
       "\"a\\nb.xyz\":1: path_not_found: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(problem_line(c.p), c.line);
  }
}

TEST(ProblemJson, ThePartsThatAreSet) {
  Problem broken =
      problem(ProblemKind::broken_molecule, "<stdin>", 2, 1, "1", "cuts bonds to fragment 2");
  broken.other_fragment = 2;
  broken.bonds = {{1, 3}, {1, 4}};
  Problem run_error =
      problem(ProblemKind::run_error, "<stdin>", 4, 2, "", "the atom number is beyond the file");
  run_error.error = 34;
  run_error.report = "RUN ERROR 34";
  Problem dense = problem(ProblemKind::too_dense, "big.xyz", 0, 0, "", "too dense");
  dense.ends_tool = true;
  struct Case {
    const char* name;
    Problem p;
    const char* json;
  };
  const Case cases[] = {
      {"every place", problem(ProblemKind::overlap, "<stdin>", 3, 2, "1-3,5", "too"),
       "{\"kind\": \"overlap\", \"file\": \"<stdin>\", \"line\": 3, \"fragment\": 2,"
       " \"atoms\": \"1-3,5\", \"atom_numbers\": [1, 2, 3, 5], \"fatal\": false,"
       " \"message\": \"too\"}"},
      {"no place", problem(ProblemKind::no_charge_line, "", 0, 0, "", "none"),
       "{\"kind\": \"no_charge_line\", \"fatal\": false, \"message\": \"none\"}"},
      {"bonds", broken,
       "{\"kind\": \"broken_molecule\", \"file\": \"<stdin>\", \"line\": 2, \"fragment\": 1,"
       " \"atoms\": \"1\", \"atom_numbers\": [1], \"other_fragment\": 2,"
       " \"bonds\": [[1, 3], [1, 4]], \"fatal\": false,"
       " \"message\": \"cuts bonds to fragment 2\"}"},
      {"run error", run_error,
       "{\"kind\": \"run_error\", \"file\": \"<stdin>\", \"line\": 4, \"fragment\": 2,"
       " \"error\": 34, \"report\": \"RUN ERROR 34\", \"fatal\": true,"
       " \"message\": \"the atom number is beyond the file\"}"},
      // Unreadable, but it ends the tool: fatal in the JSON.
      {"ends the tool", dense,
       "{\"kind\": \"too_dense\", \"file\": \"big.xyz\", \"fatal\": true,"
       " \"message\": \"too dense\"}"},
      {"unusable", problem(ProblemKind::marker_twice, "template.gjf", 9, 0, "", "twice"),
       "{\"kind\": \"marker_twice\", \"file\": \"template.gjf\", \"line\": 9, \"fatal\": false,"
       " \"message\": \"twice\"}"},
      // The file name and sentence as JSON strings: escaped, never raw.
      {"escaped", problem(ProblemKind::path_not_found, "a\tb\xff", 1, 0, "", "\"x\""),
       "{\"kind\": \"path_not_found\", \"file\": \"a\\tb\xEF\xBF\xBD\", \"line\": 1,"
       " \"fatal\": false, \"message\": \"\\\"x\\\"\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "[";
    append_problem_json(out, c.p);
    EXPECT_EQ(out, "[" + std::string(c.json));
  }
}

}  // namespace
