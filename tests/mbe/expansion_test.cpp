// An expansion planned from a whole-system file of the test's folder and
// its monomers: the kept sets and jobs, each refusal in its turn (a label of
// no element, a monomer without electrons, cut bonds, too many jobs), the
// words of the sets, and the folder written.
#include "mbe/write/expansion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chem/elements.h"
#include "dialogue/buffers.h"
#include "mbe/folder/manifest.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

// Three waters along z, 3.1 and 3.4 angstrom apart (each atom of a water
// at the same x and y as its like in the others, so that the nearest atoms
// of two waters are as far apart as their oxygens).
const std::string WATERS =
    "O 0 0 0\nH 0.757 0.586 0\nH -0.757 0.586 0\n"
    "O 0 0 3.1\nH 0.757 0.586 3.1\nH -0.757 0.586 3.1\n"
    "O 0 0 6.5\nH 0.757 0.586 6.5\nH -0.757 0.586 6.5\n";

MbeInput input_of(const std::string& atoms, const std::vector<std::vector<int32_t>>& lists) {
  report_run_errors_as_values();
  write_file("system.gjf", "#p hf\n\nt\n\n0 1\n" + atoms + "\n");
  MbeInput input;
  read_system("system.gjf", input.system, nullptr);
  for (int32_t n = 1; n <= input.system.atoms.atom_count; ++n) {
    const std::string_view label(text_at(input.system.atoms.ATMNAME, n), ATMNAME_LENGTH);
    input.labels.push_back(read_label(label));
  }
  int64_t line = 3;
  for (const std::vector<int32_t>& atoms_of : lists) {
    input.monomers.atoms.insert(input.monomers.atoms.end(), atoms_of.begin(), atoms_of.end());
    input.monomers.start.push_back(input.monomers.atoms.size());
    input.answer_line.push_back(line++);
  }
  input.count_line = 2;
  set_fatal_hook(nullptr);
  return input;
}

const std::vector<std::vector<int32_t>> THREE = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

Refused planned(const WriteOptions& options, MbeInput& input, Expansion& e) {
  testing::internal::CaptureStderr();
  Refused r = plan_expansion(options, input, {}, e);
  testing::internal::GetCapturedStderr();
  return r;
}

struct Plan {
  int order;
  std::vector<double> cutoffs;  // R2, R3, ...; none: every set
  std::vector<Bsse> bsse;
  std::vector<int64_t> sets;  // of each size from 1
  int64_t jobs;
  std::string words;
};

// The kept sets and the jobs, counted by hand. The waters are 3.1 (1-2),
// 3.4 (2-3) and 6.5 (1-3) apart: within 3.2 the dimer 1-2, within 3.5 the
// dimers 1-2 and 2-3; a trimer within 7 brings the dimers beyond 3.3 as its
// subsets, within 6 there is none.
TEST(Expansion, TheSetsAndJobsPlanned) {
  const Plan plans[] = {
      {2, {}, {Bsse::nocp}, {3, 3}, 6, "3 monomers and 3 dimers"},
      {3, {}, {Bsse::nocp}, {3, 3, 1}, 7, "3 monomers, 3 dimers and 1 trimer"},
      {3, {}, {Bsse::vmfc}, {3, 3, 1}, 3 + 3 * 3 + 7, "3 monomers, 3 dimers and 1 trimer"},
      {2, {}, {Bsse::cp}, {3, 3}, 3 + 6, "3 monomers and 3 dimers"},
      {2, {3.2}, {Bsse::nocp}, {3, 1}, 4, "3 monomers and 1 dimer"},
      {2, {3.5}, {Bsse::nocp}, {3, 2}, 5, "3 monomers and 2 dimers"},
      {3,
       {3.3, 7},
       {Bsse::nocp},
       {3, 3, 1},
       7,
       "3 monomers, 3 dimers (2 added as subsets of kept sets) and 1 trimer"},
      {3, {3.5, 6}, {Bsse::nocp}, {3, 2, 0}, 5, "3 monomers, 2 dimers and 0 trimers"},
      {1, {}, {Bsse::nocp}, {3}, 3, "3 monomers"},
  };
  for (const Plan& p : plans) {
    TempFolder folder("quindrelax-expansion", true);
    MbeInput input = input_of(WATERS, THREE);
    WriteOptions options;
    options.order = p.order;
    options.bsse = p.bsse;
    if (!p.cutoffs.empty()) {
      options.cutoffs.any = true;
      for (int k = 2; k <= LARGEST_ORDER; ++k)
        options.cutoffs.of_size[static_cast<std::size_t>(k)] =
            p.cutoffs[std::min<std::size_t>(static_cast<std::size_t>(k - 2), p.cutoffs.size() - 1)];
    }
    Expansion e;
    const Refused r = planned(options, input, e);
    ASSERT_FALSE(r) << p.words << ": " << r->what;
    for (std::size_t k = 1; k <= p.sets.size(); ++k)
      EXPECT_EQ(set_count(e.kept, static_cast<int>(k)), p.sets[k - 1]) << p.words << " " << k;
    EXPECT_EQ(static_cast<int64_t>(e.jobs.size()), p.jobs) << p.words;
    EXPECT_EQ(sets_text(e.kept), p.words);
    ASSERT_EQ(e.facts.size(), 3U);
    EXPECT_EQ(e.facts[0].formula, "H2O");
    ASSERT_EQ(e.spins.size(), 3U);
    EXPECT_EQ(e.spins[2].multiplicity, 1);
    EXPECT_EQ(e.cut.cut, 0U);
  }
}

