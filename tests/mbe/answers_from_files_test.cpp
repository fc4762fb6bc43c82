// The answers of write made from --system and --fragments: files of the
// test's folder, made into the answers the run's loop reads, each line of
// them standing for the line the user wrote; and what is refused before.
#include "mbe/write/answers_from_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/buffers.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

const char* const SYSTEM =
    "#p hf/sto-3g\n\nthree waters\n\n0 1\n"
    "O 0 0 0\nH 0.757 0.586 0\nH -0.757 0.586 0\n"
    "O 0 0 3.1\nH 0.757 0.586 3.1\nH -0.757 0.586 3.1\n"
    "O 0 0 6.2\nH 0.757 0.586 6.2\nH -0.757 0.586 6.2\n\n";

struct Made {
  Refused refused;
  MbeInput input;
};

// answers_from_files, then (when it gave the console its answers) the
// monomers read from them.
Made made(const std::string& system, const std::string& fragments) {
  WriteOptions options;
  options.system = system;
  options.fragments = fragments;
  Made m;
  m.refused = answers_from_files(options, m.input);
  if (!m.refused) {
    report_run_errors_as_values();
    m.refused = read_monomers(m.input);
    set_fatal_hook(nullptr);
  }
  return m;
}

std::vector<std::vector<int32_t>> lists_of(const Monomers& m) {
  std::vector<std::vector<int32_t>> lists;
  for (int32_t k = 1; k <= monomer_count(m); ++k) {
    const std::span<const int32_t> atoms = monomer_atoms(m, k);
    lists.emplace_back(atoms.begin(), atoms.end());
  }
  return lists;
}

// --system and the lists of --fragments, one per line: blank lines passed
// over, CR LF lines and trailing blanks read as the lists they hold.
TEST(AnswersFromFiles, TheSystemAndItsLists) {
  TempFolder folder("quindrelax-answers-from-files", true);
  write_file("w3.gjf", SYSTEM);
  write_file("lists.txt", "\n1-3\r\n\n4,5,6  \n7-9\n\n");
  const Made m = made("w3.gjf", "lists.txt");
  ASSERT_FALSE(m.refused) << m.refused->where << ": " << m.refused->what;
  EXPECT_EQ(lists_of(m.input.monomers),
            (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(m.input.answers_name, "lists.txt");
  // The answers made: the path, the count, the lists; each list stands for
  // its line of lists.txt, the path and count for none.
  EXPECT_EQ(m.input.answers_lines, (std::vector<int64_t>{0, 0, 2, 4, 5}));
  EXPECT_EQ(answers_place(m.input, m.input.answer_line[1]), "lists.txt:4");
  EXPECT_EQ(m.input.system.name, "w3.gjf");
}

// A fault of a list is told at its own line of the lists.
TEST(AnswersFromFiles, AFaultAtItsLineOfTheLists) {
  TempFolder folder("quindrelax-answers-from-files", true);
  write_file("w3.gjf", SYSTEM);
  write_file("lists.txt", "1-3\n\n\n3-6\n7-9\n");
  const Made m = made("w3.gjf", "lists.txt");
  ASSERT_TRUE(m.refused);
  EXPECT_EQ(m.refused->where, "lists.txt:4");
  EXPECT_EQ(m.refused->what, "atom 3 is in fragment 1 and in fragment 2");
}

// --fragments alone: the answers of a run, read as they are.
TEST(AnswersFromFiles, AnAnswersFileAlone) {
  TempFolder folder("quindrelax-answers-from-files", true);
  write_file("w3.gjf", SYSTEM);
  write_file("answers.txt", "w3.gjf\n3\n1-3\n4-6\n7-9\n\n");
  const Made m = made("", "answers.txt");
  ASSERT_FALSE(m.refused) << m.refused->where << ": " << m.refused->what;
  EXPECT_EQ(monomer_count(m.input.monomers), 3);
  EXPECT_EQ(m.input.answers_name, "answers.txt");
  EXPECT_TRUE(m.input.answers_lines.empty());
  EXPECT_EQ(answers_place(m.input, m.input.answer_line[2]), "answers.txt:5");
}

TEST(AnswersFromFiles, WhatIsRefusedBeforeTheRun) {
  TempFolder folder("quindrelax-answers-from-files", true);
  write_file("w3.gjf", SYSTEM);
  write_file("lists.txt", "\n1-3\n4-6\n");
  write_file("answers.txt", "w3.gjf\n1\n1-3\n");
  write_file("blank.txt", "\n  \n\t\n");
  struct Case {
    std::string system, fragments;
    std::string where, what, to_do;
  };
  const Case cases[] = {
      {"", "lists.txt", "lists.txt:2",
       "the file holds atom lists, not the answers of a run (whose first line is the "
       "whole-system file)",
       "name the system with --system"},
      {"w3.gjf", "answers.txt", "answers.txt:1",
       "the answers name their own whole-system file, and --system names w3.gjf",
       "give the atom lists alone (one fragment per line) with --system, or the answers "
       "without it"},
      {"missing.gjf", "lists.txt", "missing.gjf",
       "no such file (a folder, a missing file or a name with * or ? is not found)", ""},
      {"w*.gjf", "lists.txt", "w*.gjf",
       "no such file (a folder, a missing file or a name with * or ? is not found)", ""},
      {".", "lists.txt", ".",
       "no such file (a folder, a missing file or a name with * or ? is not found)", ""},
      {"w3.gjf", "blank.txt", "blank.txt", "holds no atom lists",
       "give one line of atoms per fragment"},
      {std::string(LINE_BUFFER_LENGTH + 1, 'w'), "lists.txt", "--system",
       "the path is longer than the " + std::to_string(LINE_BUFFER_LENGTH) +
           " characters of a line of the answers",
       ""},
      {"w3.gjf\nx", "lists.txt", "--system",
       "the path is longer than the " + std::to_string(LINE_BUFFER_LENGTH) +
           " characters of a line of the answers",
       ""},
  };
  for (const Case& c : cases) {
    WriteOptions options;
    options.system = c.system;
    options.fragments = c.fragments;
    MbeInput input;
    const Refused r = answers_from_files(options, input);
    ASSERT_TRUE(r) << c.system << " " << c.fragments;
    EXPECT_EQ(r->where, c.where) << c.system << " " << c.fragments;
    EXPECT_EQ(r->what, c.what) << c.system << " " << c.fragments;
    EXPECT_EQ(r->to_do, c.to_do) << c.system << " " << c.fragments;
  }
  WriteOptions unreadable;
  unreadable.fragments = "none.txt";
  MbeInput input;
  const Refused r = answers_from_files(unreadable, input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->where, "none.txt");
  EXPECT_TRUE(r->what.starts_with("cannot be read: ")) << r->what;
}

// Without either option nothing is done: the answers stay those of
// standard input.
TEST(AnswersFromFiles, NothingWithoutTheOptions) {
  MbeInput input;
  EXPECT_FALSE(answers_from_files(WriteOptions{}, input));
  EXPECT_EQ(input.answers_name, ANSWERS);
  EXPECT_TRUE(input.answers_lines.empty());
}

}  // namespace
