// The fragments of a protein by residue or by chain: the peptide bonds cut,
// other bonds between residues joining them, disulfides joined or cut, the
// residues of each fragment named, insertion codes and chains kept apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/system_file.h"
#include "plan/residue_fragments.h"

using namespace quindrelax;

namespace {

struct PdbAtom {
  const char* name;     // the atom's name
  const char* symbol;   // its element
  const char* residue;  // the residue's name
  int32_t number;
  char chain;
  char insertion = ' ';
};

WholeSystem protein(const std::vector<PdbAtom>& atoms, bool with_cell = false) {
  Structure st;
  st.format = StructureFormat::pdb;
  int64_t line = 1;
  for (const PdbAtom& a : atoms) {
    st.atoms.push_back({a.symbol, element_number(a.symbol), {0, 0, 0}, line++});
    ResidueAtom r;
    r.atom_name = a.name;
    r.residue_name = a.residue;
    r.residue_number = a.number;
    r.chain = a.chain;
    r.insertion = a.insertion;
    st.residues.push_back(r);
  }
  if (with_cell) st.cell = {{50, 0, 0}, {0, 50, 0}, {0, 0, 50}};
  WholeSystem s;
  fill_system(std::move(st), "p.pdb", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  return s;
}

// Chain A: ALA 1 (atoms 1-4), CYS 2 (5-8), GLY 3 (9-11), CYS 4 (12-15);
// chain B: CYS 1 (16-19), then a water (20) of chain B.
const std::vector<PdbAtom> PEPTIDES = {
    {"N", "N", "ALA", 1, 'A'},  {"CA", "C", "ALA", 1, 'A'}, {"C", "C", "ALA", 1, 'A'},
    {"O", "O", "ALA", 1, 'A'},  {"N", "N", "CYS", 2, 'A'},  {"CA", "C", "CYS", 2, 'A'},
    {"C", "C", "CYS", 2, 'A'},  {"SG", "S", "CYS", 2, 'A'}, {"N", "N", "GLY", 3, 'A'},
    {"CA", "C", "GLY", 3, 'A'}, {"C", "C", "GLY", 3, 'A'},  {"N", "N", "CYS", 4, 'A'},
    {"CA", "C", "CYS", 4, 'A'}, {"C", "C", "CYS", 4, 'A'},  {"SG", "S", "CYS", 4, 'A'},
    {"N", "N", "CYS", 1, 'B'},  {"CA", "C", "CYS", 1, 'B'}, {"C", "C", "CYS", 1, 'B'},
    {"SG", "S", "CYS", 1, 'B'}, {"O", "O", "HOH", 5, 'B'},
};

// Atoms from 0: the bonds within each residue, the peptide bonds C-N of
// ALA 1 to CYS 2 (2-4), CYS 2 to GLY 3 (6-8), GLY 3 to CYS 4 (10-11), and
// the disulfides CYS 2 - CYS 4 (7-14) and CYS 4 - CYS 1 of chain B (14-18).
const std::vector<Bond> BONDS = {
    {0, 1},   {1, 2},   {2, 3},   {4, 5},   {5, 6}, {5, 7}, {8, 9},   {9, 10}, {11, 12}, {12, 13},
    {12, 14}, {15, 16}, {16, 17}, {16, 18}, {2, 4}, {6, 8}, {10, 11}, {7, 14}, {14, 18},
};

std::vector<std::pair<int32_t, int32_t>> pairs_of(const std::vector<Bond>& bonds) {
  std::vector<std::pair<int32_t, int32_t>> p;
  for (const Bond& b : bonds) p.emplace_back(b.i, b.j);
  return p;
}

using Lists = std::vector<std::vector<int32_t>>;
using Names = std::vector<std::vector<std::string>>;

TEST(SplitResidues, ByResidueTheDisulfidesJoin) {
  const ResidueSplit split = split_residues(protein(PEPTIDES), BONDS, SplitBy::residue, false);
  // CYS 2 A, CYS 4 A and CYS 1 B are one fragment, in the order of its
  // first atom (5).
  EXPECT_EQ(split.fragments,
            (Lists{{1, 2, 3, 4}, {5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19}, {9, 10, 11}, {20}}));
  EXPECT_EQ(split.residues,
            (Names{{"ALA 1 A"}, {"CYS 2 A", "CYS 4 A", "CYS 1 B"}, {"GLY 3 A"}, {"HOH 5 B"}}));
  EXPECT_EQ(pairs_of(split.cuts),
            (std::vector<std::pair<int32_t, int32_t>>{{2, 4}, {6, 8}, {10, 11}}));
  EXPECT_EQ(split.disulfides, 2);
}

TEST(SplitResidues, ByResidueTheDisulfidesCut) {
  const ResidueSplit split = split_residues(protein(PEPTIDES), BONDS, SplitBy::residue, true);
  EXPECT_EQ(
      split.fragments,
      (Lists{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11}, {12, 13, 14, 15}, {16, 17, 18, 19}, {20}}));
  EXPECT_EQ(pairs_of(split.cuts), (std::vector<std::pair<int32_t, int32_t>>{
                                      {2, 4}, {6, 8}, {10, 11}, {7, 14}, {14, 18}}));
  EXPECT_EQ(split.disulfides, 2);
}

TEST(SplitResidues, ByChain) {
  // The disulfide between the chains joins them; cut, they are two.
  const ResidueSplit joined = split_residues(protein(PEPTIDES), BONDS, SplitBy::chain, false);
  EXPECT_EQ(joined.fragments.size(), 1u);
  EXPECT_EQ(joined.residues, (Names{{"chain A", "chain B"}}));
  EXPECT_TRUE(joined.cuts.empty());
  const ResidueSplit cut = split_residues(protein(PEPTIDES), BONDS, SplitBy::chain, true);
  EXPECT_EQ(cut.fragments,
            (Lists{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}}));
  EXPECT_EQ(cut.residues, (Names{{"chain A"}, {"chain B"}}));
  EXPECT_EQ(pairs_of(cut.cuts), (std::vector<std::pair<int32_t, int32_t>>{{14, 18}}));
}

