// The PDB file of the fragments: each atom an ATOM record in the columns of
// the wwPDB format, its fragment as residue number, chain and B-factor, the
// bonds cut as CONECT records, the cell as CRYST1; the systems a PDB file
// cannot hold; the bonds between fragments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chem/system_file.h"
#include "plan/fragments_pdb.h"

using namespace quindrelax;

namespace {

struct Atom {
  const char* symbol;
  double x, y, z;
};

// The whole system of the atoms (and the cell's vectors), as a reader of a
// structure file gives it.
WholeSystem system_of(const std::vector<Atom>& atoms, const std::vector<Vector>& cell = {}) {
  Structure st;
  st.format = StructureFormat::xyz;
  int64_t line = 3;
  for (const Atom& a : atoms) {
    st.atoms.push_back({a.symbol, element_number(a.symbol), {a.x, a.y, a.z}, line++});
  }
  st.cell = cell;
  WholeSystem s;
  fill_system(std::move(st), "w.xyz", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line ends";
  return lines;
}

// The fields of an ATOM record by the columns of the wwPDB format (from 1).
struct AtomRecord {
  std::string serial, name, residue, chain, number, x, y, z, occupancy, b_factor, element;
};
AtomRecord fields(const std::string& line) {
  auto col = [&](std::size_t first, std::size_t last) {
    return line.size() >= last ? line.substr(first - 1, last - first + 1) : std::string("?");
  };
  return {col(7, 11),  col(13, 16), col(18, 20), col(22, 22), col(23, 26), col(31, 38),
          col(39, 46), col(47, 54), col(55, 60), col(61, 66), col(77, 78)};
}

// A name with a line feed would end the remark inside the file and start a
// record of no kind; it is written with its escapes, on the one line.
TEST(FragmentsPdb, RemarkNameWithControlCharacters) {
  WholeSystem s = system_of({{"O", 0, 0, 0}});
  std::string why;
  s.name = "w\nATOM.xyz";
  EXPECT_EQ(lines_of(fragments_pdb(s, {{1}}, {}, why))[0],
            "REMARK   1 THE FRAGMENTS OF \"w\\nATOM.xyz\": RESIDUE NUMBER AND B-FACTOR = FRAGMENT");
  s.name = std::string(45, 'a') + ".xyz";
  EXPECT_EQ(lines_of(fragments_pdb(s, {{1}}, {}, why))[0],
            "REMARK   1 THE FRAGMENTS OF " + std::string(40, 'a') +
                ": RESIDUE NUMBER AND B-FACTOR = FRAGMENT");
}

TEST(FragmentsPdb, AtomRecordsInTheirColumns) {
  const WholeSystem s = system_of({{"O", 0, 0, 0.1175},
                                   {"H", 0.7572, 0, -0.47},
                                   {"H", -0.7572, 0, -0.47},
                                   {"Na", -12.5, 100.25, 999.0}});
  std::string why;
  const std::string pdb = fragments_pdb(s, {{1, 2, 3}, {4}}, {}, why);
  EXPECT_EQ(why, "");
  const std::vector<std::string> lines = lines_of(pdb);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "REMARK   1 THE FRAGMENTS OF w.xyz: RESIDUE NUMBER AND B-FACTOR = FRAGMENT");
  EXPECT_EQ(lines[1],
            "ATOM      1  O   FRG A   1       0.000   0.000   0.117  1.00   1.0"
            "           O");
  EXPECT_EQ(lines[5], "END");
  struct Expected {
    const char* serial;
    const char* name;
    const char* chain;
    const char* number;
    const char* x;
    const char* y;
    const char* z;
    const char* b_factor;
    const char* element;
  };
  const Expected expected[] = {
      // 0.1175 is 0.11749999... as a double: three decimals give 0.117.
      {"    1", " O  ", "A", "   1", "   0.000", "   0.000", "   0.117", "   1.0", " O"},
      {"    2", " H  ", "A", "   1", "   0.757", "   0.000", "  -0.470", "   1.0", " H"},
      {"    3", " H  ", "A", "   1", "  -0.757", "   0.000", "  -0.470", "   1.0", " H"},
      // A two-letter element's name starts in column 13.
      {"    4", "NA  ", "B", "   2", " -12.500", " 100.250", " 999.000", "   2.0", "NA"},
  };
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k + 1);
    const std::string& line = lines[k + 1];
    EXPECT_EQ(line.size(), 78u);
    EXPECT_EQ(line.substr(0, 6), "ATOM  ");
    const AtomRecord f = fields(line);
    EXPECT_EQ(f.serial, expected[k].serial);
    EXPECT_EQ(f.name, expected[k].name);
    EXPECT_EQ(f.residue, "FRG");
    EXPECT_EQ(f.chain, expected[k].chain);
    EXPECT_EQ(f.number, expected[k].number);
    EXPECT_EQ(f.x, expected[k].x);
    EXPECT_EQ(f.y, expected[k].y);
    EXPECT_EQ(f.z, expected[k].z);
    EXPECT_EQ(f.occupancy, "  1.00");
    EXPECT_EQ(f.b_factor, expected[k].b_factor);
    EXPECT_EQ(f.element, expected[k].element);
  }
}

