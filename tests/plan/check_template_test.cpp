// The template held against the fragments, line by line as the copy meets
// it: its charge lines against each fragment's electrons, its marker lines
// (with text, twice, where the charge line belongs, after a stray line) and
// the checkpoint every fragment file would share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "chem/system_file.h"
#include "generate/template_copy.h"
#include "plan/check_template.h"

using namespace quindrelax;

namespace {

// Two waters and a sodium ion: atoms 1-3, 4-6, 7.
WholeSystem two_waters_and_sodium() {
  Structure st;
  st.format = StructureFormat::xyz;
  const char* symbols[] = {"O", "H", "H", "O", "H", "H", "Na"};
  int64_t line = 3;
  for (const char* s : symbols) st.atoms.push_back({s, element_number(s), {0, 0, 0}, line++});
  WholeSystem s;
  fill_system(std::move(st), "w.xyz", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  return s;
}

CheckedFragment fragment(int32_t number, std::vector<int32_t> atoms, const char* formula) {
  CheckedFragment f;
  f.number = number;
  f.atoms = std::move(atoms);
  f.answer_line = number + 2;
  f.formula = formula;
  return f;
}

// The template's lines looked at in order, each marker line as the copy
// finds it (the line holds the marker).
TemplateFindings look(std::string_view text) {
  TemplateFindings t;
  int64_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    look_at_template_line(t, ++number, line, line.find(GEOMETRY_MARKER) != line.npos);
    start = end + 1;
  }
  end_template_look(t);
  return t;
}

struct Told {
  ProblemKind kind;
  int64_t line;
  int32_t fragment;
};

struct Case {
  const char* name;
  const char* text;
  std::vector<CheckedFragment> fragments;
  std::vector<Told> told;
};

TEST(TemplateProblems, WhatEachTemplateTells) {
  const CheckedFragment water1 = fragment(1, {1, 2, 3}, "H2O");
  const CheckedFragment water2 = fragment(2, {4, 5, 6}, "H2O");
  const CheckedFragment sodium = fragment(2, {7}, "Na");
  const Case cases[] = {
      {"a sound template", "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n", {water1, water2}, {}},
      // A checkpoint of one fragment is its own.
      {"one fragment, a checkpoint", "%chk=w.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n", {water1}, {}},
      {"two fragments, one checkpoint",
       "%mem=1GB\n%Chk=w.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n",
       {water1, water2},
       {{ProblemKind::shared_checkpoint, 2, 0}}},
      {"text beside the marker",
       "#p hf\n\nt\n\n0 1\n  [GEOMETRY] ! atoms\n\n",
       {water1},
       {{ProblemKind::marker_with_text, 6, 0}}},
      // 10 electrons are a singlet, a triplet, never a doublet; 11 of Na
      // less one for the charge 1 are 10 as well.
      {"a doublet of 10 electrons",
       "#p hf\n\nt\n\n0 2\n[GEOMETRY]\n\n",
       {water1},
       {{ProblemKind::impossible_multiplicity, 5, 1}}},
      {"a triplet of 10 electrons", "#p hf\n\nt\n\n0 3\n[GEOMETRY]\n\n", {water1}, {}},
      {"Na+ and water, charge 1",
       "#p hf\n\nt\n\n1 1\n[GEOMETRY]\n\n",
       {water1, sodium},
       {{ProblemKind::impossible_multiplicity, 5, 1}}},
      // The first impossible step is told, once per fragment.
      {"the second job step",
       "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n#p mp2\n\nt\n\n1 1\n[GEOMETRY]\n\n",
       {water1, water2},
       {{ProblemKind::impossible_multiplicity, 13, 1},
        {ProblemKind::impossible_multiplicity, 13, 2}}},
      {"the marker where the charge line belongs",
       "#p hf\n\nt\n\n[GEOMETRY]\n\n",
       {water1},
       {{ProblemKind::no_charge_line, 5, 0}}},
      // A fixed atom before the marker is an atom of every fragment; a line
      // that is no atom line is read as one all the same.
      {"an atom line before the marker",
       "#p hf\n\nt\n\n0 1\nHe 9 9 9\n[GEOMETRY]\n\n",
       {water1},
       {}},
      {"a stray line before the marker",
       "#p hf\n\nt\n\n0 1\nfoo bar\n[GEOMETRY]\n\n",
       {water1},
       {{ProblemKind::line_before_marker, 6, 0}}},
      {"the marker twice",
       "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n[GEOMETRY]\n\n",
       {water1},
       {{ProblemKind::marker_twice, 7, 0}}},
      // Once per job step: a marker in each of two steps is no repeat.
      {"one marker in each of two steps",
       "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n#p mp2\n\nt\n\n0 1\n[GEOMETRY]\n\n",
       {water1},
       {}},
      // A byte-order mark before the route: the steps are read after it.
      {"a byte-order mark", "\xEF\xBB\xBF#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n", {water1}, {}},
      // Text that is no Gaussian input has no charge line to miss.
      {"no route", "hello\n[GEOMETRY]\n", {water1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckResult r;
    r.fragments = c.fragments;
    const WholeSystem s = two_waters_and_sodium();
    template_problems(r, look(c.text), s);
    ASSERT_EQ(r.problems.size(), c.told.size());
    for (std::size_t k = 0; k < c.told.size(); ++k) {
      SCOPED_TRACE(problem_line(r.problems[k]));
      EXPECT_EQ(r.problems[k].kind, c.told[k].kind);
      EXPECT_EQ(r.problems[k].file, TEMPLATE_NAME);
      EXPECT_EQ(r.problems[k].line, c.told[k].line);
      EXPECT_EQ(r.problems[k].fragment, c.told[k].fragment);
    }
  }
}

TEST(TemplateProblems, TheSentences) {
  const WholeSystem s = two_waters_and_sodium();
  struct Sentence {
    const char* text;
    std::vector<CheckedFragment> fragments;
    const char* message;
  };
  const Sentence cases[] = {
      {"#p hf\n\nt\n\n0 2\n[GEOMETRY]\n\n",
       {fragment(1, {1, 2, 3}, "H2O")},
       "H2O, 10 electrons with the charge 0 of this line: the multiplicity 2 is impossible, and "
       "Gaussian stops at once (\"The combination of multiplicity 2 and 10 electrons is "
       "impossible\")."},
      // Na with the charge -1: 12 electrons, no doublet.
      {"#p hf\n\nt\n\n-1 2\n[GEOMETRY]\n\n",
       {fragment(1, {7}, "Na")},
       "Na, 12 electrons with the charge -1 of this line: the multiplicity 2 is impossible, and "
       "Gaussian stops at once (\"The combination of multiplicity 2 and 12 electrons is "
       "impossible\")."},
      {"#p hf\n\nt\n\n0 1\n[GEOMETRY] x\n\n",
       {fragment(1, {1, 2, 3}, "H2O")},
       "the marker line also holds \"x\", which is lost: the whole line is replaced by the atom "
       "lines."},
      {"#p hf\n\nt\n\n0 1\nfoo bar\n[GEOMETRY]\n\n",
       {fragment(1, {1, 2, 3}, "H2O")},
       "the line \"foo bar\" stands between the charge line (line 5) and the marker, so Gaussian "
       "reads it as the first atom of every fragment file; remove it."},
      {"#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n[GEOMETRY]\n", {fragment(1, {1, 2, 3}, "H2O")}, nullptr},
      {"%chk=job.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n",
       {fragment(1, {1, 2, 3}, "H2O"), fragment(2, {4, 5, 6}, "H2O")},
       "every fragment file names the checkpoint \"job.chk\", so jobs that run at the same time "
       "overwrite each other's; run one after another they are not harmed, but only the last "
       "job's checkpoint is kept."},
  };
  for (const Sentence& c : cases) {
    SCOPED_TRACE(c.text);
    CheckResult r;
    r.fragments = c.fragments;
    template_problems(r, look(c.text), s);
    if (c.message == nullptr) {
      // A marker after the blank line that ends the molecule is in the
      // same step: twice still.
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].kind, ProblemKind::marker_twice);
      continue;
    }
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].message, c.message);
  }
}

