// A manifest held against its first line and against what an expansion
// is: edits and cuts that keep every row well formed, sets that are not
// closed, and the combinations of an expansion without cutoffs.
#include "mbe/folder/manifest_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mbe/folder/manifest.h"

using namespace quindrelax;

namespace {

ManifestRow row(int32_t job, std::vector<int32_t> real, std::vector<int32_t> basis) {
  const int64_t atoms = 3 * static_cast<int64_t>(basis.size());
  return {job, job_file_name(job, 4), real, basis, atoms, 0, 1, 10, "H2O"};
}

// Three monomers to trimers: nocp (7 rows) or vmfc (19 rows).
Manifest three_monomers(bool vmfc, const std::string& cutoff = "none") {
  Manifest m;
  m.version = "1.0.0";
  m.order = 3;
  m.bsse = vmfc ? "vmfc" : "nocp";
  m.cutoff = cutoff;
  const std::vector<std::vector<int32_t>> sets = {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}};
  for (const auto& s : sets) {
    if (!vmfc) {
      m.rows.push_back(row(static_cast<int32_t>(m.rows.size()) + 1, s, s));
      continue;
    }
    for (unsigned mask = 1; mask < (1U << s.size()); ++mask) {
      std::vector<int32_t> real;
      for (std::size_t i = 0; i < s.size(); ++i)
        if (mask & (1U << i)) real.push_back(s[i]);
      m.rows.push_back(row(static_cast<int32_t>(m.rows.size()) + 1, real, s));
    }
  }
  return m;
}

// The problem collect and status find in text, read as they read it.
std::string problem_of(const std::string& text, std::string* note = nullptr) {
  Manifest m;
  std::string error;
  if (!parse_manifest(text, "mbe/jobs.tsv", m, error)) return "unread: " + error;
  return manifest_sets_problem(m, "mbe/jobs.tsv", note);
}

std::string without_last_row(std::string text) {
  text.pop_back();
  text.resize(text.rfind('\n') + 1);
  return text;
}

TEST(ManifestSets, AsWrittenTheyPass) {
  for (const bool vmfc : {false, true}) {
    std::string note;
    EXPECT_EQ(problem_of(format_manifest(three_monomers(vmfc)), &note), "");
    EXPECT_EQ(note, "");
  }
}

struct Edited {
  const char* name;
  std::string text;
  std::string problem;
};

void PrintTo(const Edited& c, std::ostream* os) {
  *os << c.name;
}

class ManifestEdited : public testing::TestWithParam<Edited> {};

TEST_P(ManifestEdited, IsRefusedWithItsLine) {
  EXPECT_EQ(problem_of(GetParam().text), GetParam().problem);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "(" + from + " not found)";
  return text.replace(at, from.size(), to);
}

const std::string NOCP = format_manifest(three_monomers(false));
const std::string VMFC = format_manifest(three_monomers(true));

// The vmfc manifest without the seven rows of its last basis, the first
// line as write made it.
std::string vmfc_without_last_basis() {
  std::string text = VMFC;
  for (int i = 0; i < 7; ++i) text = without_last_row(text);
  return text;
}

// A manifest without cutoffs whose first line and digest fit rows that
// lack a set: what write never makes.
std::string nocp_without(const std::vector<int32_t>& gone, const std::string& cutoff) {
  Manifest m = three_monomers(false, cutoff);
  std::vector<ManifestRow> rows;
  for (ManifestRow& r : m.rows) {
    if (r.fragments == gone) continue;
    r.job = static_cast<int32_t>(rows.size()) + 1;
    r.file = job_file_name(r.job, 4);
    rows.push_back(r);
  }
  m.rows = rows;
  return format_manifest(m);
}

const std::string EDIT_AGAIN = "; write the jobs again, or restore jobs.tsv as write made it";

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestEdited,
    testing::Values(
        Edited{"last_row_cut", without_last_row(NOCP),
               "mbe/jobs.tsv:9: 6 rows, where the first line says rows=7 (cut short, or "
               "edited)" +
                   EDIT_AGAIN},
        Edited{"vmfc_last_basis_dropped", vmfc_without_last_basis(),
               "mbe/jobs.tsv:15: 12 rows, where the first line says rows=19 (cut short, or "
               "edited)" +
                   EDIT_AGAIN},
        Edited{"formula_cut", replaced(NOCP, "\t10\tH2O\n5", "\t10\tH\n5"),
               "mbe/jobs.tsv:1: the rows are not those of digest=fnv1a64:d66d2085df893065 "
               "(edited: they give fnv1a64:8348b2b5bd6310d4)" +
                   EDIT_AGAIN},
        Edited{"formula_emptied", replaced(NOCP, "\t10\tH2O\n2\t", "\t10\t\n2\t"),
               "unread: mbe/jobs.tsv:3: the formula is empty"},
        Edited{"charge_changed", replaced(NOCP, "6\t0\t1\t10\tH2O\n5", "6\t1\t1\t10\tH2O\n5"),
               "mbe/jobs.tsv:1: the rows are not those of digest=fnv1a64:d66d2085df893065 "
               "(edited: they give fnv1a64:b3603e02261fb302)" +
                   EDIT_AGAIN},
        Edited{"nocp_trimer_without_a_pair", nocp_without({1, 3}, "3,4"),
               "mbe/jobs.tsv:8: job 6 holds the set 1,2,3, but no job holds its subset 1,3: the "
               "increment of a set needs every subset (a manifest of an earlier version, or "
               "edited)" +
                   EDIT_AGAIN},
        // Cutoffs that shrink with the size keep no trimer beyond its pairs:
        // a pair missing is an edit all the same.
        Edited{"nocp_trimer_without_a_pair_shrinking_cutoffs", nocp_without({1, 3}, "4,3"),
               "mbe/jobs.tsv:8: job 6 holds the set 1,2,3, but no job holds its subset 1,3: the "
               "increment of a set needs every subset (a manifest of an earlier version, or "
               "edited)" +
                   EDIT_AGAIN},
        Edited{"cutoff_none_without_a_pair", nocp_without({2, 3}, "none"),
               "mbe/jobs.tsv:8: job 6 holds the set 1,2,3, but no job holds its subset 2,3: the "
               "increment of a set needs every subset (a manifest of an earlier version, or "
               "edited)" +
                   EDIT_AGAIN},
        Edited{"cutoff_none_without_the_trimer", nocp_without({1, 2, 3}, "none"),
               "mbe/jobs.tsv:1: the 3 monomers make 1 set of 3 (cutoff=none keeps them all), "
               "the rows hold 0" +
                   EDIT_AGAIN}),
    [](const testing::TestParamInfo<Edited>& p) { return std::string(p.param.name); });