// An atom in no fragment is of residue 0 without a chain; an atom in two
// is of the first; chains cycle A to Z; a ghost is element X.
TEST(FragmentsPdb, WhichFragmentAnAtomIsOf) {
  std::vector<Atom> atoms;
  for (int k = 0; k < 30; ++k) atoms.push_back({"He", 3.0 * k, 0, 0});
  atoms.push_back({"Bq", 0, 5, 0});
  const WholeSystem s = system_of(atoms);
  std::vector<std::vector<int32_t>> fragments;
  for (int32_t k = 1; k <= 28; ++k) fragments.push_back({k});
  fragments[0].push_back(30);  // atom 30 in fragments 1 and 28
  fragments[27].push_back(30);
  fragments.push_back({31});
  std::string why;
  const std::vector<std::string> lines = lines_of(fragments_pdb(s, fragments, {}, why));
  ASSERT_EQ(lines.size(), 33u);
  struct Case {
    int atom;
    const char* chain;
    const char* number;
    const char* b_factor;
    const char* element;
  };
  const Case cases[] = {
      {1, "A", "   1", "   1.0", "HE"},  {26, "Z", "  26", "  26.0", "HE"},
      {27, "A", "  27", "  27.0", "HE"}, {28, "B", "  28", "  28.0", "HE"},
      {29, " ", "   0", "   0.0", "HE"}, {30, "A", "   1", "   1.0", "HE"},
      {31, "C", "  29", "  29.0", " X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atom);
    const AtomRecord f = fields(lines[static_cast<std::size_t>(c.atom)]);
    EXPECT_EQ(f.chain, c.chain);
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.b_factor, c.b_factor);
    EXPECT_EQ(f.element, c.element);
  }
}

// Fragments numbered from 10000 on, as suggest makes them of a system of
// many molecules: the residue number is the fragment's last four digits,
// and the B-factor still holds the whole number in its six columns.
TEST(FragmentsPdb, FragmentsFrom10000On) {
  std::vector<Atom> atoms;
  std::vector<std::vector<int32_t>> fragments;
  for (int32_t k = 1; k <= 10002; ++k) {
    atoms.push_back({"He", 0, 0, 0});
    fragments.push_back({k});
  }
  const WholeSystem s = system_of(atoms);
  std::string why;
  const std::vector<std::string> lines = lines_of(fragments_pdb(s, fragments, {}, why));
  ASSERT_EQ(lines.size(), 10004u);
  struct Case {
    int atom;
    const char* serial;
    const char* number;
    const char* b_factor;
  };
  const Case cases[] = {
      {9999, " 9999", "9999", "9999.0"},
      {10000, "10000", "   0", " 10000"},
      {10002, "10002", "   2", " 10002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atom);
    const std::string& line = lines[static_cast<std::size_t>(c.atom)];
    EXPECT_EQ(line.size(), 78u);
    const AtomRecord f = fields(line);
    EXPECT_EQ(f.serial, c.serial);
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.b_factor, c.b_factor);
    EXPECT_EQ(std::stod(f.b_factor), c.atom);
    EXPECT_EQ(f.element, "HE");
  }
}

