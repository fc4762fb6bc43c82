// The charges file, the charges and multiplicities it gives the monomers,
// the notes on odd monomers, and which jobs Gaussian accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbe/write/charges.h"
#include "mbe/write/composition.h"

using namespace quindrelax;

namespace {

// Five monomers: water, a sodium, a chlorine, a hydroxyl, an ammonium.
const std::vector<std::vector<const char*>> LABELS = {
    {"O", "H", "H"}, {"Na"}, {"Cl1"}, {"O", "H"}, {"N", "H", "H", "H", "H"}};

std::vector<MonomerFacts> five_monomers() {
  std::vector<LabelReading> labels;
  Monomers m;
  for (const auto& list : LABELS) {
    for (const char* label : list) {
      labels.push_back(read_label(label));
      m.atoms.push_back(static_cast<int32_t>(labels.size()));
    }
    m.start.push_back(m.atoms.size());
  }
  std::vector<MonomerFacts> facts;
  int32_t bad = 0;
  EXPECT_TRUE(monomer_facts(labels, m, facts, bad));
  return facts;
}

struct SpinCase {
  const char* name;
  const char* file;
  // Per monomer "charge/multiplicity/electrons" and * when listed; or the
  // error, whole.
  std::vector<std::string> spins;
  std::string error;
};

void PrintTo(const SpinCase& c, std::ostream* os) {
  *os << c.name;
}

class Charges : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Charges, GiveEachMonomerItsSpin) {
  const SpinCase& t = GetParam();
  const std::vector<MonomerFacts> facts = five_monomers();
  std::vector<ChargeRule> rules;
  std::vector<MonomerSpin> spins;
  std::string error;
  const bool ok = read_charge_rules(t.file, "ions.txt", rules, error) &&
                  monomer_spins(facts, rules, "ions.txt", spins, error);
  if (!t.error.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, t.error);
    return;
  }
  ASSERT_TRUE(ok) << error;
  std::vector<std::string> got;
  for (const MonomerSpin& s : spins) {
    got.push_back(std::to_string(s.charge) + "/" + std::to_string(s.multiplicity) + "/" +
                  std::to_string(s.electrons) + (s.listed ? "*" : ""));
  }
  EXPECT_EQ(got, t.spins);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Charges,
    ::testing::Values(
        SpinCase{"none", "", {"0/1/10", "0/2/11", "0/2/17", "0/2/9", "0/2/11"}, ""},
        SpinCase{"comments_and_blank_lines",
                 "# ions\n\n   \t\n# end\n",
                 {"0/1/10", "0/2/11", "0/2/17", "0/2/9", "0/2/11"},
                 ""},
        SpinCase{"ions_by_formula",
                 "Na 1\nCl -1\nH4N +1\n",
                 {"0/1/10", "1/1/10*", "-1/1/18*", "0/2/9", "1/1/10*"},
                 ""},
        SpinCase{"formula_in_any_order",
                 "NH4 1\nOH2 0 3\nHO -1",
                 {"0/3/10*", "0/2/11", "0/2/17", "-1/1/10*", "1/1/10*"},
                 ""},
        SpinCase{"radical_by_number",
                 "4 0 2 # the hydroxyl\r\n",
                 {"0/1/10", "0/2/11", "0/2/17", "0/2/9*", "0/2/11"},
                 ""},
        SpinCase{"later_lines_win",
                 "2-3 0\n3 -1\n",
                 {"0/1/10", "0/2/11*", "-1/1/18*", "0/2/9", "0/2/11"},
                 ""},
        // A multiplicity given is kept, possible or not: the jobs are checked.
        SpinCase{"multiplicity_given",
                 "2-3 0\t1\n",
                 {"0/1/10", "0/1/11*", "0/1/17*", "0/2/9", "0/2/11"},
                 ""},
        SpinCase{"repeated_symbols",
                 "HHHHN 1\n",
                 {"0/1/10", "0/2/11", "0/2/17", "0/2/9", "1/1/10*"},
                 ""},
        SpinCase{"one_value",
                 "Na\n",
                 {},
                 "ions.txt:1: 1 value; write SELECTOR CHARGE [MULTIPLICITY], for example \"Na 1\", "
                 "\"3-17 -1\" or \"25 0 2\""},
        SpinCase{"four_values",
                 "\nNa 1 1 1\n",
                 {},
                 "ions.txt:2: 4 values; write SELECTOR CHARGE [MULTIPLICITY], for example \"Na "
                 "1\", \"3-17 -1\" or \"25 0 2\""},
        SpinCase{
            "no_such_symbol", "Xy 1", {}, "ions.txt:1: \"Xy\" in \"Xy\" is not an element symbol"},
        SpinCase{"lower_case_formula",
                 "na 1",
                 {},
                 "ions.txt:1: \"na\" is not a fragment number, a range such as 3-17 or a formula "
                 "such as Na"},
        SpinCase{"zero_count",
                 "H0 1",
                 {},
                 "ions.txt:1: the count \"0\" in \"H0\" is not a number of atoms"},
        SpinCase{"backward_range",
                 "3-1 0",
                 {},
                 "ions.txt:1: the range \"3-1\" runs backwards: write the lower number first"},
        // A range of one fragment is that fragment.
        SpinCase{"range_of_one", "3-3 -1", {"0/1/10", "0/2/11", "-1/1/18*", "0/2/9", "0/2/11"}, ""},
        SpinCase{"open_range",
                 "3- 0",
                 {},
                 "ions.txt:1: \"3-\" is neither a fragment number nor a range such as 3-17"},
        SpinCase{"fragment_zero",
                 "0 1",
                 {},
                 "ions.txt:1: \"0\" is neither a fragment number nor a range such as 3-17"},
        SpinCase{"fragment_beyond",
                 "Na 1\n6 0",
                 {},
                 "ions.txt:2: fragment 6 goes beyond the 5 fragments that the answers define: "
                 "correct the number or remove the line"},
        SpinCase{"range_beyond",
                 "4-9 0",
                 {},
                 "ions.txt:1: the range 4-9 goes beyond the 5 fragments that the answers define: "
                 "correct the number or remove the line"},
        SpinCase{"formula_of_none",
                 "Cl2 -2",
                 {},
                 "ions.txt:1: no fragment has the formula Cl2 (the fragments are H2O, Na, Cl, HO, "
                 "H4N): correct the formula or remove the line"},
        SpinCase{"charge_not_a_number",
                 "Na one",
                 {},
                 "ions.txt:1: the charge \"one\" is not a whole number such as -1, 0 or 2"},
        SpinCase{"charge_with_two_signs",
                 "Na +-1",
                 {},
                 "ions.txt:1: the charge \"+-1\" is not a whole number such as -1, 0 or 2"},
        SpinCase{"charge_with_a_point",
                 "Na 1.0",
                 {},
                 "ions.txt:1: the charge \"1.0\" is not a whole number such as -1, 0 or 2"},
        SpinCase{"charge_too_large",
                 "Na 1000000",
                 {},
                 "ions.txt:1: the charge \"1000000\" is not a whole number such as -1, 0 or 2"},
        // The largest values read, and one beyond them on each side.
        SpinCase{"charge_most_negative",
                 "Cl -999999",
                 {"0/1/10", "0/2/11", "-999999/1/1000016*", "0/2/9", "0/2/11"},
                 ""},
        SpinCase{"charge_too_negative",
                 "Cl -1000000",
                 {},
                 "ions.txt:1: the charge \"-1000000\" is not a whole number such as -1, 0 or 2"},
        SpinCase{"multiplicity_largest",
                 "Na 1 999999",
                 {"0/1/10", "1/999999/10*", "0/2/17", "0/2/9", "0/2/11"},
                 ""},
        SpinCase{"multiplicity_too_large",
                 "Na 1 1000000",
                 {},
                 "ions.txt:1: the multiplicity \"1000000\" is not a whole number of 1 or more"},
        SpinCase{"multiplicity_zero",
                 "Na 1 0",
                 {},
                 "ions.txt:1: the multiplicity \"0\" is not a whole number of 1 or more"},
        SpinCase{"multiplicity_signed",
                 "Na 1 +1",
                 {},
                 "ions.txt:1: the multiplicity \"+1\" is not a whole number of 1 or more"}),
    [](const ::testing::TestParamInfo<SpinCase>& p) { return std::string(p.param.name); });

