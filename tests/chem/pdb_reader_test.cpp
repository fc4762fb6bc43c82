// PDB files: ATOM and HETATM by their columns, elements from columns 77-78
// or the atom name, alternate locations, residues, formal charges, CRYST1,
// models; and the files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chem/structure.h"

using namespace quindrelax;

namespace {

// An ATOM or HETATM line with its columns where the format puts them.
std::string atom_line(const char* record, int serial, const char* name, char location,
                      const char* residue, char chain, int number, char insertion, double x,
                      double y, double z, const char* element, const char* charge) {
  // The fields add up to 80 columns: the name in 13-16, the residue number in 23-26, x in 31-38,
  // the element in 77-78 and the charge in 79-80. The printf widths are minimums, so an argument
  // longer than its field shifts the columns after it.
  char line[96];
  std::snprintf(line, sizeof line,
                "%-6s%5d %-4s%c%-3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s%-2s", record,
                serial, name, location, residue, chain, number, insertion, x, y, z, 1.0, 0.0,
                element, charge);
  return std::string(line) + "\n";
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns a Structure. After a failed read the caller still gets s, so tests check the sizes
// with ASSERT_EQ before they index.
Structure read_ok(const std::string& text) {
  Structure s;
  StructureFailure f;
  EXPECT_TRUE(read_structure("p.pdb", text, StructureFormat::pdb, s, f))
      << f.line << ": " << f.expected;
  return s;
}

TEST(PdbReader, ColumnsResiduesAndFormalCharges) {
  const Structure s =
      read_ok("REMARK   1 two residues\n" +
              atom_line("ATOM", 1, " N", ' ', "LYS", 'B', 12, 'A', 1.5, -2.25, 3.125, " N", "1+") +
              atom_line("ATOM", 2, " CA", ' ', "LYS", 'B', 12, 'A', 2, 3, 4, " C", "") + "TER\n" +
              atom_line("HETATM", 3, "ZN", ' ', " ZN", 'C', 101, ' ', -10.5, 0, 0, "ZN", "2+") +
              "END\n" + atom_line("ATOM", 4, " O", ' ', "HOH", 'C', 1, ' ', 0, 0, 0, " O", ""));
  // The file has four atom lines, but the water after END is not read.
  ASSERT_EQ(s.atoms.size(), 3u);
  EXPECT_EQ(s.atoms[0].symbol, "N");
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[0], 1.5);
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[1], -2.25);
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[2], 3.125);
  EXPECT_EQ(s.atoms[0].line, 2);
  EXPECT_EQ(s.atoms[2].symbol, "Zn");
  EXPECT_EQ(s.atoms[2].line, 5);
  // The residues run parallel to the atoms: the same index gives the residue data of the same
  // atom.
  const ResidueAtom& n = s.residues[0];
  EXPECT_EQ(n.atom_name, "N");
  EXPECT_EQ(n.residue_name, "LYS");
  EXPECT_EQ(n.residue_number, 12);
  EXPECT_EQ(n.insertion, 'A');
  EXPECT_EQ(n.chain, 'B');
  EXPECT_TRUE(n.has_formal_charge);
  EXPECT_EQ(n.formal_charge, 1);
  // Blank columns 79-80 are told by this flag, which keeps a charge not given apart from a charge
  // given as zero.
  EXPECT_FALSE(s.residues[1].has_formal_charge);
  EXPECT_TRUE(s.residues[2].hetatm);
  EXPECT_EQ(s.residues[2].formal_charge, 2);
  EXPECT_EQ(s.residues[2].residue_name, "ZN");
  EXPECT_TRUE(s.cell.empty());
  EXPECT_TRUE(s.notes.empty());
}

