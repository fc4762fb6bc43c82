// The whole program at the limits of its dialogue: the 2000 characters of a
// typed definition and the capacity that a shortcut count meets. Each row
// runs the real program in a fresh folder with its answers redirected from
// a file, and checks the exit status, the report line and the fragment
// files left behind.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/child.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// 14 lines (the capacity of the atom and fragment tables) holding 6 atoms.
const char* const whole_system =
    "%chk=mol.chk\n"
    "#p hf/sto-3g\n"
    "\n"
    "two waters\n"
    "\n"
    "0 1\n"
    "O   0.000000  0.000000  0.117300\n"
    "H   0.000000  0.757200 -0.469200\n"
    "H   0.000000 -0.757200 -0.469200\n"
    "O   3.000000  0.000000  0.117300\n"
    "H   3.000000  0.757200 -0.469200\n"
    "H   3.000000 -0.757200 -0.469200\n"
    "\n"
    "\n";

const char* const template_text = "#p hf/sto-3g sp\n\nfragment\n\n0 1\n[GEOMETRY]\n\n";
const std::string head = "#p hf/sto-3g sp\r\n\r\nfragment\r\n\r\n0 1\r\n";
const std::string atom_lines[] = {
    "O             0.00000000    0.00000000    0.11730000\r\n",
    "H             0.00000000    0.75720000   -0.46920000\r\n",
    "H             0.00000000   -0.75720000   -0.46920000\r\n",
    "O             3.00000000    0.00000000    0.11730000\r\n",
    "H             3.00000000    0.75720000   -0.46920000\r\n",
    "H             3.00000000   -0.75720000   -0.46920000\r\n",
};

std::string atoms(int first, int last) {
  std::string lines;
  for (int n = first; n <= last; ++n) lines += atom_lines[n - 1];
  return lines;
}

struct Run {
  int status = -1;
  std::string report;                        // the first line of standard error
  std::map<std::string, std::string> files;  // the folder afterwards, inputs left out
};

// Runs the program in a fresh folder holding the template and the whole
// system, with `answers` on standard input from a file.
Run run_program(const std::string& answers) {
  TempFolder base("quindrelax-limits");
  const fs::path work = base.file("work");
  fs::create_directory(work);
  write_file(work / "template.gjf", template_text);
  write_file(work / "mol.gjf", whole_system);
  const std::string answers_file = base.file("answers");
  write_file(answers_file, answers);

  const ChildEnd end = run_in_child([&] {
    const int input = ::open(answers_file.c_str(), O_RDONLY);
    if (input < 0 || ::dup2(input, 0) != 0 || ::chdir(work.c_str()) != 0) return 126;
    ::close(input);
    ::execl(QUINDRELAX_BINARY, QUINDRELAX_BINARY, static_cast<char*>(nullptr));
    return 127;
  });
  Run run;
  run.status = end.status;
  run.report = end.error.substr(0, end.error.find('\n'));
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename();
    if (name != "template.gjf" && name != "mol.gjf") run.files[name] = read_file(entry.path());
  }
  return run;
}

struct Row {
  const char* what;
  std::string answers;
  int status;
  std::string report;
  std::map<std::string, std::string> files;
};

void check(const Row& row) {
  SCOPED_TRACE(row.what);
  const Run run = run_program(row.answers);
  EXPECT_EQ(run.status, row.status % 256);
  EXPECT_EQ(run.report, row.report);
  EXPECT_EQ(run.files, row.files);
}

