// check: the run replayed with real answers on standard input in a folder
// of real files, as `quindrelax < answers` would make it there, without
// writing a fragment file: the fragments, each problem with its place, the
// run error a run would end with, and the PDB file of the fragments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "chem/bonds.h"
#include "plan/check.h"
#include "plan/check_report.h"
#include "support/child.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

const char* const TWO_WATERS =
    "#p hf\n\nt\n\n0 1\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n"
    "O 5 0 0\nH 5.96 0 0\nH 4.76 0.93 0\n\n";
const char* const TEMPLATE = "#p hf/sto-3g\n\nfragment\n\n0 1\n[GEOMETRY]\n\n";

class Check : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    write_file("w.gjf", TWO_WATERS);
    write_file("template.gjf", TEMPLATE);
  }
  // check_run in a child with the answers on its standard input; the child
  // writes the text report (and the view) and ends with the status.
  ChildEnd check(const std::string& answers, bool view = false) {
    return run_in_child([&] {
      std::FILE* input = std::tmpfile();
      std::fputs(answers.c_str(), input);
      std::fflush(input);
      std::rewind(input);
      ::dup2(fileno(input), 0);
      report_run_errors_as_values();
      std::string picture;
      const CheckResult r = check_run(DEFAULT_TOLERANCE, AtomRules{}, view ? &picture : nullptr);
      const std::string text = view ? picture : check_text(r);
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return check_status(r);
    });
  }
};

TEST_F(Check, ASoundPlan) {
  const ChildEnd end = check("w.gjf\n2\n1-3\n4-6\n\n");
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.output,
            "system w.gjf: 6 atoms, 2 fragments\n"
            "fragment 1: 3 atoms, H2O, 1-3\n"
            "fragment 2: 3 atoms, H2O, 4-6\n"
            "no problems: the run would succeed.\n");
  // No fragment file is made, nothing else either.
  EXPECT_FALSE(std::filesystem::exists("frag_0001.gjf"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.exists();
  EXPECT_EQ(entries, 2);
}

TEST_F(Check, TheProblemsOfThePlanAndTheirPlaces) {
  struct Case {
    const char* name;
    const char* answers;
    int status;
    const char* line;  // a line the report holds
  };
  const Case cases[] = {
      {"a path not found first", "none.gjf\nw.gjf\n2\n1-3\n4-6\n\n", 1,
       "<stdin>:1: path_not_found"},
      {"an overlap", "w.gjf\n2\n1-3\n3-6\n\n", 1,
       "<stdin>:4: overlap (fragment 2, atom 3): also in fragment 1.\n"},
      {"a water cut", "w.gjf\n2\n1-2\n3-6\n\n", 1,
       "<stdin>:3: broken_molecule (fragment 1, atoms 1,3): the fragment cuts 1 bond to fragment "
       "2 (atom 1 to atom 3).\n"},
      {"an atom in no fragment", "w.gjf\n2\n1-3\n4-5\n\n", 1,
       "w.gjf:11: unassigned (atom 6): 1 atom is in no fragment.\n"},
      // The answers end before the second list: the run fails reading them
      // (error 24, the end of the console input).
      {"answers cut short", "w.gjf\n2\n1-3\n", 2, "; the run would fail with error 24.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildEnd end = check(c.answers);
    EXPECT_EQ(end.status, c.status) << end.output << end.error;
    EXPECT_NE(end.output.find(c.line), std::string::npos) << end.output;
  }
}

TEST_F(Check, TheFolderAndTheTemplate) {
  write_file("frag_0003.gjf", "old\n");
  const ChildEnd stale = check("w.gjf\n2\n1-3\n4-6\n\n");
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.output.find("frag_0003.gjf: stale_fragment_files: the folder holds "
                              "frag_0003.gjf, numbered above the 2 this run writes"),
            std::string::npos)
      << stale.output;
  std::filesystem::remove("frag_0003.gjf");
  std::filesystem::remove("template.gjf");
  const ChildEnd missing = check("w.gjf\n2\n1-3\n4-6\n\n");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("template_missing"), std::string::npos) << missing.output;
  write_file("template.gjf", "#p hf\n\nt\n\n0 2\n[GEOMETRY]\n\n");
  const ChildEnd doublet = check("w.gjf\n2\n1-3\n4-6\n\n");
  EXPECT_EQ(doublet.status, 1);
  EXPECT_NE(doublet.output.find("template.gjf:5: impossible_multiplicity (fragment 2): H2O, 10 "
                                "electrons with the charge 0 of this line"),
            std::string::npos)
      << doublet.output;
}

// What the replay finds in the answers and the template as the run meets
// them, each with its place.
TEST_F(Check, TrapsOfTheAnswersAndTheTemplate) {
  const std::string long_title(201, 't');
  struct Case {
    const char* name;
    std::string answers;
    std::string templ;  // empty: the sound template
    int status;
    std::string line;  // a line the report holds
  };
  const Case cases[] = {
      {"items the list reader drops", "w.gjf\n2\n1 2 3\n4-6\n\n", "", 1,
       "<stdin>:3: dropped_items (fragment 1): in the item \"1 2 3\" only \"1\" is read and the "
       "rest is ignored; separate atom numbers with commas.\n"},
      {"answers after the pause", "w.gjf\n2\n1-3\n4-6\n\nmore\n", "", 1,
       "<stdin>:6: extra_answers"},
      {"a byte-order mark", "w.gjf\n2\n1-3\n4-6\n\n", "\xEF\xBB\xBF" + std::string(TEMPLATE), 1,
       "template.gjf:1: template_bom: the template begins with a UTF-8 byte-order mark, which is "
       "copied into every fragment file.\n"},
      {"a line of 201 characters", "w.gjf\n2\n1-3\n4-6\n\n",
       "#p hf\n\n" + long_title + "\n\n0 1\n[GEOMETRY]\n\n", 1,
       "template.gjf:3: template_long_line: the line has 201 characters; the fragment files get "
       "only its first 200.\n"},
      // The marker in small letters is copied as it is: no atoms at all.
      {"the marker in small letters", "w.gjf\n2\n1-3\n4-6\n\n", "#p hf\n\nt\n\n0 1\n[geometry]\n\n",
       2, "template.gjf:6: template_marker_case: the line holds the marker in other letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("template.gjf", c.templ.empty() ? std::string(TEMPLATE) : c.templ);
    const ChildEnd end = check(c.answers);
    EXPECT_EQ(end.status, c.status) << end.output << end.error;
    EXPECT_NE(end.output.find(c.line), std::string::npos) << end.output;
  }
}

TEST_F(Check, TheViewOfTheFragments) {
  const ChildEnd end = check("w.gjf\n2\n1-3\n4-6\n\n", true);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.output.rfind("REMARK   1 THE FRAGMENTS OF w.gjf", 0), 0u) << end.output;
  // Six ATOM records, no CONECT (no bond is cut), the end.
  int atoms = 0, conect = 0;
  for (std::size_t at = 0; (at = end.output.find('\n', at)) != std::string::npos; ++at) {
    atoms += end.output.compare(at + 1, 6, "ATOM  ") == 0;
    conect += end.output.compare(at + 1, 6, "CONECT") == 0;
  }
  EXPECT_EQ(atoms, 6);
  EXPECT_EQ(conect, 0);
  // Not every fragment defined: no view.
  EXPECT_EQ(check("w.gjf\n2\n1-3\n", true).output, "");
}

}  // namespace
