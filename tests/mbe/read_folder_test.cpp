// The job folder as collect and status read it: jobs.tsv read, its sets
// checked, then held against the geometry of its job files, each step's
// refusal in its turn; folders made by the test.
#include "mbe/collect/read_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

const std::string AGAIN = "; write the jobs again, or restore jobs.tsv as write made it";

// Three helium atoms on a line at 0, 3 and 7 angstrom, the dimers within
// 3.5 kept: only 1-2.
Manifest helium_line() {
  Manifest m;
  m.version = "1.0.0";
  m.order = 2;
  m.bsse = "nocp";
  m.cutoff = "3.5";
  const std::vector<std::vector<int32_t>> sets = {{1}, {2}, {3}, {1, 2}};
  for (const std::vector<int32_t>& s : sets) {
    ManifestRow row;
    row.job = static_cast<int32_t>(m.rows.size()) + 1;
    row.file = "job_000" + std::to_string(row.job) + ".gjf";
    row.fragments = s;
    row.basis = s;
    row.atoms = static_cast<int64_t>(s.size());
    row.electrons = 2 * row.atoms;
    row.formula = s.size() == 1 ? "He" : "He2";
    m.rows.push_back(row);
  }
  return m;
}

std::string helium_at(double x) {
  return "# hf/sto-3g\n\nt\n\n0 1\nHe " + std::to_string(x) + " 0.00000000 0.00000000\n\n";
}

// The folder: jobs.tsv as given, the monomers' files with their atoms at xs.
void make_folder(const TempFolder& folder, const std::string& manifest,
                 const std::vector<double>& xs) {
  if (!manifest.empty()) write_file(folder.file("jobs.tsv"), manifest);
  for (std::size_t k = 0; k < xs.size(); ++k)
    write_file(folder.file("job_000" + std::to_string(k + 1) + ".gjf"), helium_at(xs[k]));
  write_file(folder.file("job_0004.gjf"), helium_at(0));
}

Refused read(const TempFolder& folder, Manifest& manifest, std::string& err) {
  testing::internal::CaptureStderr();
  Refused r = read_job_folder(folder.path(), manifest);
  err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(ReadFolder, AWholeFolderIsRead) {
  TempFolder folder("quindrelax-read-folder");
  make_folder(folder, format_manifest(helium_line()), {0, 3, 7});
  Manifest manifest;
  std::string err;
  const Refused r = read(folder, manifest, err);
  EXPECT_FALSE(r) << r->what;
  EXPECT_EQ(err, "");
  ASSERT_EQ(manifest.rows.size(), 4U);
  EXPECT_EQ(manifest.rows[3].fragments, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(manifest.cutoff, "3.5");
}

// Each step refuses what it finds, in turn: the reading, the sets (a row
// cut off), the geometry (monomer 2 moved to 5, so 2-3 is within 3.5 and
// 1-2 is not). A folder wrong in both ways is refused for its sets.
TEST(ReadFolder, EachStepRefusesInTurn) {
  std::string cut = format_manifest(helium_line());
  cut.resize(cut.rfind("4\tjob_0004.gjf"));
  const std::string whole = format_manifest(helium_line());
  struct Case {
    const char* name;
    std::string manifest;
    std::vector<double> xs;
    std::string what;  // after the folder's path
  };
  const Case cases[] = {
      {"rows_cut",
       cut,
       {0, 3, 7},
       "/jobs.tsv:6: 3 rows, where the first line says rows=4 (cut short, or edited)" + AGAIN},
      {"moved",
       whole,
       {0, 5, 7},
       "/jobs.tsv:1: the monomers 2,3 lie within cutoff=3.5 by the atoms of their job files, but "
       "no job holds them (rows removed, or the first line edited)" +
           AGAIN},
      {"rows_cut_and_moved",
       cut,
       {0, 5, 7},
       "/jobs.tsv:6: 3 rows, where the first line says rows=4 (cut short, or edited)" + AGAIN},
  };
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-read-folder");
    make_folder(folder, c.manifest, c.xs);
    Manifest manifest;
    std::string err;
    const Refused r = read(folder, manifest, err);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->what, folder.path() + c.what) << c.name;
    EXPECT_EQ(r->where, "") << c.name;
    EXPECT_EQ(err, "") << c.name;
  }
}

TEST(ReadFolder, NoManifest) {
  TempFolder folder("quindrelax-read-folder");
  make_folder(folder, "", {0, 3, 7});
  Manifest manifest;
  std::string err;
  const Refused r = read(folder, manifest, err);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->what.starts_with(folder.path() + "/jobs.tsv")) << r->what;
  write_file(folder.file("jobs.tsv"), "job\tfile\n1\tjob_0001.gjf\n");
  const Refused not_one = read(folder, manifest, err);
  ASSERT_TRUE(not_one);
  EXPECT_TRUE(not_one->what.starts_with(folder.path() + "/jobs.tsv:1: not a manifest"))
      << not_one->what;
}

// A manifest of an earlier version, without rows= and digest=, is read
// with a note on standard error; its sets are checked still.
TEST(ReadFolder, AnEarlierManifestIsReadWithANote) {
  std::string old = format_manifest(helium_line());
  const std::size_t rows = old.find(" rows=");
  old.erase(rows, old.find('\n') - rows);
  for (const bool moved : {false, true}) {
    TempFolder folder("quindrelax-read-folder");
    make_folder(folder, old, {0, moved ? 5.0 : 3.0, 7});
    Manifest manifest;
    std::string err;
    const Refused r = read(folder, manifest, err);
    EXPECT_EQ(err, "quindrelax: " + folder.path() +
                       "/jobs.tsv: has no rows= and digest= on its first line (written by an "
                       "earlier version): an edit of it cannot be told\n");
    EXPECT_EQ(static_cast<bool>(r), moved);
  }
}

}  // namespace
