// The monomers read from the answers of a run, through the run's own loop:
// the answers given to the console input as write gives them (a file of the
// test's folder), each fragment checked as a monomer, each refusal at its
// line of the answers or of the whole-system file.
#include "mbe/write/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbe/write/answers_from_files.h"
#include "mbe/write/write_options.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

// Two waters, a sodium and a chloride: atoms 1-3, 4-6, 7, 8.
const char* const SYSTEM =
    "#p hf/sto-3g\n"
    "\n"
    "two waters and a salt\n"
    "\n"
    "0 1\n"
    "O      0.000000    0.000000    0.000000\n"
    "H      0.757000    0.586000    0.000000\n"
    "H     -0.757000    0.586000    0.000000\n"
    "O      0.000000    0.000000    3.100000\n"
    "H1     0.757000    0.586000    3.100000\n"
    "H     -0.757000    0.586000    3.100000\n"
    "Na     2.400000   -1.200000    0.000000\n"
    "Cl    -3.000000   -1.500000    1.000000\n"
    "\n";

struct Reading {
  Refused refused;
  MbeInput input;
};

// The answers as a file given with --fragments, read as write reads them.
Reading read_given(const TempFolder& folder, const std::string& answers,
                   const std::string& system = SYSTEM) {
  report_run_errors_as_values();
  write_file(folder.file("system.gjf"), system);
  write_file(folder.file("answers.txt"), answers);
  WriteOptions options;
  options.fragments = folder.file("answers.txt");
  Reading r;
  r.refused = answers_from_files(options, r.input);
  if (!r.refused) r.refused = read_monomers(r.input);
  set_fatal_hook(nullptr);
  return r;
}

std::vector<std::vector<int32_t>> lists_of(const Monomers& m) {
  std::vector<std::vector<int32_t>> lists;
  for (int32_t k = 1; k <= monomer_count(m); ++k) {
    const std::span<const int32_t> atoms = monomer_atoms(m, k);
    lists.emplace_back(atoms.begin(), atoms.end());
  }
  return lists;
}