// Each refusal in its turn, with its place and what to do.
TEST(Expansion, Refusals) {
  struct Case {
    const char* name;
    std::string atoms;
    std::vector<std::vector<int32_t>> lists;
    int64_t max_jobs;
    std::string where, what_start, to_do;
  };
  const Case cases[] = {
      {"unknown_label",
       "O 0 0 0\nQq 1 0 0\n",
       {{1}, {2}},
       DEFAULT_MAX_JOBS,
       "system.gjf:7",
       "the label \"Qq\" of atom 2 names no element, so its electrons are unknown",
       "write an element symbol or an atomic number (a ghost atom: Bq or H-Bq)"},
      {"only_ghosts",
       "He 0 0 0\nBq 3 0 0\nX 3 1 0\n",
       {{1}, {2, 3}},
       DEFAULT_MAX_JOBS,
       "<stdin>:4",
       "fragment 2 has no real atom (only ghost or dummy atoms), so a job of it has no electrons",
       "give each fragment at least one atom of an element"},
      {"cut_bond",
       "C 0 0 0\nC 1.54 0 0\n",
       {{1}, {2}},
       DEFAULT_MAX_JOBS,
       "",
       "the fragments cut 1 covalent bond (found as quindrelax-plan finds them), each of which "
       "would leave a radical or a wrong multiplicity:\n"
       "  atom 1 (C) of fragment 1 and atom 2 (C) of fragment 2, 1.540 angstrom apart\n"
       "give --caps hydrogen",
       ""},
      {"max_jobs", WATERS, THREE, 5, "", "the expansion would make 6 jobs, more than --max-jobs 5",
       "give a cutoff, a shorter one or a lower order (or a larger --max-jobs)"},
      {"max_jobs_default", WATERS, THREE, DEFAULT_MAX_JOBS, "", "", ""},
  };
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-expansion", true);
    MbeInput input = input_of(c.atoms, c.lists);
    WriteOptions options;
    options.max_jobs = c.max_jobs;
    Expansion e;
    const Refused r = planned(options, input, e);
    if (c.what_start.empty()) {
      EXPECT_FALSE(r) << c.name << ": " << r->what;
      continue;
    }
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->where, c.where) << c.name;
    EXPECT_TRUE(r->what.starts_with(c.what_start)) << c.name << ": " << r->what;
    EXPECT_EQ(r->to_do, c.to_do) << c.name;
  }
}

// Ethane cut between its methyls. Capped, each methyl counts its cap's
// electron: 9 + 1, a closed shell; the bond allowed, each is the radical
// the charges file says it is (9 electrons, a doublet); refused by default.
const std::string ETHANE =
    "C 0 0 0\nH -0.363 1.028 0\nH -0.363 -0.514 0.890\nH -0.363 -0.514 -0.890\n"
    "C 1.54 0 0\nH 1.903 1.028 0\nH 1.903 -0.514 0.890\nH 1.903 -0.514 -0.890\n";

TEST(Expansion, CutBondsAllowedOrCapped) {
  struct Case {
    CutBondRule rule;
    std::string charges;
    int64_t caps;
    int32_t multiplicity;
    int64_t electrons;
  };
  const Case cases[] = {{CutBondRule::hydrogen_caps, "", 1, 1, 10},
                        {CutBondRule::allowed, "CH3 0 2\n", 0, 2, 9}};
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-expansion", true);
    MbeInput input = input_of(ETHANE, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    WriteOptions options;
    options.cut_bonds = c.rule;
    std::vector<ChargeRule> rules;
    std::string error;
    ASSERT_TRUE(read_charge_rules(c.charges, "q.txt", rules, error)) << error;
    Expansion e;
    testing::internal::CaptureStderr();
    const Refused r = plan_expansion(options, input, rules, e);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r) << r->what;
    EXPECT_EQ(e.cut.cut, 1U);
    for (std::size_t m = 0; m < 2; ++m) {
      EXPECT_EQ(e.facts[m].caps, c.caps);
      EXPECT_EQ(e.spins[m].multiplicity, c.multiplicity);
      EXPECT_EQ(e.spins[m].electrons, c.electrons);
    }
    EXPECT_EQ(e.jobs.size(), 3U);
  }
}