// Monomers of the given labels, one list per monomer.
std::vector<MonomerFacts> facts_of(const std::vector<std::vector<const char*>>& monomers) {
  std::vector<LabelReading> labels;
  Monomers m;
  for (const auto& list : monomers) {
    for (const char* label : list) {
      labels.push_back(read_label(label));
      m.atoms.push_back(static_cast<int32_t>(labels.size()));
    }
    m.start.push_back(m.atoms.size());
  }
  std::vector<MonomerFacts> facts;
  int32_t bad = 0;
  EXPECT_TRUE(monomer_facts(labels, m, facts, bad));
  return facts;
}

struct ProblemCase {
  const char* name;
  std::vector<std::vector<const char*>> monomers;
  const char* file;  // the charges file
  bool stated;       // the whole-system file states a charge line
  int32_t charge, multiplicity;
  bool whole;  // the monomers hold every atom
  std::vector<std::string> problems;
};

void PrintTo(const ProblemCase& c, std::ostream* os) {
  *os << c.name;
}

class ChargeProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ChargeProblems, AreNamedWithWhatToWrite) {
  const ProblemCase& t = GetParam();
  const std::vector<MonomerFacts> facts = facts_of(t.monomers);
  std::vector<ChargeRule> rules;
  std::vector<MonomerSpin> spins;
  std::string error;
  ASSERT_TRUE(read_charge_rules(t.file, "ions.txt", rules, error)) << error;
  ASSERT_TRUE(monomer_spins(facts, rules, "ions.txt", spins, error)) << error;
  SystemCharge system;
  system.where = "w.gjf:5: ";
  system.stated = t.stated;
  system.charge = t.charge;
  system.multiplicity = t.multiplicity;
  system.whole = t.whole;
  for (const MonomerFacts& f : facts) system.protons += f.protons;
  if (!t.whole) system.protons += 11;  // a sodium ion outside the monomers
  EXPECT_EQ(charge_problems(facts, spins, system), t.problems);
}