// With columns 77-78 blank, the place of the name matters: " CA" of alanine starts in column 14
// and is carbon, while "CA" of the HETATM starts in column 13 and is calcium. "HG21" also starts
// in column 13 yet is hydrogen, not mercury, and "1HB" is hydrogen despite its leading digit.
TEST(PdbReader, ElementsFromTheAtomNamesWithANote) {
  const Structure s =
      read_ok(atom_line("ATOM", 1, " CA", ' ', "ALA", 'A', 1, ' ', 0, 0, 0, "", "") +
              atom_line("ATOM", 2, "HG21", ' ', "THR", 'A', 2, ' ', 0, 0, 1, "", "") +
              atom_line("ATOM", 3, "1HB", ' ', "ALA", 'A', 1, ' ', 0, 0, 2, "", "") +
              atom_line("HETATM", 4, "CA", ' ', " CA", 'A', 3, ' ', 0, 0, 3, "", "") +
              atom_line("HETATM", 5, "CL", ' ', " CL", 'A', 4, ' ', 0, 0, 4, "", "") +
              atom_line("HETATM", 6, " O", ' ', "HOH", 'A', 5, ' ', 0, 0, 5, "", ""));
  ASSERT_EQ(s.atoms.size(), 6u);
  EXPECT_EQ(s.atoms[0].symbol, "C");
  EXPECT_EQ(s.atoms[1].symbol, "H");
  EXPECT_EQ(s.atoms[2].symbol, "H");
  EXPECT_EQ(s.atoms[3].symbol, "Ca");
  EXPECT_EQ(s.atoms[4].symbol, "Cl");
  EXPECT_EQ(s.atoms[5].symbol, "O");
  // The six atoms share one note, which carries the line of the first of them.
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0],
            "p.pdb:1: columns 77-78 name no element for 6 atoms: the elements are read from "
            "the atom names (columns 13-16)");
}

// The x values 1 to 6 number the atom lines, so the kept ones can be told apart: 2 and 4 are the B
// locations and drop out, leaving 1, 3, 5 and 6.
TEST(PdbReader, TheFirstAlternateLocationIsKeptTheOthersCounted) {
  const Structure s =
      read_ok(atom_line("ATOM", 1, " CB", 'A', "SER", 'A', 7, ' ', 1, 0, 0, " C", "") +
              atom_line("ATOM", 2, " CB", 'B', "SER", 'A', 7, ' ', 2, 0, 0, " C", "") +
              atom_line("ATOM", 3, " OG", 'A', "SER", 'A', 7, ' ', 3, 0, 0, " O", "") +
              atom_line("ATOM", 4, " OG", 'B', "SER", 'A', 7, ' ', 4, 0, 0, " O", "") +
              atom_line("ATOM", 5, " C", ' ', "SER", 'A', 7, ' ', 5, 0, 0, " C", "") +
              // Another insertion code is another residue, not an alternate.
              atom_line("ATOM", 6, " CB", 'A', "SER", 'A', 7, 'B', 6, 0, 0, " C", ""));
  ASSERT_EQ(s.atoms.size(), 4u);
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[0], 1);
  EXPECT_DOUBLE_EQ(s.atoms[1].xyz[0], 3);
  EXPECT_DOUBLE_EQ(s.atoms[2].xyz[0], 5);
  EXPECT_DOUBLE_EQ(s.atoms[3].xyz[0], 6);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0],
            "p.pdb:2: 2 atom lines at alternate locations are passed over: each "
            "atom keeps its first location (or A)");
}

// The first vector lies along x and the second in the xy plane. With beta at 120 degrees the third
// has x = 30 cos 120 = -15 and z = 30 sin 120, about 25.98.
TEST(PdbReader, Cryst1IsTheCellOfP1) {
  const Structure s =
      read_ok("CRYST1   10.000   20.000   30.000  90.00 120.00  90.00 P 1           1\n" +
              atom_line("ATOM", 1, " O", ' ', "HOH", 'A', 1, ' ', 0, 0, 0, " O", ""));
  ASSERT_EQ(s.cell.size(), 3u);
  EXPECT_DOUBLE_EQ(s.cell[0][0], 10.0);
  EXPECT_DOUBLE_EQ(s.cell[1][1], 20.0);
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, which near zero is next to
  // nothing: 20 times a computed cos 90 of about 6e-17 would fail, so a right angle has to give a
  // true zero.
  EXPECT_DOUBLE_EQ(s.cell[1][0], 0.0);
  EXPECT_NEAR(s.cell[2][0], -15.0, 1e-12);
  EXPECT_NEAR(s.cell[2][2], 30.0 * std::sqrt(3.0) / 2.0, 1e-12);
}

