// The whole system as the companions read it: the header read again (the
// line of atom 1, the charge line, the units of the route), the coordinates
// in angstrom, the problems of the labels, coordinates and atom lines, and
// the bonds with their problems (coincident atoms, molecules wrapped across
// a cell, a pile too dense to search).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chem/route_units.h"
#include "chem/system.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

class SystemTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    report_run_errors_as_values();
  }

  // The file written, read and inspected.
  WholeSystem read(const std::string& text, const AtomRules& rules = {}) {
    write_file("mol.gjf", text);
    WholeSystem s;
    read_system("mol.gjf", s, nullptr);
    inspect_atoms(s, rules, problems);
    return s;
  }

  const Problem* find(ProblemKind kind) const {
    for (const Problem& p : problems) {
      if (p.kind == kind) return &p;
    }
    return nullptr;
  }

  std::multiset<std::string> kinds() const {
    std::multiset<std::string> k;
    for (const Problem& p : problems) k.insert(std::string(kind_name(p.kind)));
    return k;
  }

  Problems problems;
};

const char* const WATER = "#p hf\n\nwater\n\n0 1\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n\n";

TEST_F(SystemTest, TheHeaderReadAgain) {
  struct Case {
    const char* name;
    std::string text;
    int32_t NTMP;
    int64_t first_atom_line;
    bool stated;
    ChargePair pair;
    double unit;
  };
  const Case cases[] = {
      // 9 lines: route, blank, title, blank, charge line, 3 atoms, blank.
      {"water", WATER, 9, 6, true, {0, 1}, 1.0},
      {"Link 0 lines and a route of two lines",
       "%mem=1GB\n%chk=w.chk\n#p hf\nUnits=Bohr\n\nt\n\n-1 2\nO 0 0 0\n\n",
       10,
       9,
       true,
       {-1, 2},
       BOHR_IN_ANGSTROM},
      {"atomic units",
       "#p hf Units=AU\n\nt\n\n0 1\nH 0 0 0\n\n",
       7,
       6,
       true,
       {0, 1},
       BOHR_IN_ANGSTROM},
      // Only the route says the units: a title that names them does not.
      {"units in the title", "#p hf\n\nUnits=Bohr\n\n0 1\nH 0 0 0\n\n", 7, 6, true, {0, 1}, 1.0},
      // A charge line of fragments: the first pair is the whole system's.
      {"fragment pairs", "#p hf\n\nt\n\n1 1 0 1 1 2\nNa 0 0 0\n\n", 7, 6, true, {1, 1}, 1.0},
      // No pair: the file says nothing of the charge.
      {"no pair", "#p hf\n\nt\n\ncharge\nH 0 0 0\n\n", 7, 6, false, {0, 1}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeSystem s;
    write_file("mol.gjf", c.text);
    int64_t error_line = -7;
    read_system("mol.gjf", s, &error_line);
    EXPECT_EQ(error_line, -7);  // untouched
    EXPECT_EQ(s.name, "mol.gjf");
    EXPECT_EQ(s.NTMP, c.NTMP);
    EXPECT_EQ(s.first_atom_line, c.first_atom_line);
    EXPECT_EQ(s.charge_line, c.first_atom_line - 1);
    EXPECT_EQ(s.charge_stated, c.stated);
    if (c.stated) {
      EXPECT_EQ(s.stated.charge, c.pair.charge);
      EXPECT_EQ(s.stated.multiplicity, c.pair.multiplicity);
    }
    EXPECT_EQ(s.length_unit, c.unit);
    EXPECT_EQ(atom_line(s, 1), c.first_atom_line);
    EXPECT_EQ(atom_line(s, s.atoms.atom_count), c.first_atom_line + s.atoms.atom_count - 1);
  }
}

TEST_F(SystemTest, ARunErrorNamesTheLineBeingRead) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    int64_t line;
  };
  const Case cases[] = {
      {"no file", nullptr, 0},
      // The blank line after the atoms is missing: the read after line 6.
      {"no final line", "#p hf\n\nt\n\n0 1\nH 0 0 0\n", 6},
      {"a coordinate that is no number", "#p hf\n\nt\n\n0 1\nH 0 x 0\n\n", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text != nullptr) write_file("bad.gjf", c.text);
    WholeSystem s;
    int64_t error_line = -1;
    EXPECT_THROW(read_system(c.text != nullptr ? "bad.gjf" : "none.gjf", s, &error_line), RunStop);
    EXPECT_EQ(error_line, c.line);
    close_all_files();
  }
}