TEST(FragmentsPdb, TheCellAsCryst1) {
  struct Case {
    const char* name;
    std::vector<Vector> cell;
    const char* cryst1;  // nullptr: none
  };
  const double r3 = std::sqrt(3.0);
  const Case cases[] = {
      {"orthorhombic",
       {{10, 0, 0}, {0, 11, 0}, {0, 0, 12}},
       "CRYST1   10.000   11.000   12.000  90.00  90.00  90.00 P 1           1"},
      // A hexagonal cell: a = b = 2, gamma 120 degrees.
      {"hexagonal",
       {{2, 0, 0}, {-1, r3, 0}, {0, 0, 5}},
       "CRYST1    2.000    2.000    5.000  90.00  90.00 120.00 P 1           1"},
      // The cell of a cube's face diagonals (fcc's primitive cell): 60 degrees.
      {"rhombohedral",
       {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
       "CRYST1    1.414    1.414    1.414  60.00  60.00  60.00 P 1           1"},
      // Two vectors make no cell of three axes.
      {"a slab", {{10, 0, 0}, {0, 10, 0}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WholeSystem s = system_of({{"O", 0, 0, 0}}, c.cell);
    std::string why;
    const std::vector<std::string> lines = lines_of(fragments_pdb(s, {{1}}, {}, why));
    // The Tv lines are no atoms: one ATOM record.
    ASSERT_EQ(lines.size(), c.cryst1 != nullptr ? 4u : 3u);
    if (c.cryst1 != nullptr) {
      EXPECT_EQ(lines[1], c.cryst1);
    }
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 6), "ATOM  ");
  }
}

TEST(FragmentsPdb, TheBondsCutAsConectRecords) {
  WholeSystem s = system_of({{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 3, 0, 0}, {"C", 4.5, 0, 0}});
  std::string why;
  const std::vector<Bond> cuts = {{1, 2}, {0, 3}};
  const std::vector<std::string> lines = lines_of(fragments_pdb(s, {{1, 2}, {3, 4}}, cuts, why));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], "CONECT    2    3");
  EXPECT_EQ(lines[6], "CONECT    3    2");
  EXPECT_EQ(lines[7], "CONECT    1    4");
  EXPECT_EQ(lines[8], "CONECT    4    1");
}

TEST(FragmentsPdb, WhatAPdbFileCannotHold) {
  struct Case {
    const char* name;
    double x;
    bool fits;
  };
  // "%8.3f": -999.999 to 9999.999.
  const Case cases[] = {
      {"9999.999", 9999.999, true},  {"9999.9996", 9999.9996, false},
      {"-999.999", -999.999, true},  {"-999.9996", -999.9996, false},
      {"infinity", INFINITY, false}, {"not a number", NAN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WholeSystem s = system_of({{"H", 0, 0, 0}, {"H", 0, c.x, 0}});
    std::string why;
    const std::string pdb = fragments_pdb(s, {{1, 2}}, {}, why);
    EXPECT_EQ(pdb.empty(), !c.fits);
    EXPECT_EQ(why,
              c.fits ? "" : "a coordinate of atom 2 does not fit the eight columns of a PDB file");
  }
  std::vector<Atom> many(100000, Atom{"H", 0, 0, 0});
  const WholeSystem s = system_of(many);
  std::string why;
  EXPECT_EQ(fragments_pdb(s, {}, {}, why), "");
  EXPECT_EQ(why, "a PDB file numbers at most 99999 atoms");
}

TEST(BondsBetween, FragmentsAndAtomsInNone) {
  // Atoms 1 to 6 (0 to 5 in the bonds): fragments {1, 2}, {3, 4}; 5 and 6 in
  // none; atom 2 listed again in the second (it stays of the first).
  const std::vector<std::vector<int32_t>> fragments = {{1, 2}, {3, 4, 2}};
  const std::vector<Bond> bonds = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {0, 5}};
  const std::vector<Bond> between = bonds_between(fragments, 6, bonds);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const Bond& b : between) pairs.emplace_back(b.i, b.j);
  EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}, {4, 5}, {0, 5}}));
}

}  // namespace
