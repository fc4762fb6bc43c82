// collect's derivatives of a folder: the sums of every order put in the
// system file's order, the jobs' gradients read from a file, and a folder
// whose jobs cannot give them. Three helium monomers whose atoms the system
// file numbers 3, 1 and 2 (and a fourth atom of no monomer).
#include "mbe/collect/collect_derivatives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/job_folder.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

const char* const RECORD =
    "# quindrelax-mbe monomers\nsystem_atoms\t4\nmonomer\tatoms\n1\t3\n2\t1\n3\t2\n";

SystemAtoms three_heliums(const Manifest& m) {
  write_helium_folder(".", m);
  write_file("monomers.tsv", RECORD);
  SystemAtoms system;
  bool missing = false;
  EXPECT_EQ(read_system_atoms(m, ".", system, missing), "");
  return system;
}

TEST(CollectDerivatives, RowsAndColumnsInTheSystemFilesOrder) {
  TempFolder folder("quindrelax-collect-derivatives", true);
  const SystemAtoms system = three_heliums(helium_manifest(3, 1));
  // The sums by the monomers' atoms: monomer k's atom has gradient
  // (k, 10k, 100k), and the Hessian's element (i, j) is 10 i + j.
  OrderEnergy order;
  order.order = 1;
  order.gradient = {1, 10, 100, 2, 20, 200, 3, 30, 300};
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) order.hessian.push_back(10.0 * i + j);
  std::vector<OrderEnergy> orders = {order};
  std::vector<std::string> labels;
  in_system_order(system, orders, labels);
  // Atom 1 of the system file is monomer 2's, atom 2 monomer 3's, atom 3
  // monomer 1's; atom 4 is in no monomer and has no row.
  EXPECT_EQ(orders[0].atoms, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(labels, (std::vector<std::string>{"He", "He", "He"}));
  EXPECT_EQ(orders[0].gradient, (std::vector<double>{2, 20, 200, 3, 30, 300, 1, 10, 100}));
  ASSERT_EQ(orders[0].hessian.size(), 81u);
  // Row r of the new order is row p(r) of the old: p = (3,4,5, 6,7,8, 0,1,2).
  const int p[9] = {3, 4, 5, 6, 7, 8, 0, 1, 2};
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c)
      EXPECT_EQ(orders[0].hessian[static_cast<std::size_t>(9 * r + c)], 10.0 * p[r] + p[c])
          << r << "," << c;
}

TEST(CollectDerivatives, AJobsGradientFromTheFileOnItsAtoms) {
  TempFolder folder("quindrelax-collect-derivatives", true);
  const Manifest m = helium_manifest(3, 2);
  three_heliums(m);
  // Job 4 is the pair of monomers 1 and 2: two atom lines.
  write_file("g.txt", "job 4\n0.5 0.25 -1\n-0.5 -0.25 1\n");
  DerivativesAsked asked;
  asked.gradient = true;
  asked.gradients_file = "g.txt";
  DerivativeSources sources;
  ASSERT_FALSE(read_derivative_sources(m, ".", asked, sources));
  JobDerivatives d;
  std::string why;
  ASSERT_TRUE(job_derivatives(m.rows[3], ".", asked, sources, d, why)) << why;
  EXPECT_EQ(d.gradient, (std::vector<double>{0.5, 0.25, -1, -0.5, -0.25, 1}));
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].atom, 0);
  EXPECT_EQ(d.lines[1].atom, 1);
  // A job the file does not give, and no log to read it from: a failure
  // that names the job.
  EXPECT_FALSE(job_derivatives(m.rows[0], ".", asked, sources, d, why));
  EXPECT_NE(why, "");
}

}  // namespace