const std::vector<std::vector<const char*>> WATER_AND_IONS = {
    {"O", "H", "H"}, {"Na"}, {"Cl1"}, {"O", "H"}, {"N", "H", "H", "H", "H"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeProblems,
    ::testing::Values(
        // Odd monomers that no line names: each with its likely charge.
        ProblemCase{"odd_not_named",
                    WATER_AND_IONS,
                    "",
                    true,
                    0,
                    1,
                    true,
                    {"fragment 2 (Na) has 11 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"Na +1\") or say that it is a radical (\"Na 0 "
                     "2\")",
                     "fragment 3 (Cl) has 17 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"Cl -1\") or say that it is a radical (\"Cl 0 "
                     "2\")",
                     "fragment 4 (HO) has 9 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"HO -1\") or say that it is a radical (\"HO 0 "
                     "2\")",
                     "fragment 5 (H4N) has 11 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"H4N +1\") or say that it is a radical (\"H4N "
                     "0 2\")"}},
        ProblemCase{"every_one_named",
                    WATER_AND_IONS,
                    "Na 1\nCl -1\nHO 0 2\nH4N 1\n",
                    true,
                    1,
                    2,
                    true,
                    {}},
        // A line with a charge and no multiplicity names the monomer too.
        ProblemCase{"charge_without_multiplicity",
                    WATER_AND_IONS,
                    "Na 1\nCl -1\nHO 0\nH4N 1\n",
                    true,
                    1,
                    2,
                    true,
                    {}},
        ProblemCase{"whole_system_impossible",
                    WATER_AND_IONS,
                    "Na 1\nCl -1\nHO 0 2\nH4N 1\n",
                    true,
                    1,
                    1,
                    true,
                    {"w.gjf:5: the whole system has 57 electrons (charge 1), which multiplicity 1 "
                     "cannot have: correct the charge and multiplicity line of the file"}},
        // A forgotten anion: its charge is missing from the sum.
        ProblemCase{"sum_short_of_the_system",
                    WATER_AND_IONS,
                    "Na 1\nHO 0 2\nH4N 1\n",
                    true,
                    1,
                    2,
                    true,
                    {"w.gjf:5: the whole system has charge 1, but the charges of its fragments "
                     "add up to 2 (a difference of -1); the fragments that could carry it: 3 "
                     "(Cl, 17 electrons), 1 (H2O, 10 electrons); the --charges line \"Cl -1\" "
                     "would give it to fragment 3",
                     "fragment 3 (Cl) has 17 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"Cl -1\") or say that it is a radical (\"Cl 0 "
                     "2\")"}},
        // Charges that add up but leave a radical: only the parity tells.
        ProblemCase{"sum_right_radical_left",
                    {{"O", "H", "H"}, {"Na"}, {"Cl"}},
                    "",
                    true,
                    0,
                    1,
                    true,
                    {"fragment 2 (Na) has 11 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"Na +1\") or say that it is a radical (\"Na 0 "
                     "2\")",
                     "fragment 3 (Cl) has 17 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"Cl -1\") or say that it is a radical (\"Cl 0 "
                     "2\")"}},
        // One fragment, a dication of odd electrons: its multiplicity too.
        ProblemCase{"single_doublet_dication",
                    {{"Cu", "N", "N"}},
                    "",
                    true,
                    2,
                    2,
                    true,
                    {"w.gjf:5: the whole system has charge 2, but the charges of its fragments "
                     "add up to 0 (a difference of 2); the fragments that could carry it: 1 "
                     "(CuN2, 43 electrons); the --charges line \"CuN2 2 2\" would give it to "
                     "fragment 1",
                     "fragment 1 (CuN2) has 43 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"CuN2 2 2\") or say that it is a radical "
                     "(\"CuN2 0 2\")"}},
        // Every fragment named: only the lines can be wrong.
        ProblemCase{"all_named_sum_wrong",
                    {{"O", "H", "H"}, {"Cl"}},
                    "1 0\n2 0 2\n",
                    true,
                    -1,
                    1,
                    true,
                    {"w.gjf:5: the whole system has charge -1, but the charges of its fragments "
                     "add up to 0 (a difference of -1); every fragment is named in --charges: "
                     "correct its lines"}},
        // Fragments that do not hold the whole system need not add up.
        ProblemCase{
            "part_of_the_system", {{"O", "H", "H"}, {"Cl"}}, "Cl -1\n", true, 0, 1, false, {}},
        // A file that states no charge: only the odd monomers.
        ProblemCase{"nothing_stated",
                    {{"O", "H"}, {"O", "H"}, {"O", "H", "H"}},
                    "",
                    false,
                    0,
                    1,
                    true,
                    {"fragments 1-2 (HO) have 9 electrons each, an odd number, and no line of "
                     "--charges names them: give their charge (\"HO -1\") or say that they are "
                     "radicals (\"HO 0 2\")"}},
        // One of two monomers of a formula named: the other by its number.
        ProblemCase{"same_formula_one_named",
                    {{"O", "H"}, {"O", "H"}},
                    "1 -1\n",
                    false,
                    0,
                    1,
                    true,
                    {"fragment 2 (HO) has 9 electrons, an odd number, and no line of --charges "
                     "names it: give its charge (\"2 -1\") or say that it is a radical (\"2 0 "
                     "2\")"}}),
    [](const ::testing::TestParamInfo<ProblemCase>& p) { return std::string(p.param.name); });

TEST(Charges, JobsAreHighSpinSumsAndMustBePossible) {
  std::vector<MonomerSpin> spins(4);
  spins[0] = {0, 2, 9, false};   // a hydroxyl
  spins[1] = {0, 2, 9, true};    // another
  spins[2] = {-1, 1, 18, true};  // a chloride
  spins[3] = {0, 1, 11, true};   // a sodium given multiplicity 1
  const std::vector<int32_t> radicals = {1, 2}, ion_pair = {1, 3}, all = {1, 2, 3};
  const JobSpin two = job_spin(spins, radicals);
  EXPECT_EQ(two.charge, 0);
  EXPECT_EQ(two.multiplicity, 3);
  EXPECT_EQ(two.electrons, 18);
  EXPECT_TRUE(possible(two));
  const JobSpin three = job_spin(spins, all);
  EXPECT_EQ(three.charge, -1);
  EXPECT_EQ(three.multiplicity, 3);
  EXPECT_EQ(three.electrons, 36);
  EXPECT_TRUE(possible(three));
  EXPECT_TRUE(possible(job_spin(spins, ion_pair)));
  const std::vector<int32_t> sodium = {4};
  EXPECT_FALSE(possible(job_spin(spins, sodium)));
  // The parity rule and the count of unpaired electrons.
  EXPECT_TRUE(possible({0, 1, 0}));
  EXPECT_FALSE(possible({0, 2, 0}));
  EXPECT_TRUE(possible({0, 2, 1}));
  EXPECT_FALSE(possible({0, 4, 1}));
  EXPECT_TRUE(possible({0, 4, 3}));
  EXPECT_FALSE(possible({0, 1, -2}));
  EXPECT_FALSE(possible({0, 2, -1}));
}

TEST(Composition, GhostLabelsAndFormulas) {
  EXPECT_EQ(ghost_label("O", read_label("O")), "O-Bq");
  EXPECT_EQ(ghost_label("C12", read_label("C12")), "C-Bq");
  EXPECT_EQ(ghost_label("8", read_label("8")), "O-Bq");
  EXPECT_EQ(ghost_label("Cl(Iso=37)", read_label("Cl(Iso=37)")), "Cl-Bq");
  EXPECT_EQ(ghost_label("Bq", read_label("Bq")), "Bq");
  EXPECT_EQ(ghost_label("H-Bq", read_label("H-Bq")), "H-Bq");
  EXPECT_EQ(ghost_label("X", read_label("X")), "X");
  const std::vector<LabelReading> labels = {read_label("C"), read_label("H"), read_label("H-Bq"),
                                            read_label("O"), read_label("Qq")};
  Monomers m;
  m.atoms = {1, 2, 3, 4};
  m.start = {0, 3, 4};
  std::vector<MonomerFacts> facts;
  int32_t bad = 0;
  ASSERT_TRUE(monomer_facts(labels, m, facts, bad));
  EXPECT_EQ(facts[0].formula, "CH");
  EXPECT_EQ(facts[0].protons, 7);
  FormulaCounter counter;
  const MonomerFacts* both[] = {&facts[0], &facts[1]};
  EXPECT_EQ(counter.formula_of(both), "CHO");
  EXPECT_EQ(counter.formula_of(both), "CHO");  // the table is clean again
  m.atoms = {1, 5};
  m.start = {0, 2};
  EXPECT_FALSE(monomer_facts(labels, m, facts, bad));
  EXPECT_EQ(bad, 5);
}

}  // namespace
