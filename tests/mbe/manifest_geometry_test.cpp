// The sets of a manifest with cutoffs held against the atoms of its
// monomers' job files: one-atom monomers on a line, so that every distance
// is a difference of two coordinates.
#include "mbe/folder/manifest_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

// A job of one helium atom at x (in the route's units).
std::string job_file(double x, const std::string& route = "# hf/sto-3g") {
  return "%chk=j.chk\n" + route + "\n\nt\n\n0 1\nHe " + std::to_string(x) +
         " 0.00000000 0.00000000\n\n";
}

// Rows of the sets given, each a job of real atoms; the basis of every
// monomer where whole is given.
Manifest manifest_of(int32_t order, const std::string& cutoff,
                     const std::vector<std::vector<int32_t>>& sets,
                     const std::vector<int32_t>& whole = {}) {
  Manifest m;
  m.order = order;
  m.bsse = "nocp";
  m.cutoff = cutoff;
  for (const std::vector<int32_t>& s : sets) {
    ManifestRow row;
    row.job = static_cast<int32_t>(m.rows.size()) + 1;
    row.file = "job_000" + std::to_string(row.job) + ".gjf";
    row.fragments = s;
    row.basis = s.size() > 1 && !whole.empty() ? whole : s;
    m.rows.push_back(row);
  }
  return m;
}

struct Case {
  const char* name;
  std::vector<double> x;  // monomer k's atom at x[k - 1], angstrom
  int32_t order;
  std::string cutoff;
  std::vector<std::vector<int32_t>> sets;
  std::string problem;  // after "m/jobs.tsv"; empty: none
};

const std::string AGAIN = "; write the jobs again, or restore jobs.tsv as write made it";

// Monomers at 0, 3 and 7: the pairs 1-2, 2-3 and 1-3 are 3, 4 and 7 apart.
TEST(ManifestGeometry, SetsHeldAgainstTheCutoffs) {
  const std::vector<double> line = {0, 3, 7};
  const Case cases[] = {
      {"dimer_within", line, 2, "3.5", {{1}, {2}, {3}, {1, 2}}, ""},
      {"two_dimers_within", line, 2, "4.5", {{1}, {2}, {3}, {1, 2}, {2, 3}}, ""},
      {"every_dimer", line, 2, "7.5", {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}}, ""},
      {"dimer_removed",
       line,
       2,
       "3.5",
       {{1}, {2}, {3}},
       ":1: the monomers 1,2 lie within cutoff=3.5 by the atoms of their job files, but no job "
       "holds them (rows removed, or the first line edited)" +
           AGAIN},
      {"cutoff_raised",
       line,
       2,
       "4.5",
       {{1}, {2}, {3}, {1, 2}},
       ":1: the monomers 2,3 lie within cutoff=4.5 by the atoms of their job files, but no job "
       "holds them (rows removed, or the first line edited)" +
           AGAIN},
      // Job 5 is on line 7: two lines of header before the rows.
      {"dimer_beyond",
       line,
       2,
       "3.5",
       {{1}, {2}, {3}, {1, 2}, {2, 3}},
       ":7: job 5 holds the monomers 2,3, which are not within cutoff=3.5 by the atoms of their "
       "job files (the first line edited?)" +
           AGAIN},
      // The trimer within 7.5 brings its dimers beyond 3.5 as its subsets.
      {"trimer_and_its_subsets",
       line,
       3,
       "3.5,7.5",
       {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}},
       ""},
      // 1 and 3 are 7 apart: the trimer is beyond 6.5 (told before its
      // dimers beyond 3.5, the sets in the order of their monomers).
      {"trimer_beyond",
       line,
       3,
       "3.5,6.5",
       {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}},
       ":9: job 7 holds the monomers 1,2,3, which are not within cutoff=3.5,6.5 by the atoms "
       "of their job files (the first line edited?)" +
           AGAIN},
      // One distance for every size.
      {"one_cutoff_for_trimers", line, 3, "4.5", {{1}, {2}, {3}, {1, 2}, {2, 3}}, ""},
      // A distance on the cutoff itself, as 8 decimals give it back: kept or not.
      {"on_the_cutoff_kept", {0, 3.5}, 2, "3.5", {{1}, {2}, {1, 2}}, ""},
      {"on_the_cutoff_left", {0, 3.5}, 2, "3.5", {{1}, {2}}, ""},
      {"just_beyond",
       {0, 3.50001},
       2,
       "3.5",
       {{1}, {2}, {1, 2}},
       ":5: job 3 holds the monomers 1,2, which are not within cutoff=3.5 by the atoms of their "
       "job files (the first line edited?)" +
           AGAIN},
      {"too_many_cutoffs",
       line,
       2,
       "3,4",
       {{1}, {2}, {3}},
       ":1: cutoff=3,4 is not a list of at most 1 positive distances (order=2)"},
      {"negative_cutoff",
       line,
       3,
       "-1",
       {{1}, {2}, {3}},
       ":1: cutoff=-1 is not a list of at most 2 positive distances (order=3)"},
      {"cutoff_not_a_number",
       line,
       2,
       "3.5A",
       {{1}, {2}, {3}},
       ":1: cutoff=3.5A is not a list of at most 1 positive distances (order=2)"},
      // Without cutoffs, and at order 1, nothing is checked here.
      {"no_cutoff", line, 2, "none", {{1}, {2}, {3}}, ""},
      {"order_one", line, 1, "3.5", {{1}, {2}, {3}}, ""},
      // A monomer without its job: the sets check names it.
      {"monomer_missing", line, 2, "3.5", {{1}, {3}, {1, 2}}, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-manifest-geometry");
    const Manifest m = manifest_of(c.order, c.cutoff, c.sets);
    for (const ManifestRow& row : m.rows) {
      if (row.basis.size() == 1)
        write_file(folder.file(row.file),
                   job_file(c.x[static_cast<std::size_t>(row.basis[0] - 1)]));
    }
    const std::string problem = manifest_geometry_problem(m, folder.path(), "m/jobs.tsv");
    EXPECT_EQ(problem, c.problem.empty() ? "" : "m/jobs.tsv" + c.problem) << c.name;
  }
}

