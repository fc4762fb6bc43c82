// The manifest of a folder of jobs: written, read back, and refused with
// the file and line when a row is wrong.
#include "mbe/folder/manifest.h"

#include <gtest/gtest.h>

#include <string>

using namespace quindrelax;

namespace {

Manifest two_waters() {
  Manifest m;
  m.version = "1.0.0";
  m.order = 2;
  m.bsse = "vmfc";
  m.cutoff = "3.5";
  m.rows.push_back({1, "job_0001.gjf", {1}, {1}, 3, 0, 1, 10, "H2O"});
  m.rows.push_back({2, "job_0002.gjf", {2}, {2}, 3, 0, 1, 10, "H2O"});
  m.rows.push_back({3, "job_0003.gjf", {1}, {1, 2}, 6, 0, 1, 10, "H2O"});
  m.rows.push_back({4, "job_0004.gjf", {2}, {1, 2}, 6, 0, 1, 10, "H2O"});
  m.rows.push_back({5, "job_0005.gjf", {1, 2}, {1, 2}, 6, -1, 2, 21, "H4O2"});
  return m;
}

const char* const two_waters_text =
    "# quindrelax-mbe 1.0.0 order=2 bsse=vmfc cutoff=3.5 added=0 rows=5 "
    "digest=fnv1a64:c0d8353043bd4ff9\n"
    "job\tfile\tfragments\tbasis\tatoms\tcharge\tmultiplicity\telectrons\tformula\n"
    "1\tjob_0001.gjf\t1\t1\t3\t0\t1\t10\tH2O\n"
    "2\tjob_0002.gjf\t2\t2\t3\t0\t1\t10\tH2O\n"
    "3\tjob_0003.gjf\t1\t1,2\t6\t0\t1\t10\tH2O\n"
    "4\tjob_0004.gjf\t2\t1,2\t6\t0\t1\t10\tH2O\n"
    "5\tjob_0005.gjf\t1,2\t1,2\t6\t-1\t2\t21\tH4O2\n";

TEST(Manifest, WrittenAsDocumentedAndReadBack) {
  const Manifest m = two_waters();
  EXPECT_EQ(format_manifest(m), two_waters_text);
  Manifest back;
  std::string error;
  ASSERT_TRUE(parse_manifest(two_waters_text, "mbe/jobs.tsv", back, error)) << error;
  EXPECT_EQ(format_manifest(back), two_waters_text);
  EXPECT_EQ(back.order, 2);
  EXPECT_EQ(back.bsse, "vmfc");
  EXPECT_EQ(back.cutoff, "3.5");
  ASSERT_EQ(back.rows.size(), 5u);
  EXPECT_EQ(back.rows[4].basis, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(back.rows[4].charge, -1);
  EXPECT_EQ(back.declared_rows, 5);
  EXPECT_EQ(back.declared_digest, "fnv1a64:c0d8353043bd4ff9");
  EXPECT_EQ(back.rows_digest, back.declared_digest);
}

TEST(Manifest, TheCapsColumnOfCappedJobsIsWrittenAndRead) {
  Manifest m;
  m.version = "1.0.0";
  m.order = 2;
  m.bsse = "nocp";
  m.cutoff = "none";
  m.caps = true;
  m.rows.push_back({1, "job_0001.gjf", {1}, {1}, 8, 0, 1, 18, "C2H6", 1});
  m.rows.push_back({2, "job_0002.gjf", {2}, {2}, 8, 0, 1, 18, "C2H6", 1});
  m.rows.push_back({3, "job_0003.gjf", {1, 2}, {1, 2}, 14, 0, 1, 34, "C4H10", 0});
  const std::string text = format_manifest(m);
  EXPECT_NE(text.find("\tformula\tcaps\n1\tjob_0001.gjf\t1\t1\t8\t0\t1\t18\tC2H6\t1\n"),
            std::string::npos)
      << text;
  Manifest back;
  std::string error;
  ASSERT_TRUE(parse_manifest(text, "mbe/jobs.tsv", back, error)) << error;
  EXPECT_TRUE(back.caps);
  ASSERT_EQ(back.rows.size(), 3u);
  EXPECT_EQ(back.rows[0].caps, 1);
  EXPECT_EQ(back.rows[2].caps, 0);
  EXPECT_EQ(format_manifest(back), text);
  // A row without its caps, or with caps that are no count, is refused.
  std::string cut = text;
  cut.replace(cut.find("C4H10\t0"), 8, "C4H10");
  EXPECT_FALSE(parse_manifest(cut, "mbe/jobs.tsv", back, error));
  EXPECT_EQ(error, "mbe/jobs.tsv:5: a row has 10 columns, this one 9");
  std::string negative = text;
  negative.replace(negative.find("C4H10\t0"), 8, "C4H10\t-1");
  EXPECT_FALSE(parse_manifest(negative, "mbe/jobs.tsv", back, error));
  EXPECT_EQ(error, "mbe/jobs.tsv:5: caps '-1' is not a number of caps");
}

TEST(Manifest, TheLevelsAndTheSupersystemAreWrittenAndRead) {
  Manifest m;
  m.version = "1.0.0";
  m.order = 2;
  m.bsse = "cp";
  m.cutoff = "none";
  m.levels = {{{1, 1}, "mp2.gjf"}, {{2, 2}, "b3lyp.gjf"}};
  m.supersystem = "hf.gjf";
  ManifestRow one{1, "job_0001.gjf", {1}, {1}, 3, 0, 1, 10, "H2O"};
  one.level = "mp2.gjf";
  ManifestRow pair{2, "job_0002.gjf", {1, 2}, {1, 2, 3}, 9, 0, 1, 20, "H4O2"};
  pair.level = "b3lyp.gjf";
  ManifestRow whole{3, "job_0003.gjf", {1, 2, 3}, {1, 2, 3}, 9, 0, 1, 30, "H6O3"};
  whole.level = "hf.gjf";
  m.rows = {one, pair, whole};
  const std::string text = format_manifest(m);
  EXPECT_EQ(text.substr(0, text.find(" rows=")),
            "# quindrelax-mbe 1.0.0 order=2 bsse=cp cutoff=none added=0 "
            "levels=1:mp2.gjf,2:b3lyp.gjf supersystem=hf.gjf");
  EXPECT_NE(text.find("\tformula\tlevel\n1\tjob_0001.gjf\t1\t1\t3\t0\t1\t10\tH2O\tmp2.gjf\n"),
            std::string::npos)
      << text;
  Manifest back;
  std::string error;
  ASSERT_TRUE(parse_manifest(text, "mbe/jobs.tsv", back, error)) << error;
  ASSERT_EQ(back.levels.size(), 2u);
  EXPECT_EQ(back.levels[1].orders.first, 2);
  EXPECT_EQ(back.levels[1].name, "b3lyp.gjf");
  EXPECT_EQ(back.supersystem, "hf.gjf");
  ASSERT_EQ(back.rows.size(), 3u);
  EXPECT_EQ(back.rows[1].level, "b3lyp.gjf");
  EXPECT_EQ(format_manifest(back), text);
  // A row of a level the first line does not list, a row without its
  // level, and first lines whose levels are not those of the order, leave
  // a gap, or name the supersystem twice are refused.
  const struct {
    std::string from, to, error;
  } edits[] = {
      {"H4O2\tb3lyp.gjf", "H4O2\tccsd.gjf",
       "mbe/jobs.tsv:4: level 'ccsd.gjf' is none of the first line's levels"},
      {"H4O2\tb3lyp.gjf", "H4O2", "mbe/jobs.tsv:4: a row has 10 columns, this one 9"},
      {"levels=1:mp2.gjf,2:b3lyp.gjf", "levels=1:mp2.gjf", ""},
      {"levels=1:mp2.gjf,2:b3lyp.gjf", "levels=1:mp2.gjf,3:b3lyp.gjf", ""},
      {"levels=1:mp2.gjf,2:b3lyp.gjf", "levels=1:mp2.gjf,2:mp2.gjf", ""},
      {"supersystem=hf.gjf", "supersystem=mp2.gjf", ""},
  };
  for (const auto& e : edits) {
    std::string edited = text;
    edited.replace(edited.find(e.from), e.from.size(), e.to);
    EXPECT_FALSE(parse_manifest(edited, "mbe/jobs.tsv", back, error)) << e.to;
    if (e.error.empty()) {
      EXPECT_EQ(error.substr(0, 31), "mbe/jobs.tsv:1: not a manifest ") << e.to;
    } else {
      EXPECT_EQ(error, e.error);
    }
  }
}

TEST(Manifest, CrLfAndTrailingBlankLinesAreRead) {
  std::string text;
  for (const char c : std::string(two_waters_text)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  text += "\n\n";
  Manifest back;
  std::string error;
  EXPECT_TRUE(parse_manifest(text, "jobs.tsv", back, error)) << error;
  EXPECT_EQ(back.rows.size(), 5u);
  EXPECT_EQ(back.rows_digest, "fnv1a64:c0d8353043bd4ff9");
}

TEST(Manifest, JobNumberWidthGrowsPastFourDigits) {
  EXPECT_EQ(job_number_width(1), 4);
  EXPECT_EQ(job_number_width(9999), 4);
  EXPECT_EQ(job_number_width(10000), 5);
  EXPECT_EQ(job_number_width(123456), 6);
  EXPECT_EQ(job_file_name(7, 4), "job_0007.gjf");
  EXPECT_EQ(job_stem(42, 5), "job_00042");
}

// The job files' names take a fifth digit from the 10,000th job on: a
// manifest of that many rows is read with the width its rows were written
// with, one row either side of it too.
class ManifestOfRows : public testing::TestWithParam<int32_t> {};

TEST_P(ManifestOfRows, IsReadWithTheWidthOfItsJobs) {
  const int32_t jobs = GetParam();
  Manifest m;
  m.version = "1.0.0";
  m.order = 1;
  m.bsse = "nocp";
  m.cutoff = "none";
  const int width = jobs >= 10000 ? 5 : 4;
  for (int32_t n = 1; n <= jobs; ++n) {
    m.rows.push_back({n, job_file_name(n, width), {n}, {n}, 3, 0, 1, 10, "H2O"});
  }
  const std::string text = format_manifest(m);
  Manifest back;
  std::string error;
  ASSERT_TRUE(parse_manifest(text, "mbe/jobs.tsv", back, error)) << error;
  ASSERT_EQ(back.rows.size(), static_cast<std::size_t>(jobs));
  EXPECT_EQ(back.rows.front().file, jobs >= 10000 ? "job_00001.gjf" : "job_0001.gjf");
  EXPECT_EQ(back.rows.back().file, "job_" + std::to_string(jobs) + ".gjf");
  EXPECT_EQ(format_manifest(back), text);
}

INSTANTIATE_TEST_SUITE_P(AroundTenThousand, ManifestOfRows, testing::Values(9998, 9999, 10000));

struct BadManifest {
  const char* name;
  std::string from, to;  // replaced in the good text
  const char* error;
};

// Shown by name in test listings, not as bytes.
void PrintTo(const BadManifest& c, std::ostream* os) {
  *os << c.name;
}

class ManifestRefused : public testing::TestWithParam<BadManifest> {};

TEST_P(ManifestRefused, NamesTheFileAndLine) {
  std::string text = two_waters_text;
  const BadManifest& c = GetParam();
  const std::size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, c.from.size(), c.to);
  Manifest back;
  std::string error;
  EXPECT_FALSE(parse_manifest(text, "mbe/jobs.tsv", back, error));
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestRefused,
    testing::Values(
        BadManifest{"other_file", "# quindrelax-mbe 1.0.0", "# other 1.0.0",
                    "mbe/jobs.tsv:1: not a manifest of quindrelax-mbe (the first line is "
                    "'# quindrelax-mbe VERSION order=N bsse=nocp|cp|vmfc[,...] cutoff=...')"},
        BadManifest{"unknown_bsse", "bsse=vmfc", "bsse=cpp",
                    "mbe/jobs.tsv:1: not a manifest of quindrelax-mbe (the first line is "
                    "'# quindrelax-mbe VERSION order=N bsse=nocp|cp|vmfc[,...] cutoff=...')"},
        BadManifest{"header", "\tformula\n", "\tformulas\n",
                    "mbe/jobs.tsv:2: the header row is not the one quindrelax-mbe writes"},
        BadManifest{"columns", "\t10\tH2O\n2\t", "\t10\n2\t",
                    "mbe/jobs.tsv:3: a row has 9 columns, this one 8"},
        BadManifest{"job_order", "2\tjob_0002", "3\tjob_0002",
                    "mbe/jobs.tsv:4: job number '3' where 2 was due"},
        BadManifest{"file_of_other_job", "2\tjob_0002.gjf", "2\tjob_0003.gjf",
                    "mbe/jobs.tsv:4: file 'job_0003.gjf' where job_0002.gjf was due"},
        BadManifest{"file_with_path", "2\tjob_0002.gjf", "2\t../job_0002.gjf",
                    "mbe/jobs.tsv:4: file '../job_0002.gjf' where job_0002.gjf was due"},
        // A field with a control character is shown with its C escapes.
        BadManifest{"file_with_escape", "2\tjob_0002.gjf", "2\tjob\033[2J.gjf",
                    "mbe/jobs.tsv:4: file \"job\\033[2J.gjf\" where job_0002.gjf was due"},
        BadManifest{"descending", "1,2\t1,2\t6\t-1", "2,1\t1,2\t6\t-1",
                    "mbe/jobs.tsv:7: fragments '2,1' is not a list of ascending fragment "
                    "numbers"},
        BadManifest{"outside_basis", "3\tjob_0003.gjf\t1\t1,2", "3\tjob_0003.gjf\t3\t1,2",
                    "mbe/jobs.tsv:5: fragments 3 are not all in the basis 1,2"},
        // A monomer named twice is no set of monomers; a real monomer between
        // two of the basis is not in it.
        BadManifest{"fragment_twice", "5\tjob_0005.gjf\t1,2", "5\tjob_0005.gjf\t1,1",
                    "mbe/jobs.tsv:7: fragments '1,1' is not a list of ascending fragment "
                    "numbers"},
        BadManifest{"basis_twice", "3\tjob_0003.gjf\t1\t1,2", "3\tjob_0003.gjf\t1\t1,1",
                    "mbe/jobs.tsv:5: basis '1,1' is not a list of ascending fragment numbers"},
        BadManifest{"between_the_basis", "4\tjob_0004.gjf\t2\t1,2", "4\tjob_0004.gjf\t2\t1,3",
                    "mbe/jobs.tsv:6: fragments 2 are not all in the basis 1,3"},
        BadManifest{"no_cutoff", " cutoff=3.5 ", " ",
                    "mbe/jobs.tsv:1: not a manifest of quindrelax-mbe (the first line is "
                    "'# quindrelax-mbe VERSION order=N bsse=nocp|cp|vmfc[,...] cutoff=...')"},
        BadManifest{"multiplicity", "\t-1\t2\t21", "\t-1\t0\t21",
                    "mbe/jobs.tsv:7: multiplicity '0' is not a positive number"},
        BadManifest{"charge", "\t-1\t2\t21", "\t-1.5\t2\t21",
                    "mbe/jobs.tsv:7: charge '-1.5' is not a whole number"}),
    [](const testing::TestParamInfo<BadManifest>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Manifest, UnreadableFileIsNamed) {
  Manifest back;
  std::string error;
  EXPECT_FALSE(read_manifest("/nonexistent/jobs.tsv", back, error));
  EXPECT_EQ(error.rfind("/nonexistent/jobs.tsv: cannot be read: ", 0), 0u) << error;
}

// A folder named with control characters is shown with C escapes, so that a
// message cannot clear the terminal or split its line.
TEST(Manifest, ControlCharactersOfThePathAreEscaped) {
  Manifest back;
  std::string error;
  EXPECT_FALSE(read_manifest("/nonexistent/odd\x1b[2J\ndir/jobs.tsv", back, error));
  EXPECT_EQ(error.rfind("\"/nonexistent/odd\\033[2J\\ndir/jobs.tsv\": cannot be read: ", 0), 0u)
      << error;
  EXPECT_FALSE(parse_manifest("x\n", "odd\tdir/jobs.tsv", back, error));
  EXPECT_EQ(error.rfind("\"odd\\tdir/jobs.tsv\":1: not a manifest", 0), 0u) << error;
}

}  // namespace