TEST(Answers, TheMonomersAndTheLinesThatDefinedThem) {
  TempFolder folder("quindrelax-answers", true);
  const Reading r = read_given(folder, "system.gjf\n4\n1-3\n6,4,5\n7\n8\n");
  ASSERT_FALSE(r.refused) << r.refused->where << ": " << r.refused->what;
  EXPECT_EQ(lists_of(r.input.monomers),
            (std::vector<std::vector<int32_t>>{{1, 2, 3}, {6, 4, 5}, {7}, {8}}));
  EXPECT_EQ(r.input.count_line, 2);
  EXPECT_EQ(r.input.answer_line, (std::vector<int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(r.input.shortcut_line, 0);
  EXPECT_EQ(r.input.system.name, "system.gjf");
  ASSERT_EQ(r.input.labels.size(), 8U);
  EXPECT_EQ(r.input.labels[4].Z, 1);  // "H1"
  EXPECT_EQ(r.input.labels[6].Z, 11);
  EXPECT_EQ(r.input.labels[7].Z, 17);
  // x, y, z of each atom side by side.
  const std::span<const double> xyz = coordinates(r.input);
  ASSERT_EQ(xyz.size(), 24U);
  EXPECT_EQ(xyz[3 * 3 + 2], 3.1);
  EXPECT_EQ(xyz[3 * 7 + 0], -3.0);
  EXPECT_EQ(answer_line(r.input, 2), 4);
}

// The shortcut defines every fragment at its one line: 4 fragments of 2.
TEST(Answers, TheShortcutDefinesThemAllAtItsLine) {
  TempFolder folder("quindrelax-answers", true);
  const Reading r = read_given(folder, "system.gjf\n4\na 2\n");
  ASSERT_FALSE(r.refused) << r.refused->where << ": " << r.refused->what;
  EXPECT_EQ(lists_of(r.input.monomers),
            (std::vector<std::vector<int32_t>>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
  EXPECT_EQ(r.input.shortcut_line, 3);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(answer_line(r.input, k), 3);
}

// Fragments that are no monomers, refused at the answer that defines them
// (the file's own line), and the reading ended there.
TEST(Answers, FragmentsThatAreNoMonomers) {
  struct Case {
    const char* answers;
    const char* where;  // after the answers' path
    const char* what;
    const char* fix;
  };
  const Case cases[] = {
      {"system.gjf\n2\n1-3\n3-5\n", ":4", "atom 3 is in fragment 1 and in fragment 2",
       "the monomers of an expansion must not share atoms"},
      {"system.gjf\n3\n1-3\n4,5,4\n6-8\n", ":4", "atom 4 is twice in fragment 2",
       "list each atom once"},
      {"system.gjf\n0\n", ":2", "the answers define no fragments",
       "give a fragment count of 1 or more"},
  };
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-answers", true);
    const Reading r = read_given(folder, c.answers);
    ASSERT_TRUE(r.refused) << c.answers;
    EXPECT_EQ(r.refused->where, folder.file("answers.txt") + c.where) << c.answers;
    EXPECT_EQ(r.refused->what, c.what);
    EXPECT_EQ(r.refused->to_do, c.fix);
  }
}

// A run error stops the reading where the run would stop: at the answer,
// with the run's own report, and what to run to learn more.
TEST(Answers, ARunErrorStopsAtItsAnswer) {
  TempFolder folder("quindrelax-answers", true);
  const Reading r = read_given(folder, "system.gjf\n2\n1-3\n4-9\n");
  ASSERT_TRUE(r.refused);
  EXPECT_EQ(r.refused->where, folder.file("answers.txt") + ":4");
  EXPECT_TRUE(r.refused->what.starts_with("the answers stop the run here, with the report '"))
      << r.refused->what;
  EXPECT_TRUE(r.refused->what.ends_with("'; 'quindrelax-plan check < ANSWERS' says what to change"))
      << r.refused->what;
}

// A coordinate no atom line can hold, or none at all, is refused at its
// line of the whole-system file.
TEST(Answers, CoordinatesThatFitNoAtomLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0e12",
       "a coordinate of atom 2 does not fit the 14 characters of an atom line and would be "
       "written as asterisks"},
      {"-99999999.5",
       "a coordinate of atom 2 does not fit the 14 characters of an atom line and would be "
       "written as asterisks"},
  };
  for (const auto& [x, what] : cases) {
    TempFolder folder("quindrelax-answers", true);
    const std::string system = std::string("#p hf\n\nt\n\n0 1\nHe 0 0 0\nHe ") + x + " 0 0\n\n";
    const Reading r = read_given(folder, "system.gjf\n2\n1\n2\n", system);
    ASSERT_TRUE(r.refused) << x;
    EXPECT_EQ(r.refused->where, "system.gjf:7") << x;
    EXPECT_EQ(r.refused->what, what) << x;
  }
  // The widest that fits is read as it is.
  TempFolder folder("quindrelax-answers", true);
  const Reading r =
      read_given(folder, "system.gjf\n2\n1\n2\n", "#p hf\n\nt\n\n0 1\nHe 0 0 0\nHe 9999.5 0 0\n\n");
  EXPECT_FALSE(r.refused) << r.refused->what;
}

// Where the answers' lines stand for other lines (made from --system and
// --fragments), each place is the line the user wrote.
TEST(Answers, ThePlaceOfALine) {
  MbeInput input;
  input.answers_name = "f.txt";
  EXPECT_EQ(answers_place(input, 3), "f.txt:3");
  input.answers_lines = {0, 0, 1, 4};
  EXPECT_EQ(answers_place(input, 3), "f.txt:1");
  EXPECT_EQ(answers_place(input, 4), "f.txt:4");
  EXPECT_EQ(answers_place(input, 1), "f.txt");
  EXPECT_EQ(answers_place(input, 9), "f.txt");
  input.answers_name = "f\r.txt";
  EXPECT_EQ(answers_place(input, 4), "\"f\\r.txt\":4");
}

}  // namespace
