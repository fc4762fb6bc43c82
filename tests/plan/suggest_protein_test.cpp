// suggest on a protein: the fragments by residue or chain with the note of
// what was cut and joined, and the --charges file of the fragments with the
// charges at pH 7 added up by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/system_file.h"
#include "plan/suggest_protein.h"

using namespace quindrelax;

namespace {

struct PdbAtom {
  const char* name;
  const char* symbol;
  const char* residue;
  int32_t number;
  char chain;
};

WholeSystem protein(const std::vector<PdbAtom>& atoms, StructureFormat format) {
  Structure st;
  st.format = format;
  int64_t line = 1;
  for (const PdbAtom& a : atoms) {
    st.atoms.push_back({a.symbol, element_number(a.symbol), {0, 0, 0}, line++});
    if (format != StructureFormat::pdb) continue;
    ResidueAtom r;
    r.atom_name = a.name;
    r.residue_name = a.residue;
    r.residue_number = a.number;
    r.chain = a.chain;
    st.residues.push_back(r);
  }
  WholeSystem s;
  fill_system(std::move(st), "p.pdb", s);
  Problems ignored;
  inspect_atoms(s, AtomRules{}, ignored);
  return s;
}

// LYS 1 (1-3), ASP 2 (4-6), CYS 3 (7-10), CYS 4 (11-14) of chain A.
const std::vector<PdbAtom> CHAIN = {
    {"N", "N", "LYS", 1, 'A'},  {"C", "C", "LYS", 1, 'A'},  {"NZ", "N", "LYS", 1, 'A'},
    {"N", "N", "ASP", 2, 'A'},  {"C", "C", "ASP", 2, 'A'},  {"OD1", "O", "ASP", 2, 'A'},
    {"N", "N", "CYS", 3, 'A'},  {"CA", "C", "CYS", 3, 'A'}, {"C", "C", "CYS", 3, 'A'},
    {"SG", "S", "CYS", 3, 'A'}, {"N", "N", "CYS", 4, 'A'},  {"CA", "C", "CYS", 4, 'A'},
    {"C", "C", "CYS", 4, 'A'},  {"SG", "S", "CYS", 4, 'A'},
};
// Within the residues, the peptide bonds (1-3, 4-6, 8-10 from 0) and the
// disulfide (9-13).
const std::vector<Bond> BONDS = {{0, 1},   {1, 2},   {3, 4},   {4, 5}, {6, 7}, {7, 8},  {7, 9},
                                 {10, 11}, {11, 12}, {11, 13}, {1, 3}, {4, 6}, {8, 10}, {9, 13}};

TEST(ProteinFragments, TheNoteOfWhatWasCutAndJoined) {
  struct Case {
    const char* name;
    SplitBy by;
    bool cut_disulfides;
    std::size_t fragments;
    std::size_t cuts;
    const char* note;
  };
  const Case cases[] = {
      {"by residue", SplitBy::residue, false, 3, 2,
       "p.pdb: 3 fragments by residue; 2 peptide bonds are cut; 1 disulfide joins its cysteines "
       "(quindrelax-mbe write --caps hydrogen caps the cuts)"},
      {"by residue, disulfides cut", SplitBy::residue, true, 4, 4,
       "p.pdb: 4 fragments by residue; 3 peptide bonds are cut, and 1 disulfide bonds "
       "(quindrelax-mbe write --caps hydrogen caps the cuts)"},
      {"by chain", SplitBy::chain, false, 1, 0,
       // The disulfide lies within the chain: no bond between fragments.
       "p.pdb: 1 fragment by chain; 0 peptide bonds are cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SuggestResult r;
    SuggestOptions o;
    o.by = c.by;
    o.cut_disulfides = c.cut_disulfides;
    std::vector<std::vector<int32_t>> fragments;
    std::vector<Bond> cuts;
    ASSERT_TRUE(
        protein_fragments(r, protein(CHAIN, StructureFormat::pdb), BONDS, o, fragments, cuts));
    EXPECT_EQ(fragments.size(), c.fragments);
    EXPECT_EQ(cuts.size(), c.cuts);
    EXPECT_EQ(r.notes, (std::vector<std::string>{c.note}));
    EXPECT_EQ(r.status, 0);
  }
}

TEST(ProteinFragments, ByMoleculeLeavesTheFragmentsAlone) {
  SuggestResult r;
  std::vector<std::vector<int32_t>> fragments = {{1, 2}};
  std::vector<Bond> cuts;
  EXPECT_TRUE(protein_fragments(r, protein(CHAIN, StructureFormat::pdb), BONDS, SuggestOptions{},
                                fragments, cuts));
  EXPECT_EQ(fragments, (std::vector<std::vector<int32_t>>{{1, 2}}));
  EXPECT_TRUE(r.notes.empty());
}

TEST(ProteinFragments, AFileWithoutResiduesStops) {
  for (SplitBy by : {SplitBy::residue, SplitBy::chain}) {
    SuggestResult r;
    SuggestOptions o;
    o.by = by;
    std::vector<std::vector<int32_t>> fragments;
    std::vector<Bond> cuts;
    EXPECT_FALSE(
        protein_fragments(r, protein(CHAIN, StructureFormat::xyz), BONDS, o, fragments, cuts));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.stops,
              (std::vector<std::string>{
                  std::string("p.pdb: --by ") + (by == SplitBy::chain ? "chain" : "residue") +
                  " needs the residues of a PDB file, and this is an XYZ file"}));
  }
  SuggestResult r;
  EXPECT_EQ(charges_file_text(r, protein(CHAIN, StructureFormat::xyz)), "");
  EXPECT_EQ(r.stops, (std::vector<std::string>{"p.pdb: --charges-out needs the residues of a PDB "
                                               "file, and this is an XYZ file"}));
}

// LYS 1 is +1 and the N terminus +1: +2; ASP 2 -1; CYS 3 0; CYS 4 0 and the
// C terminus -1: -1. The whole chain: 0.
TEST(ChargesFile, TheChargesOfTheFragmentsByHand) {
  SuggestResult r;
  r.fragments = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 14}};
  EXPECT_EQ(charges_file_text(r, protein(CHAIN, StructureFormat::pdb)),
            "# charges at pH 7 of the fragments of p.pdb, by fragment number (quindrelax-plan "
            "suggest --charges-out)\n"
            "1 2  # LYS 1 A (N terminus) +2\n"
            "2 -1  # ASP 2 A -1\n"
            "3 -1  # CYS 3 A, CYS 4 A (C terminus) -1\n"
            "# the whole system: 0\n");
  EXPECT_TRUE(r.notes.empty());
}

