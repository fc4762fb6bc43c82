// The whole-system reading stage: file texts to the atoms read, the line
// count and the console line, or to the run error that stops the reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "support/child.h"
#include "support/fatal_catcher.h"
#include "support/fixtures.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

struct Atom {
  std::string label;  // the 10 characters of its ATMNAME entry, trailing blanks dropped
  double x, y, z;
};

const std::string head = "#p hf\n\ntitle\n\n0 1\n";
const std::string internal = "unit -5, file Internal Free-Form Read";

struct Case {
  const char* what;
  std::string text;
  int32_t lines;             // NTMP: the line count of the file
  std::vector<Atom> atoms;   // when the reading ends normally
  int error = 0;             // otherwise the fatal run error
  std::string message = {};  // and its message after "severe (N): "; {file} is the file's name
};

const Case cases[] = {
    {"atoms up to the first blank line",
     head + "C 0 0 0\nH 0.0 0.0 1.09\n\nignored 1 2 3\n",
     9,
     {{"C", 0, 0, 0}, {"H", 0, 0, 1.09}}},
    {"no atoms", head + "\n", 6, {}},
    {"CR LF lines",
     "#p hf\r\n\r\ntitle\r\n\r\n0 1\r\nC 1 2 3\r\nH 4 5 6\r\n\r\n",
     8,
     {{"C", 1, 2, 3}, {"H", 4, 5, 6}}},
    {"separators, exponents, repeats and words after the values",
     head + "C,0.0,1.0,2.0\nC\t0.5\t1.5\t2.5\nN 1 2 3 extra words 4\n"
            "O 1.5D-01 1.5E-01 -1.5+2\nCl 3*0.5\nS 1.0E 2 3\n\n",
     12,
     {{"C", 0, 1, 2},
      {"C", 0.5, 1.5, 2.5},
      {"N", 1, 2, 3},
      {"O", 0.15, 0.15, -150},
      {"Cl", 0.5, 0.5, 0.5},
      {"S", 1, 2, 3}}},
    {"a freeze column is read as x",
     head + "C 0 0.0 1.0 2.0\n-1 1 2 3\n\n",
     8,
     {{"C", 0, 0, 1}, {"-1", 1, 2, 3}}},
    {"labels cut to 10 characters and quoted",
     head + "Carbonmonoxide 1 2 3\n'C H' 1 2 3\nC(Iso=13) 0 0 0\n\n",
     9,
     {{"Carbonmono", 1, 2, 3}, {"C H", 1, 2, 3}, {"C(Iso=13)", 0, 0, 0}}},
    {"empty file", "", 0, {}, 24, "end-of-file during read, unit 10, file {file}"},
    {"no blank line after the title",
     "#p hf\n\ntitle\n0 1\nC 1 2 3\n",
     5,
     {},
     24,
     "end-of-file during read, unit 10, file {file}"},
    {"no charge line",
     "#p hf\n\ntitle\n\n",
     4,
     {},
     24,
     "end-of-file during read, unit 10, file {file}"},
    {"file ends after the atoms",
     head + "C 1 2 3\nH 1 2 3",
     7,
     {},
     24,
     "end-of-file during read, unit 10, file {file}"},
    {"a blank line in the route section",
     "#p hf\n\nmore route\n\ntitle one\ntitle two\n\n0 1\nC 1 2 3\n\n",
     10,
     {},
     59,
     "free-form I/O syntax error, " + internal},
    {"a letter in a coordinate",
     head + "C 1 r1 3\n\n",
     7,
     {},
     59,
     "free-form I/O syntax error, " + internal},
    {"a coordinate beyond the largest double",
     head + "C 1 2 1e999\n\n",
     7,
     {},
     64,
     "input conversion error, " + internal},
    {"an atom line with too few values",
     head + "C 1 2\n\n",
     7,
     {},
     24,
     "end-of-file during read, " + internal},
};

std::string filled(std::string text, const std::string& file) {
  const std::string key = "{file}";
  for (std::size_t at; (at = text.find(key)) != std::string::npos;)
    text.replace(at, key.size(), file);
  return text;
}

std::string count_line(std::size_t atoms) {
  std::string n = std::to_string(atoms);
  return " There are" + std::string(6 - n.size(), ' ') + n + " atoms in the whole system\r\n";
}

class ReadWholeSystem : public InTempFolder {};

TEST_F(ReadWholeSystem, FileTextsToAtomsOrToTheError) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(absolute("mol.gjf"), std::ios::binary) << c.text;
    open_existing(UNIT_SYSTEM_FILE, "mol.gjf");
    Field line = make_field(200);
    int32_t NTMP = -1;
    AtomTable atoms;
    RunStop stop{-1, ""};
    const std::string console =
        written_to(1, [&] { stop = fatal_stop_of([&] { read_whole_system(line, NTMP, atoms); }); });
    EXPECT_EQ(NTMP, c.lines);
    EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).is_open);
    if (c.error != 0) {
      EXPECT_EQ(stop.number, c.error);
      EXPECT_EQ(stop.report, "quindrelax: severe (" + std::to_string(c.error) +
                                 "): " + filled(c.message, absolute("mol.gjf")) + "\n");
      EXPECT_EQ(console, "");
      continue;
    }
    EXPECT_EQ(stop.number, -1) << stop.report;
    EXPECT_EQ(console, count_line(c.atoms.size()));
    ASSERT_EQ(atoms.atom_count, static_cast<int32_t>(c.atoms.size()));
    for (std::size_t i = 0; i < c.atoms.size(); ++i) {
      const auto n = static_cast<int32_t>(i + 1);
      const Atom& a = c.atoms[i];
      EXPECT_EQ(trimmed(std::string_view(text_at(atoms.ATMNAME, n), 10)), a.label) << "atom " << n;
      const double* xyz = atom_coordinates(atoms, n);
      EXPECT_EQ(xyz[0], a.x) << "atom " << n;
      EXPECT_EQ(xyz[1], a.y) << "atom " << n;
      EXPECT_EQ(xyz[2], a.z) << "atom " << n;
    }
  }
}

}  // namespace
