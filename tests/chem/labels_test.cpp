// Labels as elements: symbols at the start, atomic numbers, ghosts, dummies,
// translation vectors, labels without an element, the ambiguous capitals,
// the atom names of simulation files read by their first letter, and the
// user's rules for labels and radii.
#include <gtest/gtest.h>

#include <string>

#include "chem/atom_rules.h"
#include "chem/elements.h"

using namespace quindrelax;

namespace {

struct LabelCase {
  const char* label;
  LabelReading::Kind kind;
  const char* symbol;  // for elements
  bool ambiguous;
  bool guessed = false;
};

const LabelCase cases[] = {
    {"C", LabelReading::element, "C", false},
    {"C1", LabelReading::element, "C", false},
    {"H26", LabelReading::element, "H", false},
    {"C(Iso=13)", LabelReading::element, "C", false},
    {"Pd-M1-0.03", LabelReading::element, "Pd", false},
    {"O-o--0.345", LabelReading::element, "O", false},
    {"Cl", LabelReading::element, "Cl", false},
    {"cl2", LabelReading::element, "Cl", false},
    {"c", LabelReading::element, "C", false},
    {"CL", LabelReading::element, "Cl", true},
    {"CA", LabelReading::element, "Ca", true},
    {"NA12", LabelReading::element, "Na", true},
    {"Ca", LabelReading::element, "Ca", false},
    {"Xe", LabelReading::element, "Xe", false},
    {"6", LabelReading::element, "C", false},
    {"17", LabelReading::element, "Cl", false},
    {"8-OW", LabelReading::element, "O", false},
    {"118", LabelReading::element, "Og", false},
    {"C   ", LabelReading::element, "C", false},
    {"Bq", LabelReading::ghost, "", false},
    {"bq3", LabelReading::ghost, "", false},
    {"H-Bq", LabelReading::ghost, "", false},
    {"C-bq1", LabelReading::ghost, "", false},
    {"0", LabelReading::ghost, "", false},
    {"X", LabelReading::dummy, "", false},
    {"X2", LabelReading::dummy, "", false},
    {"x", LabelReading::dummy, "", false},
    {"x-3", LabelReading::dummy, "", false},
    // Gaussian's own labels.
    {"Ca1", LabelReading::element, "Ca", false},
    {"C-Bq", LabelReading::ghost, "", false},
    {"Tv", LabelReading::translation, "", false},
    {"TV", LabelReading::translation, "", false},
    {"Tv1", LabelReading::unknown, "", false},
    // GROMACS and PDB atom names: no element by the rules above, read by
    // their first letter; CA stays calcium, and ambiguous.
    {"OW", LabelReading::element, "O", false, true},
    {"HW1", LabelReading::element, "H", false, true},
    {"HW2", LabelReading::element, "H", false, true},
    {"HW", LabelReading::element, "H", false, true},
    {"HA", LabelReading::element, "H", false, true},
    {"CB", LabelReading::element, "C", false, true},
    {"OXT", LabelReading::element, "O", false, true},
    {"NZ", LabelReading::element, "N", false, true},
    {"Carbon", LabelReading::element, "C", false, true},
    {"Foo", LabelReading::element, "F", false, true},
    {"ow", LabelReading::element, "O", false, true},
    {"SG", LabelReading::element, "Sg", true},
    // A first letter that is no element: TIP4P's virtual site, a lone pair.
    {"MW", LabelReading::unknown, "", false},
    {"Lp", LabelReading::unknown, "", false},
    {"XX", LabelReading::unknown, "", false},
    {"119", LabelReading::unknown, "", false},
    {"6A", LabelReading::unknown, "", false},
    {"-1", LabelReading::unknown, "", false},
    {"(C)", LabelReading::unknown, "", false},
    {"", LabelReading::unknown, "", false},
    {"H-Bqx", LabelReading::element, "H", false},
};

TEST(Labels, ReadAsGaussianReadsThem) {
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.label);
    const LabelReading r = read_label(c.label);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == LabelReading::element) {
      EXPECT_EQ(element_symbol(r.Z), c.symbol);
    }
    EXPECT_EQ(r.ambiguous, c.ambiguous);
    EXPECT_EQ(r.guessed, c.guessed);
  }
}

