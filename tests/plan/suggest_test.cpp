// suggest: the molecules of a whole-system file as the run's answers, the
// paths and files that can give none, the limits of the run the answers
// must keep, the messages for standard error and the JSON document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/bonds.h"
#include "plan/suggest.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

class Suggest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    report_run_errors_as_values();
  }
  SuggestResult of(const std::string& name, const std::string& text, bool describe = false,
                   const SuggestOptions& options = {}) {
    write_file(name, text);
    return suggest(name, DEFAULT_TOLERANCE, AtomRules{}, describe, options);
  }
};

const char* const WATER_AND_ION =
    "#p hf\n\nt\n\n1 1\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\nNa 5 0 0\n\n";

TEST_F(Suggest, TheMoleculesAsAnswers) {
  const SuggestResult r = of("w.gjf", WATER_AND_ION, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.system_read);
  EXPECT_TRUE(r.partitioned);
  EXPECT_EQ(r.atom_count, 4);
  EXPECT_EQ(r.fragments, (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4}}));
  EXPECT_EQ(r.answers, "w.gjf\n2\n1-3\n4\n\n");
  ASSERT_EQ(r.described.size(), 2u);
  EXPECT_EQ(r.described[0].formula, "H2O");
  EXPECT_EQ(r.described[0].electrons, 10);  // 8 + 1 + 1
  EXPECT_EQ(r.described[1].electrons, 11);  // before the charge
  EXPECT_TRUE(r.stops.empty());
  EXPECT_EQ(suggest_messages(r), "");
  EXPECT_EQ(suggest_json(r),
            "{\"system\": \"w.gjf\", \"atoms\": 4, \"fragment_count\": 2, \"fragments\": [\n"
            "  {\"number\": 1, \"atom_count\": 3, \"atoms\": [1, 2, 3], \"ranges\": \"1-3\", "
            "\"formula\": \"H2O\", \"electrons\": 10, \"guessed\": []},\n"
            "  {\"number\": 2, \"atom_count\": 1, \"atoms\": [4], \"ranges\": \"4\", "
            "\"formula\": \"Na\", \"electrons\": 11, \"guessed\": []}\n"
            "], \"problems\": [], \"stops\": [], \"status\": 0}\n");
}

// Translation vectors belong to no molecule; labels read by their first
// letter are named in the description.
TEST_F(Suggest, VectorsAndGuessedLabels) {
  const SuggestResult r = of(
      "w.gjf", "#p pbc\n\nt\n\n0 1\nOW 0 0 0\nHW1 0.96 0 0\nHW2 -0.24 0.93 0\nTv 20 0 0\n\n", true);
  EXPECT_EQ(r.fragments, (std::vector<std::vector<int32_t>>{{1, 2, 3}}));
  EXPECT_EQ(r.answers, "w.gjf\n1\n1-3\n\n");
  ASSERT_EQ(r.described.size(), 1u);
  EXPECT_EQ(r.described[0].guessed, (std::vector<int32_t>{1, 2, 3}));
  // The problems are warnings on standard error: the answers make the run
  // succeed, status 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.problems.empty());
  const std::string messages = suggest_messages(r);
  EXPECT_EQ(messages.rfind("quindrelax-plan: w.gjf:6: guessed_element (atom 1): ", 0), 0u)
      << messages;
}

TEST_F(Suggest, PathsThatCannotBeAnswers) {
  struct Case {
    const char* name;
    std::string path;
    std::string stop;
  };
  const Case cases[] = {
      {"a line break", "a\nb.gjf",
       "\"a\\nb.gjf\": the path cannot be an answer: it holds a line break, and quindrelax "
       "reads the path as one line"},
      {"a NUL", std::string("a\0b", 3),
       "\"a\\000b\": the path cannot be an answer: it holds a NUL character, where the name "
       "quindrelax opens would end"},
      {"201 characters", std::string(201, 'x'),
       std::string(60, 'x') + "...: the path cannot be an answer: quindrelax reads one line of "
                              "at most 200 characters"},
      {"no such file", "none.gjf",
       "none.gjf: no such file where quindrelax looks for it (a folder, a missing file or a "
       "name with * or ? is not found)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SuggestResult r = suggest(c.path, DEFAULT_TOLERANCE, AtomRules{}, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.system_read);
    EXPECT_EQ(r.answers, "");
    EXPECT_EQ(r.stops, (std::vector<std::string>{c.stop}));
  }
}

TEST_F(Suggest, AFileTheRunStopsOn) {
  // No blank line after the atoms: the run stops reading after line 6.
  const SuggestResult r = of("cut.gjf", "#p hf\n\nt\n\n0 1\nH 0 0 0\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.answers, "");
  ASSERT_EQ(r.stops.size(), 1u);
  EXPECT_EQ(r.stops[0].rfind("cut.gjf:6: quindrelax would stop reading here: ", 0), 0u)
      << r.stops[0];
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].kind, ProblemKind::run_error);
  EXPECT_EQ(r.problems[0].line, 6);
  EXPECT_GT(r.problems[0].error, 0);
  // A refused file is told by its stop line alone.
  EXPECT_EQ(suggest_messages(r), "quindrelax-plan: " + r.stops[0] + "\n");
}