// Lines ended by CR alone are one line to the run, and to Gaussian: the
// marker's line is the whole template, and its route never ends.
TEST(TemplateProblems, LinesEndedByCrAlone) {
  const WholeSystem s = two_waters_and_sodium();
  CheckResult r;
  r.fragments = {fragment(1, {1, 2, 3}, "H2O")};
  template_problems(r, look("#p hf\r\rt\r\r0 1\r[GEOMETRY]\r\r"), s);
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(problem_line(r.problems[0]),
            "template.gjf:1: marker_with_text: the template's lines end in CR alone, so the run "
            "reads them as one line; it holds the marker, and every fragment file gets the atom "
            "lines only.");
  EXPECT_EQ(r.problems[1].kind, ProblemKind::no_charge_line);
  EXPECT_EQ(r.problems[1].line, 1);
}

// An atom with no element, or outside the system, leaves the electrons
// unknown: nothing is held against the charge line.
TEST(TemplateProblems, ElectronsUnknown) {
  Structure st;
  st.format = StructureFormat::xyz;
  st.atoms.push_back({"O", 8, {0, 0, 0}, 3});
  WholeSystem s;
  fill_system(std::move(st), "w.xyz", s);
  Problems ignored;
  AtomRules rules;
  std::string error;
  ASSERT_TRUE(add_element_rule(rules, "O=X", &error));
  inspect_atoms(s, rules, ignored);
  for (const std::vector<int32_t>& atoms : {std::vector<int32_t>{1}, std::vector<int32_t>{2}}) {
    CheckResult r;
    r.fragments = {fragment(1, atoms, "")};
    template_problems(r, look("#p hf\n\nt\n\n0 2\n[GEOMETRY]\n\n"), s);
    EXPECT_TRUE(r.problems.empty());
  }
  // Not looked at (no template): nothing.
  CheckResult r;
  r.fragments = {fragment(1, {1}, "O")};
  template_problems(r, TemplateFindings{}, s);
  EXPECT_TRUE(r.problems.empty());
}

}  // namespace