// The definition buffer holds 2000 characters: a longer line is cut there.
// Each definition ends in a character that changes the fragment when it is
// kept: "1,2" keeps atom 2 only while the 2 is within the 2000 characters,
// and an "a" makes the line a shortcut only while it is.
TEST(DialogueLimits, TheDefinitionBufferHolds2000Characters) {
  auto ending_at = [](std::size_t length, const std::string& last) {
    return "mol.gjf\n1\n" + std::string(length - last.size(), ' ') + last + "\n\n";
  };
  const char* const no_value =
      "quindrelax: severe (24): end-of-file during read, unit -5, file Internal Free-Form Read";
  const Row rows[] = {
      {"1999 characters ending in 1,2",
       ending_at(1999, "1,2"),
       0,
       "",
       {{"frag_0001.gjf", head + atoms(1, 2) + "\r\n"}}},
      {"2000 characters ending in 1,2",
       ending_at(2000, "1,2"),
       0,
       "",
       {{"frag_0001.gjf", head + atoms(1, 2) + "\r\n"}}},
      {"2001 characters ending in 1,2: the 2 is cut",
       ending_at(2001, "1,2"),
       0,
       "",
       {{"frag_0001.gjf", head + atoms(1, 1) + "\r\n"}}},
      // A shortcut line "1a" has no count.
      {"2000 characters ending in 1a: a shortcut", ending_at(2000, "1a"), 24, no_value, {}},
      {"2001 characters ending in 1a: the a is cut",
       ending_at(2001, "1a"),
       0,
       "",
       {{"frag_0001.gjf", head + atoms(1, 1) + "\r\n"}}},
  };
  for (const Row& row : rows) check(row);
}

// A typed list holds as many atom numbers as the file has lines (14). A
// full list refuses the next item before reading it, so its error is 408
// on ARRAY whatever the item holds; one short, the item's own error comes.
TEST(DialogueLimits, AListMeetsTheCapacityOfTheLineCount) {
  const std::string full =
      "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ARRAY has value 15 which "
      "is greater than the upper bound of 14";
  const Row rows[] = {
      {"1-13 and a bad item",
       "mol.gjf\n1\n1-13,x\n",
       59,
       "quindrelax: severe (59): free-form I/O syntax error, unit -5, file Internal Free-Form "
       "Read",
       {}},
      {"1-14 and a bad item", "mol.gjf\n1\n1-14,x\n", 408, full, {}},
      {"1-14 and a null item", "mol.gjf\n1\n1-14,/\n", 408, full, {}},
      {"1-14 and a good item", "mol.gjf\n1\n1-14,1\n", 408, full, {}},
      {"1-14: full, written up to the first missing atom",
       "mol.gjf\n1\n1-14\n\n",
       408,
       "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ATMNAME has value 7 which "
       "is greater than the upper bound of 6",
       {{"frag_0001.gjf", head + atoms(1, 6)}}},
  };
  for (const Row& row : rows) check(row);
}

// A shortcut count is checked against the capacity (the 14 lines) when the
// table is filled, and atom numbers against the 6 atoms only when the files
// are written: up to the capacity the run gets as far as the first missing
// atom in frag_0001.gjf; beyond it nothing is written.
TEST(DialogueLimits, AShortcutCountMeetsTheCapacityOfTheLineCount) {
  const std::string partial = head + atoms(1, 6);
  const char* const past_atoms =
      "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ATMNAME has value 7 which "
      "is greater than the upper bound of 6";
  const Row rows[] = {
      {"a 13, the line count - 1",
       "mol.gjf\n2\na 13\n\n",
       408,
       past_atoms,
       {{"frag_0001.gjf", partial}}},
      {"a 14, the line count",
       "mol.gjf\n2\na 14\n\n",
       408,
       past_atoms,
       {{"frag_0001.gjf", partial}}},
      {"a 15, beyond the line count",
       "mol.gjf\n2\na 15\n\n",
       408,
       "quindrelax: severe (408): bounds: (2): Subscript #1 of the array FRAGATM has value 15 "
       "which is greater than the upper bound of 14",
       {}},
      {"a 3, two whole fragments",
       "mol.gjf\n2\na 3\n\n",
       0,
       "",
       {{"frag_0001.gjf", head + atoms(1, 3) + "\r\n"},
        {"frag_0002.gjf", head + atoms(4, 6) + "\r\n"}}},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
