// The reports of check: the status the problems stand for, the text lines
// with the last line that says how the run would end, and the JSON
// document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/check_report.h"
#include "tool/where.h"

using namespace quindrelax;

namespace {

Problem of_kind(ProblemKind kind) {
  return make_problem(kind, ANSWERS, 3, "a sentence.");
}

TEST(CheckStatus, TheWorstEffectOfTheProblems) {
  struct Case {
    std::vector<ProblemKind> kinds;
    int status;
  };
  const Case cases[] = {
      {{}, 0},
      {{ProblemKind::overlap}, 1},
      {{ProblemKind::overlap, ProblemKind::unassigned}, 1},
      {{ProblemKind::overlap, ProblemKind::run_error}, 2},
      {{ProblemKind::marker_twice}, 2},
      {{ProblemKind::too_dense, ProblemKind::overlap}, 2},
  };
  for (const Case& c : cases) {
    CheckResult r;
    for (ProblemKind k : c.kinds) r.problems.push_back(of_kind(k));
    SCOPED_TRACE(r.problems.empty() ? "none" : std::string(kind_name(c.kinds[0])));
    EXPECT_EQ(check_status(r), c.status);
  }
}

CheckResult two_waters() {
  CheckResult r;
  r.system = "w.gjf";
  r.system_read = true;
  r.atom_count = 6;
  r.NFRAG = 2;
  r.count_read = true;
  r.definitions_complete = true;
  r.fragments = {{1, {1, 2, 3}, 2, "H2O"}, {2, {4, 6, 5}, 3, "H2O"}};
  return r;
}

TEST(CheckText, TheSystemTheFragmentsAndHowTheRunEnds) {
  CheckResult fine = two_waters();
  CheckResult warned = two_waters();
  warned.problems.push_back(of_kind(ProblemKind::overlap));
  CheckResult fails = two_waters();
  Problem e = of_kind(ProblemKind::run_error);
  e.error = 408;
  e.report = "RUN ERROR";
  fails.problems = {of_kind(ProblemKind::overlap), e};
  CheckResult fatal_without_error = two_waters();
  fatal_without_error.problems = {of_kind(ProblemKind::template_missing)};
  CheckResult unusable = two_waters();
  unusable.problems = {of_kind(ProblemKind::freeze_column)};
  CheckResult dense = two_waters();
  dense.problems = {of_kind(ProblemKind::too_dense)};
  const std::string head =
      "system w.gjf: 6 atoms, 2 fragments\n"
      "fragment 1: 3 atoms, H2O, 1-3\n"
      "fragment 2: 3 atoms, H2O, 4,6,5\n";
  const std::string line = "<stdin>:3: overlap: a sentence.\n";
  struct Case {
    const char* name;
    const CheckResult& r;
    std::string text;
  };
  const Case cases[] = {
      {"no problems", fine, head + "no problems: the run would succeed.\n"},
      {"a warning", warned, head + line + "1 problem; the run would succeed.\n"},
      {"a run error", fails,
       head + line +
           "<stdin>:3: run_error: a sentence.\n2 problems; the run would fail with error 408.\n"},
      {"fatal, no run error", fatal_without_error,
       head + "<stdin>:3: template_missing: a sentence.\n1 problem; the run would fail.\n"},
      {"unusable", unusable,
       head + "<stdin>:3: freeze_column: a sentence.\n1 problem; the run would succeed, but its "
              "fragment files would be unusable.\n"},
      {"unreadable", dense,
       head + "<stdin>:3: too_dense: a sentence.\n1 problem; the run would succeed, but its bonds "
              "could not be searched.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_text(c.r), c.text);
  }
}

TEST(CheckText, WhatWasNotRead) {
  // Nothing read: only the problems and the last line.
  CheckResult none;
  none.problems = {of_kind(ProblemKind::path_not_found)};
  EXPECT_EQ(check_text(none),
            "<stdin>:3: path_not_found: a sentence.\n1 problem; the run would succeed.\n");
  // The system read, no count: no fragments named; one atom, one fragment.
  CheckResult one;
  one.system = "a\tb.gjf";
  one.system_read = true;
  one.atom_count = 1;
  EXPECT_EQ(check_text(one), "system \"a\\tb.gjf\": 1 atom\nno problems: the run would succeed.\n");
  one.count_read = true;
  one.NFRAG = 1;
  one.fragments = {{1, {1}, 2, ""}, {2, {}, 3, ""}};
  EXPECT_EQ(check_text(one),
            "system \"a\\tb.gjf\": 1 atom, 1 fragment\nfragment 1: 1 atom, 1\nfragment 2: 0 "
            "atoms\nno problems: the run would succeed.\n");
}

TEST(CheckJson, TheWholeDocument) {
  CheckResult r = two_waters();
  r.problems.push_back(of_kind(ProblemKind::overlap));
  EXPECT_EQ(check_json(r),
            "{\"system\": \"w.gjf\", \"atoms\": 6, \"fragment_count\": 2, \"fragments\": [\n"
            "  {\"number\": 1, \"atom_count\": 3, \"formula\": \"H2O\", \"atoms\": [1, 2, 3], "
            "\"ranges\": \"1-3\", \"line\": 2},\n"
            "  {\"number\": 2, \"atom_count\": 3, \"formula\": \"H2O\", \"atoms\": [4, 6, 5], "
            "\"ranges\": \"4,6,5\", \"line\": 3}\n"
            "], \"problems\": [\n"
            "  {\"kind\": \"overlap\", \"file\": \"<stdin>\", \"line\": 3, \"fatal\": false, "
            "\"message\": \"a sentence.\"}\n"
            "], \"status\": 1}\n");
  // Nothing read: nulls and empty arrays.
  CheckResult none;
  EXPECT_EQ(check_json(none),
            "{\"system\": null, \"atoms\": null, \"fragment_count\": null, \"fragments\": [], "
            "\"problems\": [], \"status\": 0}\n");
}

}  // namespace