TEST_F(SystemTest, CoordinatesInAngstrom) {
  const WholeSystem a = read(WATER);
  std::vector<double> scaled;
  const auto xyz = angstrom_coordinates(a, scaled);
  ASSERT_EQ(xyz.size(), 9u);
  // In angstrom already: the table's own coordinates, no copy.
  EXPECT_EQ(xyz.data(), atom_coordinates(a.atoms, 1));
  EXPECT_TRUE(scaled.empty());
  EXPECT_EQ(xyz[3], 0.96);
  const WholeSystem b = read("#p hf units=bohr\n\nt\n\n0 1\nH 2 0 -1\n\n");
  const auto in_bohr = angstrom_coordinates(b, scaled);
  ASSERT_EQ(in_bohr.size(), 3u);
  EXPECT_EQ(in_bohr.data(), scaled.data());
  // 2 bohr = 1.058354421806 angstrom (CODATA 2018: 0.529177210903).
  EXPECT_DOUBLE_EQ(in_bohr[0], 1.058354421806);
  EXPECT_DOUBLE_EQ(in_bohr[1], 0.0);
  EXPECT_DOUBLE_EQ(in_bohr[2], -0.529177210903);
}

TEST_F(SystemTest, ACleanFileHasNoProblems) {
  const WholeSystem s = read(WATER);
  EXPECT_TRUE(problems.empty()) << problem_line(problems[0]);
  ASSERT_EQ(s.elements.size(), 3u);
  EXPECT_EQ(s.elements[0].Z, 8);
  EXPECT_EQ(s.elements[1].Z, 1);
  EXPECT_DOUBLE_EQ(s.radius[0], 0.66);
  EXPECT_DOUBLE_EQ(s.radius[2], 0.31);
  EXPECT_TRUE(s.cell.empty());
}

// A label without an element, guessed or ambiguous, is told once, at the
// line of its first atom.
TEST_F(SystemTest, LabelsToldOncePerLabel) {
  read("#p hf\n\nt\n\n0 1\nOW 0 0 0\nHW1 1 0 0\nOW 5 0 0\nMW 9 0 0\nCA 20 0 0\nMW 30 0 0\n\n");
  EXPECT_EQ(kinds(), (std::multiset<std::string>{"guessed_element", "guessed_element", "no_element",
                                                 "ambiguous_label"}));
  const Problem* guessed = find(ProblemKind::guessed_element);
  ASSERT_NE(guessed, nullptr);
  EXPECT_EQ(problem_line(*guessed),
            "mol.gjf:6: guessed_element (atom 1): the label \"OW\" names no element and is read "
            "as O, by its first letter; --element OW=SYMBOL says otherwise.");
  const Problem* none = find(ProblemKind::no_element);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(problem_line(*none),
            "mol.gjf:9: no_element (atom 4): the label \"MW\" names no element, so its atoms bond "
            "to nothing; --element MW=SYMBOL names one.");
  const Problem* ambiguous = find(ProblemKind::ambiguous_label);
  ASSERT_NE(ambiguous, nullptr);
  EXPECT_EQ(problem_line(*ambiguous),
            "mol.gjf:10: ambiguous_label (atom 5): the label \"CA\" is read as Ca, not as C; "
            "write the symbol in its usual case, or say which with --element CA=C or --element "
            "CA=Ca.");
  // The user's rules settle them: nothing to tell.
  problems.clear();
  AtomRules rules;
  std::string error;
  for (const char* rule : {"OW=O", "HW1=H", "MW=X", "CA=C"}) {
    ASSERT_TRUE(add_element_rule(rules, rule, &error));
  }
  const WholeSystem s =
      read("#p hf\n\nt\n\n0 1\nOW 0 0 0\nHW1 1 0 0\nOW 5 0 0\nMW 9 0 0\nCA 20 0 0\nMW 30 0 0\n\n",
           rules);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.elements[4].Z, 6);
  EXPECT_LT(s.radius[3], 0);  // a dummy bonds to nothing
}

