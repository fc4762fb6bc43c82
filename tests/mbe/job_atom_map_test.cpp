// The system's atoms of a job folder and where each atom line of a job
// goes: three helium monomers whose atoms the system file numbers 3, 1 and
// 2 (and a fourth atom of no monomer), their jobs' lines carried to those
// atoms, and a folder without the record of the numbers.
#include "mbe/collect/job_atom_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/job_folder.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

const char* const RECORD =
    "# quindrelax-mbe monomers\nsystem_atoms\t4\nmonomer\tatoms\n1\t3\n2\t1\n3\t2\n";

TEST(JobAtomMap, TheSystemsAtomsByTheRecordsNumbers) {
  TempFolder folder("quindrelax-job-atom-map", true);
  const Manifest m = helium_manifest(3, 2);
  write_helium_folder(".", m);
  write_file("monomers.tsv", RECORD);
  SystemAtoms system;
  bool missing = true;
  ASSERT_EQ(read_system_atoms(m, ".", system, missing), "");
  EXPECT_FALSE(missing);
  EXPECT_EQ(system.atoms, 3);
  EXPECT_EQ(system.system_atoms, 4);
  EXPECT_EQ(system.first, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(system.count, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(system.number, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(system.labels, (std::vector<std::string>{"He", "He", "He"}));
  // Each monomer's atom where its own job puts it: 3 angstrom times its number.
  ASSERT_EQ(system.xyz.size(), 9u);
  EXPECT_EQ(system.xyz[0], 3.0);
  EXPECT_EQ(system.xyz[3], 6.0);
  EXPECT_EQ(system.xyz[6], 9.0);
  // The system file's order: atom 1 (monomer 2's), 2 (monomer 3's), 3 (monomer 1's).
  EXPECT_EQ(system_order(system), (std::vector<int32_t>{1, 2, 0}));
}

TEST(JobAtomMap, EachLineOfAJobToItsMonomersAtom) {
  TempFolder folder("quindrelax-job-atom-map", true);
  const Manifest m = helium_manifest(3, 2);
  write_helium_folder(".", m);
  write_file("monomers.tsv", RECORD);
  SystemAtoms system;
  bool missing = false;
  ASSERT_EQ(read_system_atoms(m, ".", system, missing), "");
  // Row by row: the monomers of the job, each line to that monomer's atom
  // (monomer k's atom is the k-th of the system's), weight 1, no cap.
  for (const ManifestRow& row : m.rows) {
    SCOPED_TRACE(row.file);
    std::vector<LineTarget> targets;
    ASSERT_EQ(job_line_targets(row, ".", system, targets), "");
    ASSERT_EQ(targets.size(), row.basis.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(targets[i].atom, row.basis[i] - 1);
      EXPECT_EQ(targets[i].weight, 1.0);
      EXPECT_EQ(targets[i].other, -1);
    }
  }
}

TEST(JobAtomMap, AFolderWithoutTheRecordOrWithAnothersRecord) {
  TempFolder folder("quindrelax-job-atom-map", true);
  const Manifest m = helium_manifest(3, 2);
  write_helium_folder(".", m);
  SystemAtoms system;
  bool missing = false;
  EXPECT_NE(read_system_atoms(m, ".", system, missing), "");
  EXPECT_TRUE(missing);
  // Two monomers recorded for a folder of three: another folder's record.
  write_file("monomers.tsv",
             "# quindrelax-mbe monomers\nsystem_atoms\t2\nmonomer\tatoms\n1\t1\n2\t2\n");
  missing = true;
  const std::string why = read_system_atoms(m, ".", system, missing);
  EXPECT_FALSE(missing);
  EXPECT_NE(why.find("another folder"), std::string::npos) << why;
}

}  // namespace
