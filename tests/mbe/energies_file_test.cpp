// The file of job energies given to collect --energies: its lines read, and
// every fault named by its line.
#include "mbe/collect/energies_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

struct Read {
  int32_t job;
  double energy;
  int64_t line;
};

TEST(EnergiesFile, LinesRead) {
  const std::pair<std::string, std::vector<Read>> cases[] = {
      {"", {}},
      {"1 -76.0\n2 -75.5D+00\n3 -0.755E+02", {{1, -76.0, 1}, {2, -75.5, 2}, {3, -75.5, 3}}},
      {"# job energy\n\n  3\t-1.5E-1  # a comment\r\n#2 -1\n", {{3, -0.15, 3}}},
      {"2 -1.25d0\r\n\r\n1 +2\n", {{1, 2.0, 3}, {2, -1.25, 1}}},
      {"01 -1", {{1, -1.0, 1}}},
      {"3 -76.40603741234567", {{3, -76.40603741234567, 1}}},
  };
  for (const auto& [text, expected] : cases) {
    std::map<int32_t, GivenEnergy> energies{{9, {1.0, 1}}};  // cleared first
    std::string error;
    ASSERT_TRUE(parse_energies(text, "e.txt", 3, energies, error)) << text << ": " << error;
    ASSERT_EQ(energies.size(), expected.size()) << text;
    for (const Read& r : expected) {
      ASSERT_TRUE(energies.contains(r.job)) << text;
      EXPECT_EQ(energies[r.job].energy, r.energy) << text;
      EXPECT_EQ(energies[r.job].line, r.line) << text;
    }
  }
}

TEST(EnergiesFile, FaultsNamedByTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"1\n", "e.txt:1: expected two columns, a job number and its energy in hartree"},
      {"1 -1\n2 -1 -2\n", "e.txt:2: expected two columns, a job number and its energy in hartree"},
      {"1,-1\n", "e.txt:1: expected two columns, a job number and its energy in hartree"},
      {"x -1\n", "e.txt:1: \"x\" is not a job number"},
      {"+1 -1\n", "e.txt:1: \"+1\" is not a job number"},
      {"1.0 -1\n", "e.txt:1: \"1.0\" is not a job number"},
      {"99999999999 -1\n", "e.txt:1: \"99999999999\" is not a job number"},
      {"0 -1\n", "e.txt:1: job 0 is not in jobs.tsv (jobs 1 to 3)"},
      {"-1 -1\n", "e.txt:1: job -1 is not in jobs.tsv (jobs 1 to 3)"},
      {"\n\n4 -1\n", "e.txt:3: job 4 is not in jobs.tsv (jobs 1 to 3)"},
      {"1 abc\n", "e.txt:1: \"abc\" is not an energy"},
      {"1 nan\n", "e.txt:1: \"nan\" is not an energy"},
      {"1 -inf\n", "e.txt:1: \"-inf\" is not an energy"},
      {"1 -76.0hartree\n", "e.txt:1: \"-76.0hartree\" is not an energy"},
      {"1 1D+999\n", "e.txt:1: \"1D+999\" is beyond the range of a double, not an energy"},
      {"1 -1\n2 -2\n1 -3\n", "e.txt:3: job 1 is given twice (first on line 1)"},
      {"2 \x1b[2J\n", "e.txt:1: \"\\033[2J\" is not an energy"},
  };
  for (const auto& [text, message] : cases) {
    std::map<int32_t, GivenEnergy> energies;
    std::string error;
    EXPECT_FALSE(parse_energies(text, "e.txt", 3, energies, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
  std::map<int32_t, GivenEnergy> energies;
  std::string error;
  EXPECT_FALSE(parse_energies("1\n", "e\r.txt", 3, energies, error));
  EXPECT_EQ(error, "\"e\\r.txt\":1: expected two columns, a job number and its energy in hartree");
}

TEST(EnergiesFile, AFileRead) {
  TempFolder folder("quindrelax-energies");
  const std::string path = folder.file("e.txt");
  std::map<int32_t, GivenEnergy> energies;
  std::string error;
  write_file(path, "# from elsewhere\n1 -76.0\n2 -75.0\n");
  ASSERT_TRUE(read_energies(path, 2, energies, error)) << error;
  ASSERT_EQ(energies.size(), 2U);
  EXPECT_EQ(energies[1].energy, -76.0);
  EXPECT_EQ(energies[1].line, 2);
  EXPECT_EQ(energies[2].energy, -75.0);
  EXPECT_EQ(energies[2].line, 3);

  write_file(path, "1 -76.0\n1 -75.0\n");
  EXPECT_FALSE(read_energies(path, 2, energies, error));
  EXPECT_EQ(error, path + ":2: job 1 is given twice (first on line 1)");

  // A line of thousands of characters is none of a job and its energy; the
  // lines after it keep their numbers.
  write_file(path, std::string(5000, '1') + "\n2 x\n");
  EXPECT_FALSE(read_energies(path, 2, energies, error));
  EXPECT_EQ(error, path + ":2: \"x\" is not an energy");
  write_file(path,
             "1 -76\n" + std::string(5000, '1') + "\n2 -75\n" + std::string(4097, ' ') + "\n");
  EXPECT_FALSE(read_energies(path, 2, energies, error));
  EXPECT_EQ(
      error,
      path + ": 2 lines longer than 4096 characters, not lines of a job number and its energy");
  write_file(path, "1 -76\n" + std::string(4097, ' ') + "\n");
  EXPECT_FALSE(read_energies(path, 2, energies, error));
  EXPECT_EQ(
      error,
      path + ": 1 line longer than 4096 characters, not lines of a job number and its energy");

  EXPECT_FALSE(read_energies(folder.file("missing.txt"), 2, energies, error));
  EXPECT_TRUE(error.starts_with(folder.file("missing.txt") + ": cannot be read: ")) << error;
}

}  // namespace