TEST_F(Suggest, AFileOfAnotherFormat) {
  const SuggestResult r = of("w.xyz", "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
  EXPECT_EQ(r.answers, "w.xyz\n1\n1-3\n\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.stops,
            (std::vector<std::string>{
                "w.xyz: quindrelax itself reads Gaussian inputs only, and an XYZ file would stop "
                "it: 'quindrelax-plan convert w.xyz -o NAME.gjf' writes one, for answers that "
                "name it; quindrelax-mbe write reads w.xyz as it is"}));
  // One the readers refuse: its refusal, no answers.
  const SuggestResult cut = of("cut.xyz", "2\nc\nO 0 0 0\n");
  EXPECT_EQ(cut.answers, "");
  ASSERT_EQ(cut.stops.size(), 1u);
  EXPECT_EQ(cut.stops[0].rfind("cut.xyz:4: read as an XYZ file: ", 0), 0u) << cut.stops[0];
}

// The limits of the run: 9999 named fragment files, and a list of at most
// 2000 characters.
TEST_F(Suggest, TheLimitsOfTheRun) {
  std::string many = "#p hf\n\nt\n\n0 1\n";
  for (int k = 0; k < 10000; ++k) many += "He " + std::to_string(3 * k) + " 0 0\n";
  const SuggestResult r = of("many.gjf", many + "\n");
  EXPECT_EQ(r.fragments.size(), 10000u);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.stops, (std::vector<std::string>{
                         "10000 fragments: quindrelax writes at most 9999 fragment files and "
                         "would stop with error 43 at fragment 10000"}));
  // Two chains of carbons 1.5 apart, atoms alternating between them: the
  // list of the first, 1,3,...,1199, is 5 + 90 + 1350 + 400 digits and 599
  // commas, 2444 characters.
  std::string chains = "#p hf\n\nt\n\n0 1\n";
  for (int k = 0; k < 1200; ++k) {
    chains += "C " + std::to_string(1.5 * (k / 2)) + (k % 2 == 0 ? " 0 0\n" : " 10 0\n");
  }
  const SuggestResult c = of("chains.gjf", chains + "\n");
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.answers, "");
  EXPECT_TRUE(c.fragments.empty());
  EXPECT_EQ(c.stops, (std::vector<std::string>{
                         "chains.gjf:6: fragment 1 (600 atoms from atom 1) needs a list of 2444 "
                         "characters; quindrelax keeps 2000 of a line"}));
}

// Atoms too dense to search give no answers; the problem ends the tool.
TEST_F(Suggest, NoBondsNoAnswers) {
  std::string pile = "#p hf\n\nt\n\n0 1\n";
  for (int k = 0; k < 20000; ++k) pile += "H 1 1 1\n";
  const SuggestResult r = of("pile.gjf", pile + "\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.answers, "");
  EXPECT_FALSE(r.partitioned);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_TRUE(r.problems[0].ends_tool);
  EXPECT_EQ(r.stops, (std::vector<std::string>{
                         "pile.gjf:6: the bonds cannot be searched (too_dense), so there are no "
                         "answers"}));
}

TEST_F(Suggest, TheViewAndTheChargesBesideTheAnswers) {
  SuggestOptions o;
  o.view = "v.pdb";
  const SuggestResult r = of("w.gjf", WATER_AND_ION, false, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.view.rfind("REMARK   1 THE FRAGMENTS OF w.gjf", 0), 0u) << r.view;
  // A Gaussian input has no residues for a charges file: no answers.
  SuggestOptions charges;
  charges.charges_out = "c.txt";
  const SuggestResult c = of("w.gjf", WATER_AND_ION, false, charges);
  EXPECT_EQ(c.answers, "");
  EXPECT_FALSE(c.partitioned);
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.stops, (std::vector<std::string>{
                         "w.gjf: --charges-out needs the residues of a PDB file, and this is a "
                         "Gaussian input"}));
}

}  // namespace