TEST(Labels, TheUsersRulesSettleALabelEitherWay) {
  AtomRules rules;
  std::string error;
  ASSERT_TRUE(add_element_rule(rules, "CA=C", &error));
  ASSERT_TRUE(add_element_rule(rules, "OW=o", &error));
  ASSERT_TRUE(add_element_rule(rules, "MW=X", &error));
  ASSERT_TRUE(add_element_rule(rules, "H1=Bq", &error));
  ASSERT_TRUE(add_element_rule(rules, "NA=Na", &error));
  const LabelReading ca = read_label("CA", rules);
  EXPECT_EQ(ca.kind, LabelReading::element);
  EXPECT_EQ(element_symbol(ca.Z), "C");
  EXPECT_FALSE(ca.ambiguous);
  const LabelReading ow = read_label("OW  ", rules);
  EXPECT_EQ(element_symbol(ow.Z), "O");
  EXPECT_FALSE(ow.guessed);
  EXPECT_EQ(read_label("MW", rules).kind, LabelReading::dummy);
  EXPECT_EQ(read_label("H1", rules).kind, LabelReading::ghost);
  const LabelReading na = read_label("NA", rules);
  EXPECT_EQ(element_symbol(na.Z), "Na");
  EXPECT_FALSE(na.ambiguous);
  // Labels match whole and in their case: "Ca" and "CA1" are other labels.
  EXPECT_EQ(element_symbol(read_label("Ca", rules).Z), "Ca");
  EXPECT_TRUE(read_label("CA1", rules).ambiguous);
  // A later rule replaces an earlier one.
  ASSERT_TRUE(add_element_rule(rules, "CA=Ca", &error));
  EXPECT_EQ(element_symbol(read_label("CA", rules).Z), "Ca");
  EXPECT_FALSE(read_label("CA", rules).ambiguous);

  // A label of 10 characters, the most a fragment file keeps, is one; 11
  // are refused below.
  ASSERT_TRUE(add_element_rule(rules, "ABCDEFGHIJ=C", &error)) << error;
  EXPECT_EQ(element_symbol(read_label("ABCDEFGHIJ", rules).Z), "C");
  EXPECT_FALSE(read_label("ABCDEFGHIJ", rules).guessed);

  for (const char* wrong : {"CA", "CA=", "=C", "CA=Zz", "CA=Carbon", "ABCDEFGHIJK=C"}) {
    SCOPED_TRACE(wrong);
    error.clear();
    EXPECT_FALSE(add_element_rule(rules, wrong, &error));
    EXPECT_NE(error.find("--element"), std::string::npos);
  }
}

TEST(Labels, TheUsersRadii) {
  AtomRules rules;
  std::string error;
  const LabelReading na = read_label("Na");
  const LabelReading o = read_label("O");
  EXPECT_DOUBLE_EQ(bond_radius(na, rules), 1.66);
  ASSERT_TRUE(add_radius_rule(rules, "Na=0", &error));
  EXPECT_LT(bond_radius(na, rules), 0);  // bonds to nothing
  ASSERT_TRUE(add_radius_rule(rules, "na=1.2", &error));
  EXPECT_DOUBLE_EQ(bond_radius(na, rules), 1.2);
  EXPECT_DOUBLE_EQ(bond_radius(o, rules), 0.66);
  ASSERT_TRUE(add_radius_rule(rules, "O=5", &error));
  EXPECT_DOUBLE_EQ(bond_radius(o, rules), 5.0);
  EXPECT_LT(bond_radius(read_label("Bq"), rules), 0);
  EXPECT_LT(bond_radius(read_label("Tv"), rules), 0);
  for (const char* wrong : {"Na", "Na=", "Zz=1", "Na=-1", "Na=5.01", "Na=nan", "Na=1x", "=1"}) {
    SCOPED_TRACE(wrong);
    error.clear();
    EXPECT_FALSE(add_radius_rule(rules, wrong, &error));
    EXPECT_NE(error.find("--radius"), std::string::npos);
  }
}

TEST(Labels, RadiiOfTheTable) {
  EXPECT_DOUBLE_EQ(covalent_radius(1), 0.31);
  EXPECT_DOUBLE_EQ(covalent_radius(6), 0.76);
  EXPECT_DOUBLE_EQ(covalent_radius(8), 0.66);
  EXPECT_DOUBLE_EQ(covalent_radius(17), 1.02);
  EXPECT_DOUBLE_EQ(covalent_radius(55), 2.44);
  EXPECT_EQ(element_symbol(118), "Og");
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    SCOPED_TRACE(Z);
    EXPECT_GT(covalent_radius(Z), 0.0);
    // Every symbol reads back as its own element, in any case.
    EXPECT_EQ(read_label(element_symbol(Z)).Z, Z);
  }
}

}  // namespace
