// Elements and labels: labels read as Gaussian reads them (symbols at the
// start, atomic numbers, ghosts, dummies, translation vectors, labels
// without an element, the ambiguous capitals, the atom names of simulation
// files read by their first letter), the symbols of the periodic table and
// the covalent radii of the table.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The 118 symbols of the periodic table (IUPAC 2016), in order of atomic
// number, written out here rather than taken from the table under test.
const char* const PERIODIC_TABLE =
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
    "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
    "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am "
    "Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og";

std::vector<std::string> periodic_table() {
  std::istringstream in(PERIODIC_TABLE);
  std::vector<std::string> symbols;
  for (std::string s; in >> s;) symbols.push_back(s);
  return symbols;
}

std::string upper_case(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}
std::string lower_case(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

TEST(Elements, TheSymbolsOfThePeriodicTable) {
  const std::vector<std::string> symbols = periodic_table();
  ASSERT_EQ(symbols.size(), std::size_t{LAST_ELEMENT});
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    const std::string& s = symbols[static_cast<std::size_t>(Z - 1)];
    SCOPED_TRACE(s);
    EXPECT_EQ(element_symbol(Z), s);
    EXPECT_EQ(element_number(s), Z);
    EXPECT_EQ(element_number(upper_case(s)), Z);
    EXPECT_EQ(element_number(lower_case(s)), Z);
  }
}

TEST(Elements, WhatIsNoElement) {
  for (const char* symbol :
       {"", "X", "x", "Bq", "Tv", "Zz", "J", "Q", "Cll", "Uue", "C1", "1", " C", "C ", "-"}) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(element_number(symbol), 0);
  }
  // Beyond the table: no symbol and no radius.
  for (int Z : {-1, 0, 119, 1000}) {
    SCOPED_TRACE(Z);
    EXPECT_EQ(element_symbol(Z), "");
    EXPECT_EQ(covalent_radius(Z), 0.0);
  }
}

// Every radius as the committed table gives it, under its own atomic number
// and symbol.
TEST(Elements, TheRadiiOfTheCommittedTable) {
  std::ifstream in(QUINDRELAX_SOURCE_DIR "/src/chem/covalent-radii.tsv");
  ASSERT_TRUE(in);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("Z\t", 0) == 0) continue;
    std::istringstream fields(line);
    int Z = -1;
    std::string symbol;
    double radius = -1;
    fields >> Z >> symbol >> radius;
    SCOPED_TRACE(line);
    if (Z == 0) continue;  // the dummy atom's row, no element
    ++rows;
    EXPECT_EQ(element_symbol(Z), symbol);
    EXPECT_EQ(covalent_radius(Z), radius);
  }
  EXPECT_EQ(rows, LAST_ELEMENT);
}

// Values of Cordero et al. 2008 (table 2) beside those checked above; the
// largest of the table is francium's 2.60.
TEST(Elements, RadiiOfThePaper) {
  struct Case {
    int Z;
    double radius;
  };
  const Case paper[] = {
      {2, 0.28}, {7, 0.71}, {11, 1.66}, {26, 1.32}, {82, 1.46}, {87, 2.60}, {92, 1.96},
  };
  for (const Case& c : paper) {
    SCOPED_TRACE(c.Z);
    EXPECT_DOUBLE_EQ(covalent_radius(c.Z), c.radius);
  }
  double largest = 0;
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) largest = std::max(largest, covalent_radius(Z));
  EXPECT_DOUBLE_EQ(largest, 2.60);
}

TEST(Labels, EdgesOfTheReading) {
  const LabelCase edges[] = {
      // Numbers: leading zeros, and a run of digits far beyond the table
      // that must not overflow.
      {"01", LabelReading::element, "H", false},
      {"006", LabelReading::element, "C", false},
      {"00", LabelReading::ghost, "", false},
      {"99999999999999999999", LabelReading::unknown, "", false},
      {"1180", LabelReading::unknown, "", false},
      // The ghost suffix after a number, in any case, and what follows it.
      {"6-Bq", LabelReading::ghost, "", false},
      {"1-bq", LabelReading::ghost, "", false},
      {"He-BQ", LabelReading::ghost, "", false},
      {"H-Bq2", LabelReading::ghost, "", false},
      {"Cl-Bq", LabelReading::ghost, "", false},
      {"CL-Bq", LabelReading::ghost, "", true},
      {"H-B", LabelReading::element, "H", false},
      {"H-", LabelReading::element, "H", false},
      // Translation vectors in any case, blanks after them ignored.
      {"tv", LabelReading::translation, "", false},
      {"Tv  ", LabelReading::translation, "", false},
      // A blank before the label is not ignored; the atom table keeps none.
      {" C", LabelReading::unknown, "", false},
      {"   ", LabelReading::unknown, "", false},
      // The dummy atom is X however the label goes on; Xe is an element.
      {"X-Bq", LabelReading::dummy, "", false},
      {"XE", LabelReading::element, "Xe", false},
      // A letter beyond ASCII is no letter of a symbol.
      {"\xC3\x85", LabelReading::unknown, "", false},
  };
  for (const LabelCase& c : edges) {
    SCOPED_TRACE(c.label);
    const LabelReading r = read_label(c.label);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == LabelReading::element) {
      EXPECT_EQ(element_symbol(r.Z), c.symbol);
    } else {
      EXPECT_EQ(r.Z, 0);
    }
    EXPECT_EQ(r.ambiguous, c.ambiguous);
    EXPECT_EQ(r.guessed, c.guessed);
  }
}

}  // namespace