TEST(ManifestSets, AnEarlierManifestIsReadWithANote) {
  std::string text = NOCP;
  text.replace(text.find(" rows="), text.find('\n') - text.find(" rows="), "");
  std::string note;
  EXPECT_EQ(problem_of(text, &note), "");
  EXPECT_EQ(note,
            "mbe/jobs.tsv: has no rows= and digest= on its first line (written by an earlier "
            "version): an edit of it cannot be told");
}

}  // namespace

namespace {

// Three monomers at two levels without counterpoise, MP2 1-body, HF
// 2-body, and the whole system at B3LYP: 3 + 6 + 7 rows.
Manifest three_levels() {
  Manifest m;
  m.version = "1.0.0";
  m.order = 2;
  m.bsse = "nocp";
  m.cutoff = "none";
  m.levels = {{{1, 1}, "mp2.gjf"}, {{2, 2}, "hf.gjf"}};
  m.supersystem = "b3lyp.gjf";
  const std::vector<std::pair<std::vector<int32_t>, std::string>> jobs = {
      {{1}, "mp2.gjf"},        {{2}, "mp2.gjf"},      {{3}, "mp2.gjf"},
      {{1}, "hf.gjf"},         {{2}, "hf.gjf"},       {{3}, "hf.gjf"},
      {{1, 2}, "hf.gjf"},      {{1, 3}, "hf.gjf"},    {{2, 3}, "hf.gjf"},
      {{1}, "b3lyp.gjf"},      {{2}, "b3lyp.gjf"},    {{3}, "b3lyp.gjf"},
      {{1, 2}, "b3lyp.gjf"},   {{1, 3}, "b3lyp.gjf"}, {{2, 3}, "b3lyp.gjf"},
      {{1, 2, 3}, "b3lyp.gjf"}};
  for (const auto& [set, level] : jobs) {
    m.rows.push_back(row(static_cast<int32_t>(m.rows.size()) + 1, set, set));
    m.rows.back().level = level;
  }
  return m;
}

TEST(ManifestSets, TheLevelsOfAFolderHoldEveryJobTheirOrdersNeed) {
  EXPECT_EQ(problem_of(format_manifest(three_levels())), "");
  const std::string again = "; write the jobs again, or restore jobs.tsv as write made it";
  // A row taken away with the first line made to fit: the level is short.
  Manifest short_pair = three_levels();
  short_pair.rows.erase(short_pair.rows.begin() + 7);
  for (std::size_t j = 0; j < short_pair.rows.size(); ++j) {
    short_pair.rows[j].job = static_cast<int32_t>(j) + 1;
    short_pair.rows[j].file = job_file_name(short_pair.rows[j].job, 4);
  }
  EXPECT_EQ(problem_of(format_manifest(short_pair)),
            "mbe/jobs.tsv:1: the level hf.gjf has 5 jobs, where its orders need 6 of 3 monomers "
            "(cutoff=none keeps every set)" +
                again);
  // The whole system at a level's method, or a job of no level's orders.
  Manifest no_whole = three_levels();
  no_whole.rows.back().level = "hf.gjf";
  EXPECT_EQ(problem_of(format_manifest(no_whole)),
            "mbe/jobs.tsv:18: job 16 holds monomers 1,2,3 in the basis of 1,2,3, a job of no "
            "expansion of bsse=nocp at its level hf.gjf" +
                again);
  Manifest twice = three_levels();
  twice.rows[1].fragments = twice.rows[1].basis = {1};
  EXPECT_EQ(problem_of(format_manifest(twice)),
            "mbe/jobs.tsv:4: job 2 repeats job 1 (monomers 1 in the basis of 1 at the level "
            "mp2.gjf)");
}

}  // namespace
