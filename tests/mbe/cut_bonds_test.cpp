// The covalent bonds the monomers cut, found in whole-system files of the
// test's folder, the hydrogen caps on them (at the X-H length along the
// bond, in the file's units, through the cell where there is one) and the
// lines that tell them.
#include "mbe/write/cut_bonds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chem/bonds.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

// The input of the atoms given (a Gaussian input's atom lines) and the
// monomers' atom lists.
MbeInput input_of(const TempFolder& folder, const std::string& route, const std::string& atoms,
                  const std::vector<std::vector<int32_t>>& lists) {
  report_run_errors_as_values();
  write_file(folder.file("system.gjf"), route + "\n\nt\n\n0 1\n" + atoms + "\n");
  MbeInput input;
  read_system("system.gjf", input.system, nullptr);
  for (const std::vector<int32_t>& atoms_of : lists) {
    input.monomers.atoms.insert(input.monomers.atoms.end(), atoms_of.begin(), atoms_of.end());
    input.monomers.start.push_back(input.monomers.atoms.size());
  }
  set_fatal_hook(nullptr);
  return input;
}

CutBonds cut_of(MbeInput& input) {
  CutBonds cut;
  const Refused r = find_cut_bonds(input, DEFAULT_TOLERANCE, AtomRules{}, cut);
  EXPECT_FALSE(r) << r->what;
  return cut;
}

// Ethane's carbons 1.54 apart, each in a monomer of its own with its
// hydrogens: one bond cut, seen from both sides, each cap 1.09 from its
// carbon towards the other.
TEST(CutBonds, OneBondSeenFromEachSide) {
  TempFolder folder("quindrelax-cut-bonds", true);
  MbeInput input = input_of(folder, "#p hf", "C 0 0 0\nC 1.54 0 0\nH -0.36 1.03 0\nH 1.90 1.03 0\n",
                            {{1, 3}, {2, 4}});
  const CutBonds cut = cut_of(input);
  EXPECT_EQ(cut.cut, 1U);
  ASSERT_EQ(cut.bonds.size(), 2U);
  const CutBond& a = cut.bonds[0];
  const CutBond& b = cut.bonds[1];
  EXPECT_EQ(std::vector<int32_t>({a.x, a.y, a.from, a.to}), std::vector<int32_t>({1, 2, 1, 2}));
  EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.from, b.to}), std::vector<int32_t>({2, 1, 2, 1}));
  EXPECT_NEAR(a.distance, 1.54, 1e-12);
  EXPECT_NEAR(a.cap[0], 1.09, 1e-12);
  EXPECT_NEAR(b.cap[0], 1.54 - 1.09, 1e-12);
  for (const CutBond* c : {&a, &b}) {
    EXPECT_NEAR(c->cap[1], 0, 1e-12);
    EXPECT_NEAR(c->cap[2], 0, 1e-12);
  }
  ASSERT_EQ(cut.of_monomer.size(), 2U);
  EXPECT_EQ(cut.of_monomer[0], std::vector<std::size_t>{0});
  EXPECT_EQ(cut.of_monomer[1], std::vector<std::size_t>{1});
  EXPECT_EQ(cut_bond_lines(input, cut),
            std::vector<std::string>{
                "  atom 1 (C) of fragment 1 and atom 2 (C) of fragment 2, 1.540 angstrom apart"});

  // The caps of a job: those of its real monomers' bonds to atoms not real.
  std::vector<int32_t> capped;
  const int32_t first[] = {1};
  for_each_cap(cut, first, [&](const CutBond& bond) { capped.push_back(bond.x); });
  EXPECT_EQ(capped, std::vector<int32_t>{1});
  capped.clear();
  const int32_t both[] = {1, 2};
  for_each_cap(cut, both, [&](const CutBond& bond) { capped.push_back(bond.x); });
  EXPECT_TRUE(capped.empty());
}