// Coordinates in bohr (units=bohr in the route): 6 bohr are 3.175 angstrom.
TEST(ManifestGeometry, CoordinatesInBohr) {
  for (const bool with_dimer : {true, false}) {
    TempFolder folder("quindrelax-manifest-geometry");
    const Manifest m =
        with_dimer ? manifest_of(2, "3.5", {{1}, {2}, {1, 2}}) : manifest_of(2, "3.5", {{1}, {2}});
    write_file(folder.file("job_0001.gjf"), job_file(0, "# hf/sto-3g units=bohr"));
    write_file(folder.file("job_0002.gjf"), job_file(6, "# hf/sto-3g units=bohr"));
    EXPECT_EQ(manifest_geometry_problem(m, folder.path(), "jobs.tsv").empty(), with_dimer);
  }
}

// A job of cp in the basis of every monomer stands for its real monomers.
TEST(ManifestGeometry, AJobInTheBasisOfEveryMonomer) {
  const std::pair<std::vector<int32_t>, bool> cases[] = {{{1, 2}, true}, {{2, 3}, false}};
  for (const auto& [dimer, fine] : cases) {
    TempFolder folder("quindrelax-manifest-geometry");
    const Manifest m = manifest_of(2, "3.5", {{1}, {2}, {3}, dimer}, {1, 2, 3});
    const double x[] = {0, 3, 7};
    for (int k = 0; k < 3; ++k) write_file(folder.file(m.rows[k].file), job_file(x[k]));
    EXPECT_EQ(manifest_geometry_problem(m, folder.path(), "jobs.tsv").empty(), fine) << dimer[1];
  }
}

