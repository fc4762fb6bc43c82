// convert: the whole-system Gaussian input of a structure file (the route,
// the title, the charge line from the options, the file or the lowest
// multiplicity, the atom lines in angstrom), its refusals, the atom line,
// and the new file that never replaces one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/convert.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

class Convert : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    report_run_errors_as_values();
  }
};

// A coordinate right-aligned in its 14 columns.
std::string col(const char* text) {
  return std::string(14 - std::string(text).size(), ' ') + text;
}

TEST(AtomLineText, TheFieldsOfAFragmentFile) {
  struct Case {
    const char* label;
    double xyz[3];
    std::string line;
  };
  const Case cases[] = {
      // The label in 10 characters, each coordinate in 14 with 8 decimals.
      {"O",
       {0, 0.5, -1.25},
       "O         " + col("0.00000000") + col("0.50000000") + col("-1.25000000")},
      {"Na",
       {12345.123456789, -0.000000004, 1e-9},
       "Na        " + col("12345.12345679") + col("-0.00000000") + col("0.00000000")},
      {"ABCDEFGHIJKL",
       {1, 2, 3},
       "ABCDEFGHIJ" + col("1.00000000") + col("2.00000000") + col("3.00000000")},
      {"",
       {-9999.5, 0, 0},
       std::string(10, ' ') + col("-9999.50000000") + col("0.00000000") + col("0.00000000")},
      // 15 characters do not fit: the field is asterisks, as the program
      // writes it.
      {"H", {-99999.5, 100000, 0}, "H         " + std::string(28, '*') + col("0.00000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string line = atom_line_text(c.label, c.xyz);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.size(), 10u + 3 * 14u);
  }
}

TEST_F(Convert, WriteNewOutputNeverReplacesAFile) {
  EXPECT_EQ(write_new_output("new.gjf", "#p\n"), "");
  EXPECT_EQ(read_file("new.gjf"), "#p\n");
  EXPECT_EQ(write_new_output("new.gjf", "other\n"), "new.gjf: exists already: name a new file");
  EXPECT_EQ(read_file("new.gjf"), "#p\n");
  EXPECT_EQ(write_new_output("none/x.gjf", "x"),
            "none/x.gjf: cannot be created: No such file or directory");
#ifdef __linux__
  // A full disk: the file that could not be written is not left behind.
  EXPECT_EQ(write_new_output("/dev/full", "x").rfind("/dev/full: ", 0), 0u);
#endif
}

const char* const WATER_XYZ = "3\nwater\nO 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n";

const std::string WATER_ATOMS =
    "O         " + col("0.00000000") + col("0.00000000") + col("0.11730000") + "\n" + "H         " +
    col("0.00000000") + col("0.75720000") + col("-0.46920000") + "\n" + "H         " +
    col("0.00000000") + col("-0.75720000") + col("-0.46920000") + "\n\n";

TEST_F(Convert, TheChargeLine) {
  write_file("w.xyz", WATER_XYZ);
  struct Case {
    const char* name;
    ConvertOptions options;
    const char* charge_line;
    std::vector<std::string> warnings;
  };
  ConvertOptions given;
  given.charge = 0;
  given.multiplicity = 3;
  ConvertOptions cation;
  cation.charge = 1;
  ConvertOptions route;
  route.route = "#p b3lyp/6-31g(d) opt";
  route.title = "a water";
  route.multiplicity = 1;
  const Case cases[] = {
      // Nothing stated: neutral, 10 electrons, a singlet, with a warning.
      {"none stated",
       {},
       "0 1",
       {"w.xyz: charge 0 and multiplicity 1 (none is stated; the lowest multiplicity of 10 "
        "electrons): --charge and --multiplicity say otherwise"}},
      {"both given", given, "0 3", {}},
      // A charge alone: 9 electrons, a doublet.
      {"a charge alone", cation, "1 2", {}},
      {"a route, a title, a multiplicity", route, "0 1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertResult r = convert_structure("w.xyz", c.options);
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.warnings, c.warnings);
    const std::string head =
        c.options.route + "\n\n" +
        (c.options.title.empty() ? std::string("w.xyz converted by quindrelax-plan")
                                 : c.options.title) +
        "\n\n" + c.charge_line + "\n";
    EXPECT_EQ(r.input, head + WATER_ATOMS);
  }
}

// What the file states: a Gaussian input's charge line, its units.
TEST_F(Convert, AGaussianInputInBohr) {
  write_file("b.gjf", "#p hf units=bohr\n\nt\n\n-1 1\nF 2 0 0\n\n");
  const ConvertResult r = convert_structure("b.gjf", ConvertOptions{});
  EXPECT_EQ(r.refusal, "");
  EXPECT_TRUE(r.warnings.empty());
  // 2 bohr = 1.058354421806 angstrom.
  EXPECT_EQ(r.input, std::string("#p\n\nb.gjf converted by quindrelax-plan\n\n-1 1\n") +
                         "F         " + col("1.05835442") + col("0.00000000") + col("0.00000000") +
                         "\n\n");
}

TEST_F(Convert, WhatIsRefused) {
  write_file("w.xyz", WATER_XYZ);
  write_file("far.xyz", "1\nfar\nH 100000 0 0\n");
  write_file("cut.gjf", "#p\n\nt\n\n0 1\nH 0 0 0\n");
  ConvertOptions doublet;
  doublet.multiplicity = 2;
  struct Case {
    const char* name;
    const char* path;
    ConvertOptions options;
    std::string refusal;  // its start
  };
  const Case cases[] = {
      {"no file",
       "none.xyz",
       {},
       "none.xyz: no such file (a folder, a missing file or a name with * or ? is not found)"},
      {"a folder", ".", {}, ".: no such file"},
      {"10 electrons, a doublet", "w.xyz", doublet,
       "w.xyz: charge 0 leaves 10 electrons, which cannot have multiplicity 2: give a "
       "multiplicity of the other parity"},
      // 100000.00000000 is 15 characters.
      {"a coordinate too wide",
       "far.xyz",
       {},
       "far.xyz:3: a coordinate of atom 1 does not fit the 14 characters of an atom line"},
      {"a Gaussian input the run refuses", "cut.gjf", {}, "cut.gjf:6: cannot be read: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertResult r = convert_structure(c.path, c.options);
    EXPECT_EQ(r.input, "");
    EXPECT_EQ(r.refusal.substr(0, c.refusal.size()), c.refusal) << r.refusal;
    close_all_files();
  }
}

}  // namespace
