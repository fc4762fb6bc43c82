// Labels as elements: symbols at the start, atomic numbers, ghosts, dummies,
// labels without an element, and the ambiguous capitals.
#include <gtest/gtest.h>

#include "plan/elements.h"

namespace {

struct LabelCase {
  const char* label;
  LabelReading::Kind kind;
  const char* symbol;  // for elements
  bool ambiguous;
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
    {"Carbon", LabelReading::unknown, "", false},
    {"HW", LabelReading::unknown, "", false},
    {"Foo", LabelReading::unknown, "", false},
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