// A job folder written: a job file per job and jobs.tsv, read back by the
// manifest's own reader.
TEST(Expansion, TheFolderWritten) {
  TempFolder folder("quindrelax-expansion", true);
  write_file("template.gjf", "%chk=w.chk\n#p hf/sto-3g\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  MbeInput input = input_of(WATERS, THREE);
  WriteOptions options;
  options.bsse = {Bsse::vmfc};
  Expansion e;
  ASSERT_FALSE(planned(options, input, e));
  report_run_errors_as_values();
  TemplatePlan plan;
  Field line = make_field(LINE_BUFFER_LENGTH);
  ASSERT_EQ(read_template_plan(line, plan), "");
  OutputFolder out;
  ASSERT_FALSE(make_output_folder("mbe", out));
  const Refused r = write_jobs(options, input, e, plan, out);
  set_fatal_hook(nullptr);
  ASSERT_FALSE(r) << r->what;
  Manifest m;
  std::string error;
  ASSERT_TRUE(read_manifest("mbe/jobs.tsv", m, error)) << error;
  EXPECT_EQ(m.order, 2);
  EXPECT_EQ(m.bsse, "vmfc");
  EXPECT_EQ(m.cutoff, "none");
  // vmfc of 3 waters to order 2: 3 monomers, then each dimer's 3 jobs.
  ASSERT_EQ(m.rows.size(), 12U);
  EXPECT_EQ(m.rows[3].fragments, (std::vector<int32_t>{1}));
  EXPECT_EQ(m.rows[3].basis, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m.rows[3].atoms, 6);
  EXPECT_EQ(m.rows[3].electrons, 10);
  EXPECT_EQ(m.rows[5].fragments, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m.rows[5].formula, "H4O2");
  EXPECT_EQ(m.rows[5].electrons, 20);
  for (const ManifestRow& row : m.rows)
    EXPECT_TRUE(std::filesystem::is_regular_file("mbe/" + row.file)) << row.file;
  EXPECT_EQ(m.rows[11].file, "job_0012.gjf");
}

// The names of the sets to decamers, then "sets of N monomers"; 12
// monomers, every set kept: the binomials of 12.
TEST(Expansion, TheWordsOfTheSets) {
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(12, 12, Cutoffs{}, {}, 1'000'000, kept));
  EXPECT_EQ(sets_text(kept),
            "12 monomers, 66 dimers, 220 trimers, 495 tetramers, 792 pentamers, 924 hexamers, "
            "792 heptamers, 495 octamers, 220 nonamers, 66 decamers, 12 sets of 11 monomers and "
            "1 set of 12 monomers");
}

// Too many jobs: beyond --max-jobs (its default named), and beyond any
// expansion anyone runs. Helium atoms 3 apart on a grid, every set kept:
// 100 to order 3 are 100 + 4950 + 161700 = 166750 sets; 500 to order 3 are
// 500 + 124750 + 20708500, more than 10,000,000.
TEST(Expansion, TooManyJobs) {
  const std::pair<int32_t, std::string> cases[] = {
      {100, "the expansion would make 166750 jobs, more than --max-jobs 100000 (the default)"},
      {500, "the expansion would make more than 10000000 jobs"},
  };
  for (const auto& [count, what] : cases) {
    TempFolder folder("quindrelax-expansion", true);
    std::string atoms;
    std::vector<std::vector<int32_t>> lists;
    for (int32_t i = 0; i < count; ++i) {
      atoms += "He " + std::to_string(3 * (i % 10)) + " " + std::to_string(3 * (i / 10 % 10)) +
               " " + std::to_string(3 * (i / 100)) + "\n";
      lists.push_back({i + 1});
    }
    MbeInput input = input_of(atoms, lists);
    WriteOptions options;
    options.order = 3;
    Expansion e;
    const Refused r = planned(options, input, e);
    ASSERT_TRUE(r) << count;
    EXPECT_EQ(r->what, what);
    EXPECT_TRUE(e.jobs.empty());
  }
}

}  // namespace
