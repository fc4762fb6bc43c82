// XYZ files: the count line, the comment (extended XYZ's Lattice and pbc),
// symbols or atomic numbers, frames; and the files that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "chem/structure.h"

using namespace quindrelax;

namespace {

Structure read_ok(const std::string& text) {
  Structure s;
  StructureFailure f;
  EXPECT_TRUE(read_structure("x.xyz", text, StructureFormat::xyz, s, f)) << f.expected;
  return s;
}

TEST(XyzReader, AtomsBySymbolOrAtomicNumber) {
  const Structure s = read_ok(
      "3\nwater\nO 0.0 0.0 0.119262\n1 0 0.763239 -0.477047\nh 0.0 -0.763239 -4.77047e-1 extra\n");
  ASSERT_EQ(s.atoms.size(), 3u);
  EXPECT_EQ(s.atoms[0].symbol, "O");
  EXPECT_EQ(s.atoms[1].symbol, "H");
  EXPECT_EQ(s.atoms[2].symbol, "H");
  EXPECT_EQ(s.atoms[2].Z, 1);
  EXPECT_DOUBLE_EQ(s.atoms[1].xyz[1], 0.763239);
  EXPECT_DOUBLE_EQ(s.atoms[2].xyz[2], -0.477047);
  EXPECT_EQ(s.atoms[0].line, 3);
  EXPECT_EQ(s.atoms[2].line, 5);
  EXPECT_TRUE(s.cell.empty());
}

TEST(XyzReader, CrLfTabsAndBlankLinesAtTheEnd) {
  const Structure s = read_ok("  2 \r\n\r\nNa\t1 2 3\r\nCl 4 5 6\r\n\r\n\n");
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_EQ(s.atoms[0].symbol, "Na");
  EXPECT_DOUBLE_EQ(s.atoms[1].xyz[2], 6.0);
}

TEST(XyzReader, ExtendedXyzLatticeIsTheCell) {
  const Structure s = read_ok(
      "1\nLattice=\"5.0 0.0 0.0 0.5 6.0 0.0 0.0 0.0 7.0\" Properties=species:S:1:pos:R:3 "
      "energy=-1.5 pbc=\"T T T\"\nAr 0 0 0\n");
  ASSERT_EQ(s.cell.size(), 3u);
  EXPECT_DOUBLE_EQ(s.cell[0][0], 5.0);
  EXPECT_DOUBLE_EQ(s.cell[1][0], 0.5);
  EXPECT_DOUBLE_EQ(s.cell[1][1], 6.0);
  EXPECT_DOUBLE_EQ(s.cell[2][2], 7.0);
}

TEST(XyzReader, PbcLeavesOutTheVectorsThatAreNotPeriodic) {
  const Structure s = read_ok("1\npbc=\"T T F\" Lattice=\"5 0 0 0 6 0 0 0 7\"\nAr 0 0 0\n");
  ASSERT_EQ(s.cell.size(), 2u);
  EXPECT_DOUBLE_EQ(s.cell[1][1], 6.0);
}

TEST(XyzReader, ATrajectoryGivesItsLastFrameWithANote) {
  const Structure s = read_ok("1\nfirst\nH 0 0 0\n2\nsecond\nH 0 0 0\nH 0 0 0.74\n");
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_DOUBLE_EQ(s.atoms[1].xyz[2], 0.74);
  EXPECT_EQ(s.atoms[1].line, 7);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0], "x.xyz:4: the file holds 2 frames; the last, from this line, is read");
}

// The errors: each file, the line named and the start of what was expected.
TEST(XyzReaderErrors, NameTheLineAndWhatWasExpected) {
  struct {
    const char* what;
    std::string text;
    int64_t line;
    const char* expected;
  } cases[] = {
      {"no count line", "O 0 0 0\n", 1, "the atom count was expected on the first line"},
      {"a negative count", "-2\n\n", 1, "the atom count was expected"},
      {"the count says more atoms than there are", "3\nc\nO 0 0 0\nH 0 0 1\n", 5,
       "atom 3 of the 3 that the count line says was expected; the file ends"},
      {"the count says fewer", "1\nc\nO 0 0 0\nH 0 0 1\n", 4,
       "the atom count of a new frame, or the end of the file, was expected: the count line at "
       "line 1 says 1 atoms"},
      {"a blank line among the atoms", "2\nc\nO 0 0 0\n\nH 0 0 1\n", 4,
       "atom 2 of the 2 that the count line at line 1 says was expected; the line is blank"},
      {"no comment line", "1\n", 2, "the comment line was expected"},
      {"a label that is no element", "1\nc\nOW 0 0 0\n", 3, "\"OW\" is no element"},
      {"atomic number 119", "1\nc\n119 0 0 0\n", 3, "\"119\" is no element"},
      {"a coordinate that is no number", "1\nc\nO 0 zero 0\n", 3, "\"zero\" is not a number"},
      {"two coordinates", "1\nc\nO 0 0\n", 3, "an atom line was expected"},
      {"a lattice of eight numbers", "1\nLattice=\"1 0 0 0 1 0 0 0\"\nO 0 0 0\n", 2,
       "Lattice=\"...\" must hold nine numbers"},
      {"a pbc of two flags", "1\nLattice=\"1 0 0 0 1 0 0 0 1\" pbc=\"T T\"\nO 0 0 0\n", 2,
       "pbc=\"...\" must hold three flags"},
      {"an empty file", "", 0, "the file is empty"},
      {"blank lines only", "\n \n\t\n", 0, "the file is empty"},
      {"binary bytes",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       0, "the file holds binary bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Structure s;
    StructureFailure f;
    EXPECT_FALSE(read_structure("x.xyz", c.text, StructureFormat::xyz, s, f));
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.expected.substr(0, std::string(c.expected).size()), c.expected) << f.expected;
  }
}

TEST(XyzReaderErrors, TheMessageNamesTheFileTheLineAndTheFormatsRead) {
  Structure s;
  StructureFailure f;
  ASSERT_FALSE(read_structure("cut.xyz", "2\nc\nO 0 0 0\n", StructureFormat::xyz, s, f));
  EXPECT_EQ(failure_text("cut.xyz", StructureFormat::xyz, f),
            "cut.xyz:4: read as an XYZ file: atom 2 of the 2 that the count line says was "
            "expected; the file ends; " +
                std::string(FORMATS_READ));
}

}  // namespace
