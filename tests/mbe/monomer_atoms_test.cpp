// monomers.tsv: the system file's numbers of each monomer's atoms, written
// and read back, and refused with its line when it is damaged.
#include "mbe/folder/monomer_atoms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quindrelax;

namespace {

const char* const interleaved_text =
    "# quindrelax-mbe monomers\n"
    "system_atoms\t20\n"
    "monomer\tatoms\n"
    "1\t1,7-12,19\n"
    "2\t5-6,2\n"
    "3\t20\n";

Monomers interleaved() {
  Monomers m;
  for (const std::vector<int32_t>& atoms :
       {std::vector<int32_t>{1, 7, 8, 9, 10, 11, 12, 19}, {5, 6, 2}, {20}}) {
    m.atoms.insert(m.atoms.end(), atoms.begin(), atoms.end());
    m.start.push_back(m.atoms.size());
  }
  return m;
}

TEST(MonomerAtoms, WrittenAsRangesInTheMonomersOrder) {
  EXPECT_EQ(monomers_text(interleaved(), 20), interleaved_text);
}

TEST(MonomerAtoms, ReadBack) {
  MonomerRecord r;
  ASSERT_EQ(parse_monomers(interleaved_text, "mbe/monomers.tsv", r), "");
  EXPECT_EQ(r.system_atoms, 20);
  EXPECT_EQ(r.atoms,
            (std::vector<std::vector<int32_t>>{{1, 7, 8, 9, 10, 11, 12, 19}, {5, 6, 2}, {20}}));
}

TEST(MonomerAtoms, DamagedRecordsRefusedAtTheirLine) {
  const std::string head = "# quindrelax-mbe monomers\nsystem_atoms\t9\nmonomer\tatoms\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"",
       "m.tsv:1: not a record of monomers (its first line is not \"# quindrelax-mbe "
       "monomers\")"},
      {"# quindrelax-mbe monomers\nsystem_atoms\t0\nmonomer\tatoms\n1\t1\n",
       "m.tsv:2: not \"system_atoms\\tN\" with the system's atom count N"},
      {"# quindrelax-mbe monomers\nsystem_atoms\t9\nmonomer\tatom\n1\t1\n",
       "m.tsv:3: not the header \"monomer\\tatoms\""},
      {head, "m.tsv:3: no monomers"},
      {head + "2\t1-3\n", "m.tsv:4: not monomer 1 and its atoms, separated by a tab"},
      {head + "1\t1-3\n2\t4-10\n", "m.tsv:5: monomer 2: '10' is not an atom of the system's 9"},
      {head + "1\t1-2000000000\n",
       "m.tsv:4: monomer 1: '2000000000' is not an atom of the system's 9"},
      {head + "1\t1-3\n2\t3-5\n",
       "m.tsv:5: monomer 2: atom 3 is another monomer's too, or twice in it"},
      {head + "1\t1,2,3\n",
       "m.tsv:4: monomer 1: its atoms '1,2,3' are not ranges such as "
       "1,7-12,19"},
      {head + "1\t1-3\t4\n", "m.tsv:4: not monomer 1 and its atoms, separated by a tab"},
  };
  for (const Case& c : cases) {
    MonomerRecord r;
    EXPECT_EQ(parse_monomers(c.text, "m.tsv", r), c.error) << c.text;
  }
}

}  // namespace
