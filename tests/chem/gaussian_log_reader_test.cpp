// Gaussian logs: the last Input orientation, else the last Standard
// orientation, the labels from the atomic numbers, the charge echo; and the
// logs that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "chem/structure.h"

using namespace quindrelax;

namespace {

std::string table(const char* title, const std::string& rows) {
  return std::string("                          ") + title +
         "\n ---------------------------------------------------------------------\n"
         " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
         " Number     Number       Type             X           Y           Z\n"
         " ---------------------------------------------------------------------\n" +
         rows + " ---------------------------------------------------------------------\n";
}

const std::string HEAD = " Entering Gaussian System, Link 0=g16\n Charge =  1 Multiplicity = 2\n";
const std::string ROWS_1 =
    "      1          8           0        0.000000    0.000000    0.119262\n"
    "      2          1           0        0.000000    0.763239   -0.477047\n";
const std::string ROWS_2 =
    "      1          8           0        0.100000    0.000000    0.119262\n"
    "      2          1           0        0.000000    0.763239   -0.477047\n";

Structure read_ok(const std::string& text) {
  Structure s;
  StructureFailure f;
  EXPECT_TRUE(read_structure("g.log", text, StructureFormat::gaussian_log, s, f))
      << f.line << ": " << f.expected;
  return s;
}

TEST(GaussianLogReader, TheLastInputOrientation) {
  const Structure s =
      read_ok(HEAD + table("Input orientation:", ROWS_1) + table("Standard orientation:", ROWS_1) +
              table("Input orientation:", ROWS_2) + table("Standard orientation:", ROWS_1));
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_EQ(s.atoms[0].symbol, "O");
  EXPECT_EQ(s.atoms[1].symbol, "H");
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[0], 0.1);
  EXPECT_EQ(s.atoms[0].line, 2 + 8 + 8 + 6);
  EXPECT_TRUE(s.charge_stated);
  EXPECT_EQ(s.charge, 1);
  EXPECT_EQ(s.multiplicity, 2);
  EXPECT_EQ(s.charge_line, 2);
}

TEST(GaussianLogReader, ElseTheLastStandardOrientation) {
  const Structure s = read_ok(HEAD + table("Standard orientation:", ROWS_1) +
                              table("Standard orientation:", ROWS_2));
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_DOUBLE_EQ(s.atoms[0].xyz[0], 0.1);
}

TEST(GaussianLogReader, OlderTablesWithoutTheTypeColumnGhostsAndTranslations) {
  const Structure s =
      read_ok(" Entering Gaussian System\n" +
              table("Z-Matrix orientation:",
                    "    1          6             0.000000    0.000000    0.000000\n"
                    "    2          0             1.000000    0.000000    0.000000\n"
                    "    3         -2             4.000000    0.000000    0.000000\n"));
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_EQ(s.atoms[0].symbol, "C");
  EXPECT_EQ(s.atoms[1].symbol, "Bq");
  ASSERT_EQ(s.cell.size(), 1u);
  EXPECT_DOUBLE_EQ(s.cell[0][0], 4.0);
  EXPECT_FALSE(s.charge_stated);
}

TEST(GaussianLogReaderErrors, NameTheLineAndWhatWasExpected) {
  const std::string whole = HEAD + table("Input orientation:", ROWS_1);
  struct {
    const char* what;
    std::string text;
    int64_t line;
    const char* expected;
  } cases[] = {
      {"no orientation", HEAD + " Normal termination of Gaussian 16\n", 0,
       "no \"Input orientation\" or \"Standard orientation\" table"},
      {"cut inside the table", whole.substr(0, whole.size() - 72), 9,
       "the orientation table ends without its closing rule"},
      {"cut inside the headings", whole.substr(0, whole.find(" Number")), 5,
       "the headings of the orientation table were expected"},
      {"a row that is none",
       HEAD + table("Input orientation:", "      1          8           0        0.0  x  0.1\n"), 8,
       "a row of the orientation table was expected"},
      {"an empty table", HEAD + table("Input orientation:", ""), 3,
       "the orientation table holds no atoms"},
      {"binary bytes", std::string(" Entering Gaussian\0", 19), 0, "the file holds binary bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Structure s;
    StructureFailure f;
    EXPECT_FALSE(read_structure("g.log", c.text, StructureFormat::gaussian_log, s, f));
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.expected.substr(0, std::string(c.expected).size()), c.expected) << f.expected;
  }
}

}  // namespace