TEST(ChargesFile, AResidueOfNoKnownCharge) {
  std::vector<PdbAtom> atoms = CHAIN;
  atoms.push_back({"FE", "Fe", "HEM", 5, 'A'});
  SuggestResult r;
  r.fragments = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 14}, {15}};
  EXPECT_EQ(charges_file_text(r, protein(atoms, StructureFormat::pdb)),
            "# charges at pH 7 of the fragments of p.pdb, by fragment number (quindrelax-plan "
            "suggest --charges-out)\n"
            "1 1  # LYS 1 A (N terminus) +2, ASP 2 A -1\n"
            "2 -1  # CYS 3 A, CYS 4 A (C terminus) -1\n"
            "# 3 ?  # HEM 5 A unknown: give this fragment's charge\n"
            "# the whole system: the known fragments give 0\n");
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         "p.pdb: no charge is known of the residue HEM 5 A: its fragment's line "
                         "of the charges file is left for you to write"}));
}

// A residue split between fragments: the charge of none of them is known,
// since any may hold the residue's charged group. Two sodium ions of one
// residue number, each a molecule of its own, would otherwise make the
// second a neutral sodium atom.
TEST(ChargesFile, AResidueSplitBetweenFragments) {
  struct Case {
    const char* name;
    std::vector<PdbAtom> atoms;
    std::vector<std::vector<int32_t>> fragments;
    const char* text;
  };
  const Case cases[] = {
      // LYS 1's side chain NZ (atom 3) in the second fragment, with ASP 2.
      {"a side chain apart",
       CHAIN,
       {{1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 14}},
       "# 1 ?  # LYS 1 A (N terminus) split between fragments: give this fragment's charge\n"
       "# 2 ?  # LYS 1 A (N terminus) split between fragments, ASP 2 A -1: give this "
       "fragment's charge\n"
       "3 -1  # CYS 3 A, CYS 4 A (C terminus) -1\n"
       "# the whole system: the known fragments give -1\n"},
      {"two ions of one residue number",
       {{"NA", "Na", "NA", 1, 'B'}, {"NA", "Na", "NA", 1, 'B'}},
       {{1}, {2}},
       "# 1 ?  # NA 1 B split between fragments: give this fragment's charge\n"
       "# 2 ?  # NA 1 B split between fragments: give this fragment's charge\n"
       "# the whole system: the known fragments give 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SuggestResult r;
    r.fragments = c.fragments;
    EXPECT_EQ(charges_file_text(r, protein(c.atoms, StructureFormat::pdb)),
              "# charges at pH 7 of the fragments of p.pdb, by fragment number (quindrelax-plan "
              "suggest --charges-out)\n" +
                  std::string(c.text));
    EXPECT_EQ(r.notes.size(), 1u);
  }
}

}  // namespace
