// The user's rules beside the file: a label read as a given element
// (--element LABEL=SYMBOL) and the radius an element bonds with
// (--radius SYMBOL=R), their errors, and the radius each atom bonds with.
#include <gtest/gtest.h>

#include <string>

#include "chem/atom_rules.h"
#include "chem/elements.h"

using namespace quindrelax;

namespace {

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

TEST(ElementRules, TheFormsTaken) {
  struct Case {
    const char* text;
    const char* label;  // as the rule keeps it
    LabelReading::Kind kind;
    int Z;
  };
  const Case cases[] = {
      {"CA=C", "CA", LabelReading::element, 6},
      // Blanks (spaces and tabs) around either side are not part of it.
      {" CA = c\t", "CA", LabelReading::element, 6},
      // The last "=" divides: a label may hold one.
      {"C(Iso=13)=C", "C(Iso=13)", LabelReading::element, 6},
      {"M1=x", "M1", LabelReading::dummy, 0},
      {"G1=bQ", "G1", LabelReading::ghost, 0},
      {"Q=Og", "Q", LabelReading::element, 118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AtomRules rules;
    std::string error = "untouched";
    ASSERT_TRUE(add_element_rule(rules, c.text, &error));
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(rules.labels.size(), 1u);
    const auto& [label, reading] = *rules.labels.begin();
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(reading.kind, c.kind);
    EXPECT_EQ(reading.Z, c.Z);
    EXPECT_FALSE(reading.ambiguous);
    EXPECT_FALSE(reading.guessed);
  }
}

TEST(ElementRules, TheErrorsSayWhatToWrite) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"CA", "invalid --element 'CA': LABEL=SYMBOL, such as CA=C"},
      {"CA= ", "invalid --element 'CA= ': LABEL=SYMBOL, such as CA=C"},
      {" =C", "invalid --element ' =C': LABEL=SYMBOL, such as CA=C"},
      {"CA=Zz", "invalid --element 'CA=Zz': 'Zz' is not an element symbol (nor Bq, nor X)"},
      {"ABCDEFGHIJK=C",
       "invalid --element 'ABCDEFGHIJK=C': a label has at most 10 characters, as the atom table "
       "keeps it"},
      // A control character is shown escaped, never raw.
      {"C\nA", "invalid --element \"C\\nA\": LABEL=SYMBOL, such as CA=C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AtomRules rules;
    std::string error;
    EXPECT_FALSE(add_element_rule(rules, c.text, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(rules.labels.empty());
  }
}

TEST(RadiusRules, TheFormsTakenAndTheLimits) {
  struct Case {
    const char* text;
    int Z;
    double radius;
  };
  const Case cases[] = {
      {"Na=0", 11, 0.0}, {"na = 1.5", 11, 1.5}, {"O=5", 8, 5.0},
      {"O=5.0", 8, 5.0}, {"C=1e0", 6, 1.0},     {"\tFe=\t.25 ", 26, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AtomRules rules;
    std::string error;
    ASSERT_TRUE(add_radius_rule(rules, c.text, &error)) << error;
    ASSERT_EQ(rules.radius.size(), 1u);
    EXPECT_EQ(rules.radius.begin()->first, c.Z);
    EXPECT_EQ(rules.radius.begin()->second, c.radius);
  }
  const std::string what =
      ": SYMBOL=R, an element symbol and a radius of 0 to 5 angstrom, such as Na=0";
  for (const char* wrong :
       {"Na=+1", "Na=inf", "Na=5.000001", "Na=-0.1", "Bq=1", "X=1", "Na=1=2", "Na=1 2", ""}) {
    SCOPED_TRACE(wrong);
    AtomRules rules;
    std::string error;
    EXPECT_FALSE(add_radius_rule(rules, wrong, &error));
    EXPECT_EQ(error, "invalid --radius '" + std::string(wrong) + "'" + what);
    EXPECT_TRUE(rules.radius.empty());
  }
}

TEST(BondRadius, OfEveryKindOfAtom) {
  AtomRules rules;
  std::string error;
  ASSERT_TRUE(add_radius_rule(rules, "Na=0", &error));
  ASSERT_TRUE(add_radius_rule(rules, "Cl=2.5", &error));
  struct Case {
    const char* label;
    double radius;  // negative: bonds to nothing
  };
  const Case cases[] = {
      {"C", 0.76},  // Cordero et al.: carbon sp3
      {"H1", 0.31}, {"Cl", 2.5}, {"Na", -1}, {"Bq", -1},
      {"H-Bq", -1}, {"X", -1},   {"Tv", -1}, {"MW", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const double r = bond_radius(read_label(c.label, rules), rules);
    if (c.radius < 0) {
      EXPECT_LT(r, 0);
    } else {
      EXPECT_DOUBLE_EQ(r, c.radius);
    }
  }
}

TEST(ReadLabelWithRules, BlanksAfterTheLabelAreNotPartOfIt) {
  AtomRules rules;
  std::string error;
  ASSERT_TRUE(add_element_rule(rules, "MW=X", &error));
  EXPECT_EQ(read_label("MW   ", rules).kind, LabelReading::dummy);
  EXPECT_EQ(read_label("MW", rules).kind, LabelReading::dummy);
  // Without a rule for it, a label reads as it would alone.
  EXPECT_EQ(read_label("MW1", rules).kind, LabelReading::unknown);
  EXPECT_EQ(element_symbol(read_label("OW", rules).Z), "O");
  EXPECT_TRUE(read_label("OW", rules).guessed);
}

}  // namespace
