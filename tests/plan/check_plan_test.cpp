// The problems of the plan itself, against a system of known atoms and
// bonds: overlaps, repeats, empty fragments, atoms beyond the system or in
// no fragment, fragments of Tv lines, bonds cut; and each fragment's formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/system_file.h"
#include "plan/check_plan.h"

using namespace quindrelax;

namespace {

// Atoms 1-3 a water (O, H, H), 4-6 another, 7 Na, 8 a ghost, 9 a Tv line.
WholeSystem system_of_nine() {
  Structure st;
  st.format = StructureFormat::xyz;
  const char* symbols[] = {"O", "H", "H", "O", "H", "H", "Na", "Bq"};
  int64_t line = 3;
  for (const char* s : symbols) st.atoms.push_back({s, element_number(s), {0, 0, 0}, line++});
  st.cell = {{20, 0, 0}};
  WholeSystem s;
  fill_system(std::move(st), "w.xyz", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  return s;
}

// The O-H bonds of both waters (atoms from 0).
const std::vector<Bond> BONDS = {{0, 1}, {0, 2}, {3, 4}, {3, 5}};

CheckResult plan_of(const std::vector<std::vector<int32_t>>& lists) {
  CheckResult r;
  r.system = "w.xyz";
  r.system_read = true;
  r.atom_count = 9;
  r.NFRAG = static_cast<int32_t>(lists.size());
  r.count_read = true;
  r.definitions_complete = true;
  for (std::size_t k = 0; k < lists.size(); ++k) {
    CheckedFragment f;
    f.number = static_cast<int32_t>(k) + 1;
    f.atoms = lists[k];
    f.answer_line = static_cast<int64_t>(k) + 2;
    r.fragments.push_back(f);
  }
  return r;
}

struct Told {
  ProblemKind kind;
  const char* file;
  int64_t line;
  int32_t fragment;
  const char* atoms;
  const char* message;
};

TEST(PlanProblems, EachKindWithItsPlace) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> lists;
    std::vector<Told> told;
  };
  const Case cases[] = {
      {"every atom once, nothing cut", {{1, 2, 3, 4, 5, 6}, {7, 8}}, {}},
      {"an overlap",
       {{1, 2, 3, 4, 5, 6, 7, 8}, {7, 8}},
       {{ProblemKind::overlap, "<stdin>", 3, 2, "7-8", "also in fragment 1."}}},
      {"overlaps with two fragments",
       {{1, 2, 3}, {4, 5, 6}, {3, 4, 7, 8}},
       {{ProblemKind::overlap, "<stdin>", 4, 3, "3-4", "also in fragments 1, 2."}}},
      // A repeat within a fragment, whichever fragment held the atom first.
      {"a repeat",
       {{1, 2, 3, 2, 2}, {4, 5, 6, 7, 8, 1}},
       {{ProblemKind::repeated_atom, "<stdin>", 2, 1, "2",
         "listed more than once in the fragment."},
        {ProblemKind::overlap, "<stdin>", 3, 2, "1", "also in fragment 1."}}},
      {"atoms beyond the system",
       {{1, 2, 3, 4, 5, 6, 7, 8, 10, 0, 10}},
       {{ProblemKind::beyond_atoms, "<stdin>", 2, 1, "0,10",
         "atom numbers outside 1 to 9: at the first of them the run stops with error 408, after "
         "the files before it."}}},
      {"one empty fragment",
       {{1, 2, 3, 4, 5, 6, 7, 8}, {}},
       {{ProblemKind::empty_fragment, "<stdin>", 3, 2, "",
         "the fragment has no atoms; its file gets no atom lines."}}},
      {"six empty fragments",
       {{}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {}, {}, {}},
       {{ProblemKind::empty_fragment, "<stdin>", 2, 1, "",
         "6 fragments (1, 3, 4, 5 and 2 more) have no atoms; their files get no atom lines."}}},
      // The Tv line is no atom to assign; the others are.
      {"atoms in no fragment",
       {{1, 2, 3}},
       {{ProblemKind::unassigned, "w.xyz", 6, 0, "4-8", "5 atoms are in no fragment."}}},
      {"one atom in no fragment",
       {{1, 2, 3, 4, 5, 6, 8}},
       {{ProblemKind::unassigned, "w.xyz", 9, 0, "7", "1 atom is in no fragment."}}},
      {"a Tv line among atoms",
       {{1, 2, 3, 9}, {4, 5, 6, 7, 8}},
       {{ProblemKind::translation_in_fragment, "<stdin>", 2, 1, "9",
         "the fragment holds the Tv line of the periodic cell: Gaussian reads its file as a "
         "periodic system of the fragment's atoms alone; leave it out of the list."}}},
      {"a fragment of a ghost and a Tv line",
       {{1, 2, 3, 4, 5, 6, 7}, {8, 9}},
       {{ProblemKind::no_real_atom, "<stdin>", 3, 2, "8-9",
         "the fragment holds no real atom (only the Tv line of the periodic cell, ghosts and "
         "dummies): its file has no atom for Gaussian to compute."}}},
      {"a fragment of a ghost",
       {{1, 2, 3, 4, 5, 6, 7}, {8}},
       {{ProblemKind::no_real_atom, "<stdin>", 3, 2, "8",
         "the fragment holds no real atom (only ghosts and dummies): its file has no atom for "
         "Gaussian to compute."}}},
      // Bonds from the first fragment's atom to the other's, by pair.
      {"a water cut",
       {{1, 2}, {3, 4, 5, 6, 7, 8}},
       {{ProblemKind::broken_molecule, "<stdin>", 2, 1, "1,3",
         "the fragment cuts 1 bond to fragment 2 (atom 1 to atom 3)."}}},
      {"the second fragment names the first",
       {{3, 4, 5, 6, 7, 8}, {1, 2}},
       {{ProblemKind::broken_molecule, "<stdin>", 2, 1, "1,3",
         "the fragment cuts 1 bond to fragment 2 (atom 3 to atom 1)."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckResult r = plan_of(c.lists);
    plan_problems(r, system_of_nine(), BONDS);
    ASSERT_EQ(r.problems.size(), c.told.size());
    for (std::size_t k = 0; k < c.told.size(); ++k) {
      const Problem& p = r.problems[k];
      SCOPED_TRACE(problem_line(p));
      EXPECT_EQ(p.kind, c.told[k].kind);
      EXPECT_EQ(p.file, c.told[k].file);
      EXPECT_EQ(p.line, c.told[k].line);
      EXPECT_EQ(p.fragment, c.told[k].fragment);
      EXPECT_EQ(p.atoms, c.told[k].atoms);
      EXPECT_EQ(p.message, c.told[k].message);
    }
  }
}

// Every atom its own fragment: each bond cut, one problem a pair of
// fragments, in the order of the pairs.
TEST(PlanProblems, EveryAtomItsOwnFragment) {
  CheckResult r = plan_of({{1}, {2}, {3}, {4}, {5}, {6}, {7, 8}});
  plan_problems(r, system_of_nine(), BONDS);
  ASSERT_EQ(r.problems.size(), 4u);
  EXPECT_EQ(problem_line(r.problems[0]),
            "<stdin>:2: broken_molecule (fragment 1, atoms 1-2): the fragment cuts 1 bond to "
            "fragment 2 (atom 1 to atom 2).");
  const std::pair<int32_t, int32_t> pairs[] = {{1, 2}, {1, 3}, {4, 5}, {4, 6}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(r.problems[k].fragment, pairs[k].first);
    EXPECT_EQ(r.problems[k].other_fragment, pairs[k].second);
    EXPECT_EQ(r.problems[k].bonds, (std::vector<std::pair<int32_t, int32_t>>{pairs[k]}));
  }
}

// More than four bonds cut: the first four named, the rest counted; the
// bonds as numbers for the JSON.
TEST(PlanProblems, ManyBondsCut) {
  Structure st;
  st.format = StructureFormat::xyz;
  for (int k = 0; k < 7; ++k) st.atoms.push_back({"C", 6, {1.5 * k, 0, 0}, 3 + k});
  WholeSystem s;
  fill_system(std::move(st), "c.xyz", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  // A star: atom 1 bonded to each of 2 to 7, all in the second fragment.
  std::vector<Bond> star;
  for (int32_t j = 1; j < 7; ++j) star.push_back({0, j});
  CheckResult r;
  r.atom_count = 7;
  r.system = "c.xyz";
  r.fragments = {{1, {1}, 2, ""}, {2, {7, 6, 5, 4, 3, 2}, 3, ""}};
  plan_problems(r, s, star);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].message,
            "the fragment cuts 6 bonds to fragment 2 (atom 1 to atom 2, atom 1 to atom 3, atom 1 "
            "to atom 4, atom 1 to atom 5 and 2 more).");
  EXPECT_EQ(r.problems[0].atoms, "1-7");
  EXPECT_EQ(r.problems[0].other_fragment, 2);
  EXPECT_EQ(r.problems[0].bonds, (std::vector<std::pair<int32_t, int32_t>>{
                                     {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
}

TEST(SetFormulas, InHillOrder) {
  CheckResult r = plan_of({{1, 2, 3}, {7, 4, 5, 6}, {8}, {}});
  set_formulas(r, system_of_nine());
  EXPECT_EQ(r.fragments[0].formula, "H2O");
  EXPECT_EQ(r.fragments[1].formula, "H2NaO");
  EXPECT_EQ(r.fragments[2].formula, "Bq");
  EXPECT_EQ(r.fragments[3].formula, "");
}

}  // namespace