// Where the atoms cannot be read, nothing is said here (the job's own
// reading names the file); with hydrogen caps, neither.
TEST(ManifestGeometry, NothingSaidWithoutReadableAtomsOrWithCaps) {
  const std::string unreadable[] = {"", "# hf\n\nt\n\n0 1\nHe 0 0\n\n", "no route at all\n"};
  for (const std::string& text : unreadable) {
    TempFolder folder("quindrelax-manifest-geometry");
    const Manifest m = manifest_of(2, "3.5", {{1}, {2}});
    write_file(folder.file("job_0001.gjf"), job_file(0));
    if (!text.empty()) write_file(folder.file("job_0002.gjf"), text);
    EXPECT_EQ(manifest_geometry_problem(m, folder.path(), "jobs.tsv"), "") << text;
  }
  TempFolder folder("quindrelax-manifest-geometry");
  Manifest m = manifest_of(2, "3.5", {{1}, {2}});
  m.caps = true;
  write_file(folder.file("job_0001.gjf"), job_file(0));
  write_file(folder.file("job_0002.gjf"), job_file(3));
  EXPECT_EQ(manifest_geometry_problem(m, folder.path(), "jobs.tsv"), "");
}

TEST(ManifestGeometry, APathWithAControlCharacterIsEscaped) {
  TempFolder folder("quindrelax-manifest-geometry");
  const Manifest m = manifest_of(2, "3,4", {{1}, {2}});
  EXPECT_EQ(manifest_geometry_problem(m, folder.path(), "m\r/jobs.tsv"),
            "\"m\\r/jobs.tsv\":1: cutoff=3,4 is not a list of at most 1 positive distances "
            "(order=2)");
}

// The atoms of a job file's first step: the last three words of each atom
// line, in angstrom (bohr converted by CODATA 2018's 0.529177210903), the
// first word its label, appended to what is there.
TEST(ManifestGeometry, TheAtomsOfAJobFile) {
  TempFolder folder("quindrelax-manifest-geometry");
  const std::string path = folder.file("job_0001.gjf");
  write_file(path,
             "%chk=a.chk\r\n# hf/sto-3g\r\n\r\nt\r\n\r\n0 1\r\nO 0.0 0.0 0.1\r\n"
             "H-Bq 0.757 0.586 0.0\r\nH 0 -0.757 0.586 -2.5\r\n\r\n--Link1--\r\n%chk=a.chk\r\n"
             "# mp2 geom=check\r\n\r\nt\r\n\r\n0 1\r\nHe 9 9 9\r\n\r\n");
  std::vector<double> xyz = {7.0};
  std::vector<std::string> labels;
  ASSERT_TRUE(read_job_atoms(path, xyz, &labels));
  EXPECT_EQ(xyz, (std::vector<double>{7.0, 0.0, 0.0, 0.1, 0.757, 0.586, 0.0, -0.757, 0.586, -2.5}));
  EXPECT_EQ(labels, (std::vector<std::string>{"O", "H-Bq", "H"}));

  write_file(path, "# hf units=bohr\n\nt\n\n0 1\nHe 1 -2 0.5\n\n");
  std::vector<double> bohr;
  ASSERT_TRUE(read_job_atoms(path, bohr));
  ASSERT_EQ(bohr.size(), 3U);
  EXPECT_DOUBLE_EQ(bohr[0], 0.529177210903);
  EXPECT_DOUBLE_EQ(bohr[1], -2 * 0.529177210903);
  EXPECT_DOUBLE_EQ(bohr[2], 0.5 * 0.529177210903);

  // Lines that are no atom lines, and files that are no job's.
  const std::string unread[] = {
      "# hf\n\nt\n\n0 1\nHe 0 0\n\n",
      "# hf\n\nt\n\n0 1\nHe 0 0 x\n\n",
      "# hf\n\nt\n\n0 1\nHe 0 0 1,5\n\n",
      "no route, no charge line\n",
      "",
  };
  for (const std::string& text : unread) {
    write_file(path, text);
    std::vector<double> none;
    EXPECT_FALSE(read_job_atoms(path, none)) << text;
  }
  std::vector<double> none;
  EXPECT_FALSE(read_job_atoms(folder.file("missing.gjf"), none));
}

}  // namespace