TEST_F(SystemTest, CoordinatesThatCannotBeUsed) {
  // Atom 2 lies beyond 1e9 angstrom, atoms 3 and 4 do not fit the 14
  // characters of the atom line with 8 decimals (100000.00000000 is 15).
  read("#p hf\n\nt\n\n0 1\nH 0 0 0\nH 2e9 0 0\nH 0 100000 0\nH 0 0 -100000\nH 99999.9 0 0\n\n");
  const Problem* far = find(ProblemKind::far_atom);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(problem_line(*far),
            "mol.gjf:7: far_atom (atom 2): a coordinate of the atom lies beyond 1e9 angstrom; it "
            "bonds to nothing.");
  const Problem* wide = find(ProblemKind::wide_coordinate);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->atoms, "2-4");
  EXPECT_EQ(wide->line, 7);
  EXPECT_EQ(wide->message,
            "a coordinate of 3 atoms does not fit the 14 characters of a fragment file's atom "
            "line and would be written as asterisks.");
  EXPECT_EQ(kinds(), (std::multiset<std::string>{"far_atom", "wide_coordinate"}));
}

TEST_F(SystemTest, WhatTheAtomLinesHoldBeyondTheTable) {
  const std::string long_line = "H 3 0 0" + std::string(200, ' ') + "1";
  read("#p hf\n\nt\n\n0 1\nHydrogen1234 0 0 0\nO 0 1.0 2.0 3.0\nO -1 4 5 6\n" + long_line +
       "\nH 0 1 2 x\n\n");
  const Problem* label = find(ProblemKind::long_label);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(problem_line(*label),
            "mol.gjf:6: long_label (atom 1): the labels of the atom are cut to their first 10 "
            "characters in the fragment files (\"Hydrogen1234\" becomes \"Hydrogen12\").");
  const Problem* freeze = find(ProblemKind::freeze_column);
  ASSERT_NE(freeze, nullptr);
  EXPECT_EQ(freeze->atoms, "2-3");
  EXPECT_EQ(freeze->line, 7);
  EXPECT_EQ(freeze->message,
            "the lines of 2 atoms have a freeze flag (0 or -1) before the coordinates; it is "
            "read as x, and x and y as y and z.");
  const Problem* line = find(ProblemKind::long_line);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->atoms, "4");
  EXPECT_EQ(line->line, 9);
  // A freeze flag is 0 or -1 before three numbers: "0 1 2 x" is none.
  EXPECT_EQ(kinds(), (std::multiset<std::string>{"guessed_element", "long_label", "freeze_column",
                                                 "long_line"}));
}

TEST_F(SystemTest, TranslationVectorsMakeTheCell) {
  const WholeSystem s = read("#p pbc\n\nt\n\n0 1\nH 0 0 0\nTv 5 0 0\nTv 0 6 0\nTv 0 0 0\n\n");
  ASSERT_EQ(s.cell.size(), 3u);
  EXPECT_EQ(s.cell[1][1], 6.0);
  EXPECT_TRUE(is_translation(s, 2));
  EXPECT_FALSE(is_translation(s, 1));
  EXPECT_LT(s.radius[1], 0);
  const Problem* vectors = find(ProblemKind::translation_vector);
  ASSERT_NE(vectors, nullptr);
  EXPECT_EQ(vectors->atoms, "2-4");
  EXPECT_EQ(vectors->line, 7);
  EXPECT_EQ(vectors->message,
            "the 3 lines \"Tv\" are the translation vectors of a periodic cell, not atoms: they "
            "belong to no molecule and no fragment, and bonds are also found to the nearest "
            "image.");
  const Problem* zero = find(ProblemKind::unusable_vector);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->atoms, "4");
  EXPECT_EQ(zero->line, 9);
}