// What is not a peptide bond joins: C to N named so but not carbon and
// nitrogen, C to CA; and a peptide bond inside what other bonds joined is
// no cut.
TEST(SplitResidues, OnlyAPeptideBondIsCut) {
  const std::vector<PdbAtom> atoms = {
      {"N", "N", "GLY", 1, 'A'}, {"C", "C", "GLY", 1, 'A'},  {"N", "N", "GLY", 2, 'A'},
      {"C", "C", "GLY", 2, 'A'}, {"N", "N", "GLY", 3, 'A'},  {"C", "Si", "UNK", 4, 'A'},
      {"N", "N", "GLY", 5, 'A'}, {"CA", "C", "GLY", 5, 'A'},
  };
  const std::vector<Bond> bonds = {
      {0, 1}, {2, 3}, {6, 7}, {1, 2},  // GLY 1 C - GLY 2 N: peptide
      {3, 4},                          // GLY 2 C - GLY 3 N: peptide, but ...
      {2, 4},                          // ... GLY 2 N - GLY 3 N joins them: no cut
      {5, 6},                          // UNK 4 "C" (silicon) - GLY 5 N: joins
  };
  const ResidueSplit split = split_residues(protein(atoms), bonds, SplitBy::residue, false);
  EXPECT_EQ(split.fragments, (Lists{{1, 2}, {3, 4, 5}, {6, 7, 8}}));
  EXPECT_EQ(split.residues, (Names{{"GLY 1 A"}, {"GLY 2 A", "GLY 3 A"}, {"UNK 4 A", "GLY 5 A"}}));
  EXPECT_EQ(pairs_of(split.cuts), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
  EXPECT_EQ(split.disulfides, 0);
}

// A residue is its chain, number, insertion code and name; a blank chain
// is named without one ("chain -" by chain).
TEST(SplitResidues, WhatMakesAResidue) {
  const std::vector<PdbAtom> atoms = {
      {"O", "O", "HOH", 7, 'A'}, {"O", "O", "HOH", 7, 'A', 'B'}, {"O", "O", "HOH", 7, 'B'},
      {"O", "O", "WAT", 7, 'A'}, {"NA", "Na", "NA", 8, ' '},     {"O", "O", "HOH", 7, 'A'},
  };
  const ResidueSplit split = split_residues(protein(atoms), {}, SplitBy::residue, false);
  EXPECT_EQ(split.fragments, (Lists{{1, 6}, {2}, {3}, {4}, {5}}));
  EXPECT_EQ(split.residues, (Names{{"HOH 7 A"}, {"HOH 7B A"}, {"HOH 7 B"}, {"WAT 7 A"}, {"NA 8"}}));
  const ResidueSplit chains = split_residues(protein(atoms), {}, SplitBy::chain, false);
  EXPECT_EQ(chains.fragments, (Lists{{1, 2, 4, 6}, {3}, {5}}));
  EXPECT_EQ(chains.residues, (Names{{"chain A"}, {"chain B"}, {"chain -"}}));
}

// The Tv lines a cell becomes follow the atoms and belong to no fragment.
TEST(SplitResidues, TheCellsVectorsAreNoResidue) {
  const WholeSystem s = protein({{"O", "O", "HOH", 1, 'A'}, {"O", "O", "HOH", 2, 'A'}}, true);
  ASSERT_EQ(s.atoms.atom_count, 5);
  const ResidueSplit split = split_residues(s, {}, SplitBy::residue, false);
  EXPECT_EQ(split.fragments, (Lists{{1}, {2}}));
}

}  // namespace