// A bond to an atom of no monomer is seen from the monomer's side alone; a
// bond within a monomer, or between atoms of none, is no cut.
TEST(CutBonds, ABondToAnAtomOfNoMonomer) {
  TempFolder folder("quindrelax-cut-bonds", true);
  // Methylamine's C-N (1.47) with an N-H (1.01): atom 3 in no monomer.
  MbeInput input = input_of(folder, "#p hf", "N 0 0 0\nC 1.47 0 0\nH -0.34 0.95 0\n", {{2}});
  const CutBonds cut = cut_of(input);
  EXPECT_EQ(cut.cut, 1U);
  ASSERT_EQ(cut.bonds.size(), 1U);
  EXPECT_EQ(cut.bonds[0].x, 2);
  EXPECT_EQ(cut.bonds[0].y, 1);
  EXPECT_EQ(cut.bonds[0].to, 0);
  EXPECT_NEAR(cut.bonds[0].cap[0], 1.47 - 1.09, 1e-12);
  EXPECT_EQ(cut_bond_lines(input, cut),
            std::vector<std::string>{
                "  atom 2 (C) of fragment 1 and atom 1 (N) of no fragment, 1.470 angstrom apart"});
  // From the nitrogen's side: its cap at the N-H length, 1.01.
  MbeInput from_n = input_of(folder, "#p hf", "N 0 0 0\nC 1.47 0 0\nH -0.34 0.95 0\n", {{1, 3}});
  const CutBonds n_side = cut_of(from_n);
  ASSERT_EQ(n_side.bonds.size(), 1U);
  EXPECT_NEAR(n_side.bonds[0].cap[0], 1.01, 1e-12);
  MbeInput whole = input_of(folder, "#p hf", "N 0 0 0\nC 1.47 0 0\nH -0.34 0.95 0\n", {{1, 2, 3}});
  EXPECT_EQ(cut_of(whole).cut, 0U);
  EXPECT_TRUE(cut_bond_lines(whole, cut_of(whole)).empty());
}

// In bohr, the distance is told in angstrom and the cap placed in bohr.
TEST(CutBonds, CoordinatesInBohr) {
  TempFolder folder("quindrelax-cut-bonds", true);
  const double bohr = 0.529177210903;  // CODATA 2018, angstrom
  const double d = 1.54 / bohr;
  MbeInput input = input_of(folder, "#p hf units=bohr",
                            "C 0 0 0\nC " + std::to_string(d) + " 0 0\n", {{1}, {2}});
  const CutBonds cut = cut_of(input);
  ASSERT_EQ(cut.bonds.size(), 2U);
  EXPECT_NEAR(cut.bonds[0].distance, 1.54, 1e-5);
  EXPECT_NEAR(cut.bonds[0].cap[0], 1.09 / bohr, 1e-4);
}

// Through a periodic cell: the bond to the image of the other atom, the cap
// towards that image.
TEST(CutBonds, ThroughTheCell) {
  TempFolder folder("quindrelax-cut-bonds", true);
  // Cell of 4 angstrom along x: 0.30 and 2.76 are 1.54 apart through it.
  MbeInput input = input_of(
      folder, "#p hf", "C 0.30 0 0\nC 2.76 0 0\nTv 4.0 0 0\nTv 0 10 0\nTv 0 0 10\n", {{1}, {2}});
  const CutBonds cut = cut_of(input);
  EXPECT_EQ(cut.cut, 1U);
  ASSERT_EQ(cut.bonds.size(), 2U);
  EXPECT_NEAR(cut.bonds[0].distance, 1.54, 1e-9);
  EXPECT_NEAR(cut.bonds[0].cap[0], 0.30 - 1.09, 1e-9);
  EXPECT_NEAR(cut.bonds[1].cap[0], 2.76 + 1.09, 1e-9);
}

// Ten bonds are told, then how many more: a chain of 13 carbons, each its
// own monomer, cuts 12.
TEST(CutBonds, TenBondsToldThenTheRestCounted) {
  TempFolder folder("quindrelax-cut-bonds", true);
  std::string atoms;
  std::vector<std::vector<int32_t>> lists;
  for (int i = 0; i < 13; ++i) {
    atoms += "C " + std::to_string(1.54 * i) + " 0 0\n";
    lists.push_back({i + 1});
  }
  MbeInput input = input_of(folder, "#p hf", atoms, lists);
  const CutBonds cut = cut_of(input);
  EXPECT_EQ(cut.cut, 12U);
  const std::vector<std::string> lines = cut_bond_lines(input, cut);
  ASSERT_EQ(lines.size(), 11U);
  EXPECT_EQ(lines[0],
            "  atom 1 (C) of fragment 1 and atom 2 (C) of fragment 2, 1.540 angstrom apart");
  EXPECT_EQ(lines[9],
            "  atom 10 (C) of fragment 10 and atom 11 (C) of fragment 11, 1.540 angstrom apart");
  EXPECT_EQ(lines[10], "  and 2 more");
}

}  // namespace
