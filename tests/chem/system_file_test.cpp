// The whole system of a structure file of any format: the format told from
// the file, a reader's structure made into the atom table as a Gaussian
// input would hold it, and the refusals of a file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chem/system_file.h"
#include "support/files.h"
#include "support/fixtures.h"

using namespace quindrelax;

namespace {

class SystemFile : public InTempFolder {};

TEST_F(SystemFile, TheFormatOfTheFile) {
  // Past the 64 KiB the format is told by: an XYZ file of 3000 atoms.
  std::string big = "3000\nmany\n";
  for (int k = 0; k < 3000; ++k) big += "H 1.00000000 2.00000000 3.00000000\n";
  ASSERT_GT(big.size(), 65536u);
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    std::string text;
    StructureFormat format;
  };
  const Case cases[] = {
      {"an XYZ file named .gjf", "a.gjf", "1\nw\nO 0 0 0\n", StructureFormat::xyz},
      {"a PDB file", "b", "ATOM      1  N   ALA A   1       1.000   2.000   3.000\n",
       StructureFormat::pdb},
      {"a Gaussian log", "c.txt", " Entering Gaussian System, Link 0=g16\n",
       StructureFormat::gaussian_log},
      {"a Gaussian input", "d.xyz", "#p hf\n\nt\n\n0 1\nH 0 0 0\n\n",
       StructureFormat::gaussian_input},
      {"a big XYZ file", "e", big, StructureFormat::xyz},
      // The bytes do not tell: the name does.
      {"an empty .pdb", "f.pdb", "", StructureFormat::pdb},
      // Not there: the program's reader says why.
      {"no file", nullptr, "", StructureFormat::gaussian_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file != nullptr) write_file(c.file, c.text);
    EXPECT_EQ(file_format(c.file != nullptr ? c.file : "none.xyz"), c.format);
  }
  // A folder cannot be read: a Gaussian input, as for a missing file.
  std::filesystem::create_directory("sub.xyz");
  EXPECT_EQ(file_format("sub.xyz"), StructureFormat::gaussian_input);
}

Structure two_atoms_in_a_cell() {
  Structure st;
  st.format = StructureFormat::pdb;
  st.atoms = {{"O", 8, {1.5, -2.25, 3.0}, 7}, {"Na", 11, {0.0, 0.5, 100.0}, 9}};
  st.cell = {{10, 0, 0}, {0, 11, 0}, {1, 2, 12}};
  st.residues.resize(2);
  st.residues[0].residue_name = "HOH";
  st.residues[1].residue_name = "NA";
  st.charge_stated = true;
  st.charge = 1;
  st.multiplicity = 1;
  st.charge_line = 0;
  st.notes = {"w.pdb:3: a note"};
  return st;
}

TEST_F(SystemFile, AStructureBecomesTheAtomTable) {
  WholeSystem s;
  s.name = "old";
  s.first_atom_line = 99;
  s.cell = {{1, 1, 1}};
  fill_system(two_atoms_in_a_cell(), "w.pdb", s);
  EXPECT_EQ(s.name, "w.pdb");
  EXPECT_EQ(s.format, StructureFormat::pdb);
  // Two atoms and three vectors: the Gaussian input of them has 11 lines
  // (route, blank, title, blank, charge line, 5 atom lines, blank).
  EXPECT_EQ(s.NTMP, 11);
  ASSERT_EQ(s.atoms.atom_count, 5);
  const char* labels[] = {"O", "Na", "Tv", "Tv", "Tv"};
  const double xyz[5][3] = {
      {1.5, -2.25, 3.0}, {0.0, 0.5, 100.0}, {10, 0, 0}, {0, 11, 0}, {1, 2, 12}};
  for (int32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(std::string(text_at(s.atoms.ATMNAME, n), ATMNAME_LENGTH),
              padded(labels[n - 1], ATMNAME_LENGTH));
    for (int d = 0; d < 3; ++d) EXPECT_EQ(atom_coordinates(s.atoms, n)[d], xyz[n - 1][d]);
  }
  // The lines of the file; a vector made of the cell has none.
  EXPECT_EQ(s.lines, (std::vector<int64_t>{7, 9, 0, 0, 0}));
  EXPECT_EQ(s.first_atom_line, 7);
  EXPECT_EQ(atom_line(s, 2), 9);
  EXPECT_TRUE(s.charge_stated);
  EXPECT_EQ(s.stated.charge, 1);
  EXPECT_EQ(s.stated.multiplicity, 1);
  ASSERT_EQ(s.residues.size(), 2u);
  EXPECT_EQ(s.residues[1].residue_name, "NA");
  EXPECT_EQ(s.notes, (std::vector<std::string>{"w.pdb:3: a note"}));
  // Nothing of the system before is left; the cell is made by inspect_atoms.
  EXPECT_TRUE(s.cell.empty());
  Problems problems;
  inspect_atoms(s, AtomRules{}, problems);
  EXPECT_EQ(s.cell.size(), 3u);
  EXPECT_EQ(s.elements[1].Z, 11);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, ProblemKind::translation_vector);
  EXPECT_EQ(problems[0].atoms, "3-5");
  EXPECT_EQ(problems[0].line, 0);
}

TEST_F(SystemFile, NoAtomsAtAll) {
  Structure st;
  st.format = StructureFormat::xyz;
  WholeSystem s;
  fill_system(std::move(st), "empty.xyz", s);
  EXPECT_EQ(s.atoms.atom_count, 0);
  EXPECT_EQ(s.NTMP, 6);
  EXPECT_EQ(s.first_atom_line, 0);
  EXPECT_FALSE(s.charge_stated);
}

TEST_F(SystemFile, ReadingAFileOfAnotherFormat) {
  write_file("w.xyz", "2\nwater\nO 0 0 0\nH 0 0 0.96\n");
  WholeSystem s;
  std::string refusal;
  ASSERT_TRUE(read_other_format("w.xyz", StructureFormat::xyz, s, refusal)) << refusal;
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(s.name, "w.xyz");
  EXPECT_EQ(s.format, StructureFormat::xyz);
  EXPECT_EQ(s.atoms.atom_count, 2);
  EXPECT_EQ(atom_coordinates(s.atoms, 2)[2], 0.96);
  EXPECT_EQ(s.lines, (std::vector<int64_t>{3, 4}));
}

TEST_F(SystemFile, WhyAFileCannotBeRead) {
  write_file("cut.xyz", "2\nc\nO 0 0 0\n");
#ifndef _WIN32
  write_file("a\tb.xyz", "");  // a tab may not stand in a Windows file name
#endif
  std::filesystem::create_directory("sub.xyz");
  struct Case {
    const char* path;
    std::string refusal;
  };
  const Case cases[] = {
      {"none.xyz", "none.xyz: cannot be read: No such file or directory"},
#ifdef __linux__
      {"sub.xyz", "sub.xyz: cannot be read: Is a directory"},
#endif
      {"cut.xyz",
       "cut.xyz:4: read as an XYZ file: atom 2 of the 2 that the count line says was expected; "
       "the file ends; " +
           std::string(FORMATS_READ)},
#ifndef _WIN32
      // A control character of the name is shown escaped.
      {"a\tb.xyz",
       "\"a\\tb.xyz\": read as an XYZ file: the file is empty: a structure was expected; " +
           std::string(FORMATS_READ)},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WholeSystem s;
    std::string refusal;
    EXPECT_FALSE(read_other_format(c.path, StructureFormat::xyz, s, refusal));
    EXPECT_EQ(refusal, c.refusal);
  }
}

}  // namespace