TEST(PdbReader, ACellThatIsNoneIsPassedOverWithANote) {
  struct {
    const char* cryst1;
    const char* note;
  } cases[] = {
      {"CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n",
       "p.pdb:1: the cell of 1 x 1 x 1 angstrom is the placeholder of a structure without one; "
       "the structure is read as a molecule"},
      {"CRYST1   40.000   50.000   60.000  90.00  90.00  90.00 P 21 21 21    4\n",
       "p.pdb:1: the cell of space group P 21 21 21 is not used: the file holds its asymmetric "
       "unit, whose copies the symmetry makes; the structure is read as a molecule"},
  };
  // The atom line is the same in both cases, so the empty cell and the note come from the CRYST1
  // line alone. The file is still read with success.
  for (const auto& c : cases) {
    const Structure s = read_ok(std::string(c.cryst1) + atom_line("ATOM", 1, " O", ' ', "HOH", 'A',
                                                                  1, ' ', 0, 0, 0, " O", ""));
    EXPECT_TRUE(s.cell.empty());
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0], c.note);
  }
}

// The two models differ only in x, 1 against 2, so the coordinate shows which was kept. The note
// gives the number of models, so the ones after the first are counted though their atoms are not
// stored.
TEST(PdbReader, TheFirstModelOfSeveral) {
  const Structure s = read_ok(
      "MODEL        1\n" + atom_line("ATOM", 1, " O", ' ', "HOH", 'A', 1, ' ', 1, 0, 0, " O", "") +
      "ENDMDL\nMODEL        2\n" +
      atom_line("ATOM", 1, " O", ' ', "HOH", 'A', 1, ' ', 2, 0, 0, " O", "") + "ENDMDL\n");
  ASSERT_EQ(s.atoms.size(), 1u);
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[0], 1.0);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0], "p.pdb: the file holds 2 models; the first is read");
}

TEST(PdbReaderErrors, NameTheLineAndWhatWasExpected) {
  // The bad cases are cut from this valid line by zero-based offsets: substr(0, 30) + 8 characters
  // + substr(38) replaces exactly columns 31-38, and substr(0, 22) with substr(26) replaces the
  // residue number in 23-26. Cutting at 42 leaves x whole and ends the line inside y.
  const std::string good = atom_line("ATOM", 1, " O", ' ', "HOH", 'A', 1, ' ', 0, 0, 0, " O", "");
  struct {
    const char* what;
    // A std::string, not a char pointer, so that the case with NUL bytes keeps its full length of
    // 7; a pointer would end the text after "ATOM".
    std::string text;
    // 0 where the failure concerns the file as a whole, as with no atoms, binary bytes or an empty
    // file.
    int64_t line;
    const char* expected;
  } cases[] = {
      {"a line cut in the coordinates", good + good.substr(0, 42) + "\n", 2,
       "x, y and z were expected as numbers in columns 31-38"},
      {"a coordinate that is no number", good + good.substr(0, 30) + "   1.0x0" + good.substr(38),
       2, "x, y and z were expected"},
      {"no element and a name that names none",
       atom_line("HETATM", 1, "  12", ' ', "UNK", 'A', 1, ' ', 0, 0, 0, "", ""), 1,
       "no element: columns 77-78 are blank and the atom name \"12\""},
      {"an element column that is no element",
       atom_line("ATOM", 1, " X", ' ', "UNK", 'A', 1, ' ', 0, 0, 0, "Qq", ""), 1,
       "\"Qq\" in columns 77-78 is no element symbol"},
      {"a formal charge that is none",
       atom_line("ATOM", 1, " N", ' ', "LYS", 'A', 1, ' ', 0, 0, 0, " N", "x+"), 1,
       "a formal charge such as 1+"},
      {"a residue number that is none", good.substr(0, 22) + "  x1" + good.substr(26), 1,
       "the residue number was expected"},
      {"no atoms", "HEADER    NOTHING\nREMARK   1\nEND\n", 0, "no ATOM or HETATM record"},
      {"a CRYST1 cut short", "CRYST1   10.000   10.000\n" + good, 1, "CRYST1 must hold a, b, c"},
      {"a CRYST1 whose angles make no cell",
       "CRYST1   10.000   10.000   10.000 170.00  10.00  10.00 P 1\n" + good, 1,
       "the angles of CRYST1 make no cell"},
      {"binary bytes", std::string("ATOM\0\0\0", 7), 0, "the file holds binary bytes"},
      {"an empty file", "", 0, "the file is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Structure s;
    StructureFailure f;
    EXPECT_FALSE(read_structure("p.pdb", c.text, StructureFormat::pdb, s, f));
    EXPECT_EQ(f.line, c.line);
    // Only the start of the message is compared, so a case may give just its telling part. The
    // full message is printed when the comparison fails.
    EXPECT_EQ(f.expected.substr(0, std::string(c.expected).size()), c.expected) << f.expected;
  }
}

}  // namespace