std::vector<std::pair<int32_t, int32_t>> pairs_of(const std::vector<Bond>& bonds) {
  std::vector<std::pair<int32_t, int32_t>> p;
  for (const Bond& b : bonds) p.emplace_back(std::min(b.i, b.j), std::max(b.i, b.j));
  std::sort(p.begin(), p.end());
  return p;
}

// O-H 0.96 and H-H 1.518 apart (sqrt(1.2^2 + 0.93^2)): a bond below
// r1 + r2 + 0.45, so O-H (1.42) bonds and H-H (1.07) does not. In bohr the
// same numbers are 0.508 and 0.803 angstrom, and H-H bonds too.
TEST_F(SystemTest, BondsInTheUnitsOfTheFile) {
  struct Case {
    const char* route;
    std::vector<std::pair<int32_t, int32_t>> bonds;
  };
  const Case cases[] = {
      {"#p hf", {{0, 1}, {0, 2}}},
      {"#p hf units=bohr", {{0, 1}, {0, 2}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    problems.clear();
    const WholeSystem s =
        read(std::string(c.route) + "\n\nwater\n\n0 1\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n\n");
    EXPECT_EQ(pairs_of(system_bonds(s, DEFAULT_TOLERANCE, problems)), c.bonds);
    EXPECT_TRUE(problems.empty());
  }
}

TEST_F(SystemTest, CoincidentAtoms) {
  struct Case {
    const char* route;
    const char* message;
  };
  // 0.3 bohr = 0.15875 angstrom, written with three decimals.
  const Case cases[] = {
      {"#p hf",
       "atoms 1 and 2 lie 0.300 angstrom apart, as if one atom line were written twice: they "
       "never bond to each other, but each bonds to the other's neighbours."},
      {"#p hf units=bohr",
       "atoms 1 and 2 lie 0.159 angstrom apart, as if one atom line were written twice: they "
       "never bond to each other, but each bonds to the other's neighbours."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    problems.clear();
    const WholeSystem s = read(std::string(c.route) + "\n\nt\n\n0 1\nO 0 0 0\nO 0.3 0 0\n\n");
    EXPECT_TRUE(system_bonds(s, DEFAULT_TOLERANCE, problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ProblemKind::coincident_atoms);
    EXPECT_EQ(problems[0].atoms, "1,2");
    EXPECT_EQ(problems[0].line, 7);  // the second atom's line
    EXPECT_EQ(problems[0].message, c.message);
  }
}

// Two hydrogens 0.6 angstrom apart across the face of a cube of 10, 9.4
// apart as written: one molecule bonded across the cell.
TEST_F(SystemTest, AMoleculeWrappedAcrossTheCell) {
  const WholeSystem s =
      read("#p pbc\n\nt\n\n0 1\nH 0.3 0 0\nH 9.7 0 0\nTv 10 0 0\nTv 0 10 0\nTv 0 0 10\n\n");
  problems.clear();
  EXPECT_EQ(pairs_of(system_bonds(s, DEFAULT_TOLERANCE, problems)),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problem_line(problems[0]),
            "mol.gjf:6: wrapped_molecule (atoms 1-2): the molecule of 2 atoms is bonded across "
            "the cell (atom 1 to atom 2, written 9.400 angstrom apart): its atoms lie in "
            "different images, and its fragment file would hold them far apart.");
}

// 20,000 atoms at one point: 4 * 10^8 pairs, beyond the budget of
// 1000 * 20,000 + 10^8; the search ends at atom 1 with the 19,999 others.
TEST_F(SystemTest, APileTooDenseToSearch) {
  std::string text = "#p hf\n\nt\n\n0 1\n";
  for (int k = 0; k < 20000; ++k) text += "H 1 1 1\n";
  const WholeSystem s = read(text + "\n");
  problems.clear();
  EXPECT_TRUE(system_bonds(s, DEFAULT_TOLERANCE, problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problem_line(problems[0]),
            "mol.gjf:6: too_dense (atom 1): atom 1 has 19999 other atoms within two cells of it: "
            "the atoms lie far closer together than in any molecule, and the bonds are not "
            "searched.");
}

}  // namespace
