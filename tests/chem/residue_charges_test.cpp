// The charges of residues at pH 7: the table, the termini of each chain,
// the caps, the formal charges of columns 79-80, residues not known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/residue_charges.h"

using namespace quindrelax;

namespace {

// Checks charges at two levels: residue_charge looks up one name, and residue_charges groups a
// list of atoms into residues and adds the charges of the chain ends. The atoms come from a small
// helper, and a test sets insertion codes or formal charges on them before the call. Results are
// compared by index, so they have to keep the order in which the residues first appear.
TEST(ResidueCharge, TheTableAtPh7) {
  struct {
    const char* name;
    // nullopt means the name is not in the table, which differs from a known residue of charge 0;
    // "asp" shows that the lookup minds the case.
    std::optional<int> charge;
  } cases[] = {
      {"ASP", -1},
      {"GLU", -1},
      {"LYS", 1},
      {"ARG", 1},
      {"HIS", 0},
      {"HID", 0},
      {"HIE", 0},
      {"HIP", 1},
      {"ASH", 0},
      {"GLH", 0},
      {"LYN", 0},
      {"GLY", 0},
      {"CYS", 0},
      {"HOH", 0},
      {"NA", 1},
      {"K", 1},
      {"LI", 1},
      {"CL", -1},
      {"BR", -1},
      {"CA", 2},
      {"MG", 2},
      {"ZN", 2},
      {"SOD", 1},
      {"CLA", -1},
      {"MEO", std::nullopt},
      {"asp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(residue_charge(c.name), c.charge);
  }
}

ResidueAtom atom(const char* residue, int32_t number, char chain, const char* name = "CA") {
  ResidueAtom a;
  a.residue_name = residue;
  a.residue_number = number;
  a.chain = chain;
  a.atom_name = name;
  return a;
}

TEST(ResidueCharges, TheTerminiOfEachChainAndTheCaps) {
  std::vector<ResidueAtom> atoms = {
      atom("LYS", 1, 'A'), atom("LYS", 1, 'A', "NZ"), atom("GLY", 2, 'A'), atom("ASP", 3, 'A'),
      atom("ACE", 1, 'B'), atom("GLU", 2, 'B'),       atom("NME", 3, 'B'), atom("GLY", 1, 'C'),
      atom("HOH", 4, 'A'), atom("NA", 5, 'A'),        atom("MEO", 6, 'A')};
  // The eleven atoms make ten residues, as the two of LYS 1 join. Chain A comes back after chain C
  // with water, sodium and MEO, yet its C terminus stays at ASP 3: these are no part of the
  // peptide.
  const std::vector<ChargedResidue> r = residue_charges(atoms);
  ASSERT_EQ(r.size(), 10u);
  struct {
    const char* name;
    int charge;
    bool known;
    size_t atoms;
  } want[] = {
      {"LYS 1 A", 2, true, 2},                            // +1 side chain, +1 N terminus
      {"GLY 2 A", 0, true, 1}, {"ASP 3 A", -2, true, 1},  // -1 side chain, -1 C terminus
      {"ACE 1 B", 0, true, 1}, {"GLU 2 B", -1, true, 1},  // capped: no terminus charge
      {"NME 3 B", 0, true, 1}, {"GLY 1 C", 0, true, 1},   // both termini: a zwitterion
      {"HOH 4 A", 0, true, 1}, {"NA 5 A", 1, true, 1},   {"MEO 6 A", 0, false, 1},
  };
  for (std::size_t k = 0; k < r.size(); ++k) {
    SCOPED_TRACE(want[k].name);
    EXPECT_EQ(r[k].name, want[k].name);
    EXPECT_EQ(r[k].charge, want[k].charge);
    EXPECT_EQ(r[k].known, want[k].known);
    EXPECT_EQ(r[k].atoms.size(), want[k].atoms);
  }
  // The charge of 0 alone would not tell a zwitterion, +1 and -1, from a glycine without termini,
  // so the flags are checked too.
  EXPECT_TRUE(r[6].n_terminus && r[6].c_terminus);
}

TEST(ResidueCharges, FormalChargesWhereTheFileGivesThem) {
  std::vector<ResidueAtom> atoms = {atom("LYS", 1, 'A', "N"), atom("LYS", 1, 'A', "NZ"),
                                    atom("ASP", 2, 'A', "OD1"), atom("UNK", 3, 'A', "FE")};
  // Only NZ gets a formal charge, and that is enough for the whole residue: the table and the N
  // terminus together would have made +2.
  atoms[1].has_formal_charge = true;
  atoms[1].formal_charge = 1;
  atoms[3].has_formal_charge = true;
  atoms[3].formal_charge = 3;
  const std::vector<ChargedResidue> r = residue_charges(atoms);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].formal);
  EXPECT_EQ(r[0].charge, 1);  // the file's +1, no terminus added
  EXPECT_FALSE(r[1].formal);
  // ASP -1 and -1 of the C terminus: UNK after it is no amino acid.
  EXPECT_EQ(r[1].charge, -2);
  EXPECT_TRUE(r[1].c_terminus);
  // A formal charge makes a residue known by itself, so the 3 of the iron is taken as it stands.
  EXPECT_TRUE(r[2].known);
  EXPECT_EQ(r[2].charge, 3);
}

TEST(ResidueCharges, AnInsertionCodeIsAResidueOfItsOwn) {
  std::vector<ResidueAtom> atoms = {atom("GLY", 52, 'A'), atom("SER", 52, 'A'),
                                    atom("GLY", 53, 'A')};
  atoms[1].insertion = 'A';
  const std::vector<ChargedResidue> r = residue_charges(atoms);
  ASSERT_EQ(r.size(), 3u);
  // The insertion code follows the number without a blank, which tells 52A from the glycine 52
  // before it.
  EXPECT_EQ(r[1].name, "SER 52A A");
}

}  // namespace
