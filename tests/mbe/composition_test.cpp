// What each monomer is made of, the formulas of sets of monomers (with caps)
// and the labels of ghost atoms.
#include "mbe/write/composition.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace quindrelax;

namespace {

LabelReading element(int Z) {
  LabelReading r;
  r.kind = LabelReading::element;
  r.Z = Z;
  return r;
}

LabelReading of_kind(LabelReading::Kind kind) {
  LabelReading r;
  r.kind = kind;
  return r;
}

Monomers monomers_of(const std::vector<std::vector<int32_t>>& lists) {
  Monomers m;
  for (const std::vector<int32_t>& atoms : lists) {
    m.atoms.insert(m.atoms.end(), atoms.begin(), atoms.end());
    m.start.push_back(m.atoms.size());
  }
  return m;
}

using Elements = std::vector<std::pair<int32_t, int64_t>>;

// Atoms 1-3 a water (O H H), 4-8 a methane (H C H H H) with a ghost and a
// dummy among them (9, 10), 11-14 iron(III) chloride written Cl Fe Cl Cl,
// 15-17 a second water: the protons summed by hand (10, 6 + 4, 26 + 3 x 17).
TEST(Composition, TheFactsOfEachMonomer) {
  const std::vector<LabelReading> labels = {element(8),
                                            element(1),
                                            element(1),
                                            element(1),
                                            element(6),
                                            element(1),
                                            element(1),
                                            element(1),
                                            of_kind(LabelReading::ghost),
                                            of_kind(LabelReading::dummy),
                                            element(17),
                                            element(26),
                                            element(17),
                                            element(17),
                                            element(1),
                                            element(8),
                                            element(1)};
  const Monomers monomers =
      monomers_of({{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14}, {17, 16, 15}});
  std::vector<MonomerFacts> facts;
  int32_t bad = 0;
  ASSERT_TRUE(monomer_facts(labels, monomers, facts, bad));
  ASSERT_EQ(facts.size(), 4U);
  const std::pair<const char*, int64_t> expected[] = {
      {"H2O", 10}, {"CH4", 10}, {"Cl3Fe", 77}, {"H2O", 10}};
  const Elements elements[] = {
      {{1, 2}, {8, 1}}, {{1, 4}, {6, 1}}, {{17, 3}, {26, 1}}, {{1, 2}, {8, 1}}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(facts[k].formula, expected[k].first) << k;
    EXPECT_EQ(facts[k].protons, expected[k].second) << k;
    EXPECT_EQ(facts[k].elements, elements[k]) << k;
    EXPECT_EQ(facts[k].caps, 0) << k;
  }
}

// A monomer of ghosts and dummies alone has no elements and no protons.
TEST(Composition, AMonomerOfGhostsAlone) {
  const std::vector<LabelReading> labels = {of_kind(LabelReading::ghost),
                                            of_kind(LabelReading::dummy)};
  std::vector<MonomerFacts> facts;
  int32_t bad = 0;
  ASSERT_TRUE(monomer_facts(labels, monomers_of({{1, 2}}), facts, bad));
  EXPECT_EQ(facts[0].protons, 0);
  EXPECT_TRUE(facts[0].elements.empty());
  EXPECT_EQ(facts[0].formula, "");
}

// The first atom whose label names nothing is told, in the order of the
// monomers and their lists.
TEST(Composition, ALabelOfNoElementIsTold) {
  const std::vector<LabelReading> labels = {element(8), of_kind(LabelReading::unknown), element(1),
                                            of_kind(LabelReading::unknown)};
  const std::pair<std::vector<std::vector<int32_t>>, int32_t> cases[] = {
      {{{1, 2}, {3, 4}}, 2},
      {{{1, 4}, {3, 2}}, 4},
      {{{3}, {4, 2}}, 4},
  };
  for (const auto& [lists, first] : cases) {
    std::vector<MonomerFacts> facts;
    int32_t bad = 0;
    EXPECT_FALSE(monomer_facts(labels, monomers_of(lists), facts, bad));
    EXPECT_EQ(bad, first);
  }
}

// Hill's order: C, then H, then the rest alphabetically; without carbon
// every symbol alphabetically, H among them.
TEST(Composition, TheFormulaOfAComposition) {
  const std::pair<Elements, const char*> cases[] = {
      {{}, ""},
      {{{1, 2}, {8, 1}}, "H2O"},
      {{{1, 4}, {6, 1}}, "CH4"},
      {{{1, 6}, {6, 2}, {8, 1}}, "C2H6O"},
      {{{6, 1}, {8, 2}}, "CO2"},
      {{{1, 1}, {17, 1}}, "ClH"},
      {{{11, 1}, {17, 1}}, "ClNa"},
      {{{1, 1}, {3, 1}}, "HLi"},
      {{{7, 1}, {1, 3}, {6, 1}}, "CH3N"},
  };
  for (const auto& [elements, formula] : cases) EXPECT_EQ(formula_of(elements), formula);
}

// The formulas of several monomers together, and of a monomer or a set with
// hydrogen caps added.
TEST(Composition, TheFormulaOfSeveralTogether) {
  MonomerFacts water{10, {{1, 2}, {8, 1}}, "H2O", 0};
  MonomerFacts methanol{18, {{1, 4}, {6, 1}, {8, 1}}, "CH4O", 0};
  MonomerFacts carbonyl{14, {{6, 1}, {8, 1}}, "CO", 0};
  MonomerFacts sodium{11, {{11, 1}}, "Na", 0};
  struct Case {
    std::vector<const MonomerFacts*> parts;
    int64_t hydrogens;
    const char* formula;
  };
  const Case cases[] = {
      {{&water}, 0, "H2O"},
      {{&water, &water}, 0, "H4O2"},
      {{&water, &methanol}, 0, "CH6O2"},
      {{&methanol, &water, &water}, 0, "CH8O3"},
      {{&sodium, &water}, 0, "H2NaO"},
      {{&carbonyl}, 2, "CH2O"},
      {{&water}, 1, "H3O"},
      {{&sodium}, 1, "HNa"},
      {{&carbonyl, &sodium}, 3, "CH3NaO"},
      {{&water, &water}, 0, "H4O2"},  // again, from the table of those met
  };
  FormulaCounter counter;
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(counter.formula_of(c.parts, c.hydrogens)), c.formula) << c.formula;
  }
  // The counts are left empty between calls.
  for (const int64_t n : counter.counts) EXPECT_EQ(n, 0);
}

TEST(Composition, GhostLabels) {
  const std::pair<std::pair<const char*, LabelReading>, const char*> cases[] = {
      {{"O", element(8)}, "O-Bq"},
      {{"O12", element(8)}, "O-Bq"},
      {{"CA", element(20)}, "Ca-Bq"},
      {{"HW1", element(1)}, "H-Bq"},
      {{"Bq", of_kind(LabelReading::ghost)}, "Bq"},
      {{"C-Bq", of_kind(LabelReading::ghost)}, "C-Bq"},
      {{"X", of_kind(LabelReading::dummy)}, "X"},
  };
  for (const auto& [given, ghost] : cases) {
    EXPECT_EQ(ghost_label(given.first, given.second), ghost) << given.first;
  }
}

}  // namespace
