// quindrelax-mbe collect on folders made by the test: the expansion summed
// (the folder's first, or --bsse), the kind of energy from the route or
// --energy, the energies from the logs or a file, the failures that leave
// no totals, and --partial's orders left out. Two helium atoms, E1 = -2.8,
// E2 = -2.9 and E12 = -5.75 hartree: E(1) = -5.7, E(2) = -5.75, the
// interaction -0.05 hartree, -131.274982 kJ/mol and -31.375474 kcal/mol
// (0.05 times the CODATA factors 2625.4996394799 and 627.5094740631).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mbe/commands.h"
#include "support/job_folder.h"
#include "support/option_words.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

struct CommandRun {
  int status;
  std::string out, err;
};

CommandRun collect(std::vector<std::string> words) {
  words.insert(words.begin(), "collect");
  OptionWords line(words);
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = collect_command(line.argc(), line.argv());
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

const std::string TABLE_ROWS =
    "order  total_hartree  increment_hartree  interaction_hartree  interaction_kj_per_mol  "
    "interaction_kcal_per_mol\n"
    "    1  -5.7000000000      -5.7000000000         0.0000000000                0.000000     "
    "             0.000000\n"
    "    2  -5.7500000000      -0.0500000000        -0.0500000000             -131.274982     "
    "           -31.375474\n";

// The folder m: the two monomers and their dimer, the logs given.
void make_folder(const std::map<int32_t, double>& energies, const std::string& bsse = "nocp") {
  std::filesystem::create_directory("m");
  write_helium_folder("m", helium_manifest(2, 2, bsse));
  for (const auto& [job, energy] : energies)
    write_file("m/job_000" + std::to_string(job) + ".log", helium_log(energy));
}

const std::map<int32_t, double> ALL = {{1, -2.8}, {2, -2.9}, {3, -5.75}};

TEST(CollectCommand, TheSumsOfTheLogs) {
  TempFolder folder("quindrelax-collect-command", true);
  make_folder(ALL);
  const CommandRun run = collect({"m"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "# quindrelax-mbe collect m: 3 jobs, scf energies of the logs (the route's hf), "
            "bsse=nocp, order=2\n" +
                TABLE_ROWS);
  // --energy given: the route is not asked, nor named.
  const CommandRun given = collect({"--energy=scf", "m"});
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.out,
            "# quindrelax-mbe collect m: 3 jobs, scf energies of the logs, bsse=nocp, order=2\n" +
                TABLE_ROWS);
}

TEST(CollectCommand, TheEnergiesOfAFile) {
  TempFolder folder("quindrelax-collect-command", true);
  make_folder({});
  write_file("e.txt", "# job energy\n3 -5.75\n1 -2.8\n2 -2.9\n");
  const CommandRun run = collect({"--energies=e.txt", "m"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "# quindrelax-mbe collect m: 3 jobs, energies of e.txt, bsse=nocp, order=2\n" +
                         TABLE_ROWS);
  // A job the file leaves out fails; no totals.
  write_file("e.txt", "1 -2.8\n3 -5.75\n");
  const CommandRun short_one = collect({"--energies=e.txt", "m"});
  EXPECT_EQ(short_one.status, 2);
  EXPECT_EQ(short_one.out, "");
  EXPECT_EQ(short_one.err,
            "quindrelax-mbe: 1 job (2): not in e.txt\n"
            "quindrelax-mbe: job 2: not in e.txt\n"
            "quindrelax-mbe: 1 of 3 jobs failed: no totals\n");
}

// A job whose log is missing fails the sums; --partial sums the orders
// whose jobs are all in and tells the ones left out (status 1).
TEST(CollectCommand, FailuresAndPartialOrders) {
  TempFolder folder("quindrelax-collect-command", true);
  make_folder({{1, -2.8}, {2, -2.9}});
  const CommandRun failed = collect({"m"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "quindrelax-mbe: 1 job (3): no log (neither a .log nor a .out)\n"
            "quindrelax-mbe: job 3: no log: neither m/job_0003.log nor m/job_0003.out exists\n"
            "quindrelax-mbe: 1 of 3 jobs failed: no totals\n");
  const CommandRun partial = collect({"--partial", "m"});
  EXPECT_EQ(partial.status, 1) << partial.err;
  EXPECT_EQ(partial.err, "quindrelax-mbe: order 2 left out: 1 job (3) not collected yet\n");
  EXPECT_EQ(partial.out,
            "# quindrelax-mbe collect m: 3 jobs, scf energies of the logs (the route's hf), "
            "bsse=nocp, order=2\n"
            "order  total_hartree  increment_hartree  interaction_hartree  "
            "interaction_kj_per_mol  interaction_kcal_per_mol\n"
            "    1  -5.7000000000      -5.7000000000         0.0000000000                "
            "0.000000                  0.000000\n");
  // A monomer missing leaves no order whole: nothing summed.
  std::filesystem::remove("m/job_0001.log");
  write_file("m/job_0003.log", helium_log(-5.75));
  const CommandRun none = collect({"--partial", "m"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "quindrelax-mbe: order 1 left out: 1 job (1) not collected yet\n"
            "quindrelax-mbe: order 2 left out: it needs the orders below it\n");
}

// The expansion summed must be one the folder holds.
TEST(CollectCommand, TheExpansionSummed) {
  TempFolder folder("quindrelax-collect-command", true);
  make_folder(ALL);
  const CommandRun other = collect({"--bsse=vmfc", "m"});
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err,
            "quindrelax-mbe: m/jobs.tsv: holds the jobs of bsse=nocp, not those of vmfc: say "
            "--bsse with one of them\n");
  const CommandRun same = collect({"--bsse=nocp", "m"});
  EXPECT_EQ(same.status, 0) << same.err;
}

// A route whose energy is not one number of the log (excited states) is
// refused, with what to give instead; a route without a method is
// Gaussian's HF.
TEST(CollectCommand, ARouteThatDecidesNoEnergy) {
  TempFolder folder("quindrelax-collect-command", true);
  make_folder(ALL);
  write_file("m/job_0001.gjf", "%chk=job.chk\n# td b3lyp/sto-3g\n\nt\n\n0 1\nHe 3.0 0 0\n\n");
  const CommandRun run = collect({"m"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(
      run.err.starts_with("quindrelax-mbe: m/job_0001.gjf: the route '# td b3lyp/sto-3g' does "
                          "not decide the energy to read: it computes excited states: "))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(
      ": say --energy KEY (scf, mp2, ccsd(t), ... or a key of the summary archive)\n"))
      << run.err;
  // With --energy the route is not read.
  EXPECT_EQ(collect({"--energy=scf", "m"}).status, 0);
  write_file("m/job_0001.gjf", "%chk=job.chk\n# geom=check guess=read\n\nt\n\n0 1\nHe 3.0 0 0\n\n");
  const CommandRun hf = collect({"m"});
  EXPECT_EQ(hf.status, 0) << hf.err;
  EXPECT_TRUE(
      hf.out.starts_with("# quindrelax-mbe collect m: 3 jobs, scf energies of the logs "
                         "(the route's HF), "))
      << hf.out;
}

// A folder of two levels, made by write itself: the monomers at HF (scf of
// their logs), the monomers and the dimer at MP2 (EUMP2). E(2) = E_HF(1) +
// E_MP2(12) - E_MP2(1) - E_MP2(2): with HF -2.80 and -2.85, MP2 -2.83,
// -2.88 and -5.72, E(1) = -5.65 and E(2) = -5.66, the interaction -0.01
// hartree (-26.254996 kJ/mol, -6.275095 kcal/mol).
TEST(CollectCommand, TheSumsOfTwoLevels) {
#ifdef _WIN32
  GTEST_SKIP() << "write takes --fragments through the console input of POSIX alone";
#endif
  TempFolder folder("quindrelax-collect-command", true);
  write_file("system.gjf", "#p hf\n\nt\n\n0 1\nHe 0 0 0\nHe 3 0 0\n\n");
  write_file("lists.txt", "1\n2\n");
  write_file("hf.gjf", "%chk=w.chk\n#p hf/cc-pvdz\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  write_file("mp2.gjf", "%chk=w.chk\n#p mp2/cc-pvdz\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  {
    std::vector<std::string> words = {"write",
                                      "--system=system.gjf",
                                      "--fragments=lists.txt",
                                      "--level=1=hf.gjf",
                                      "--level=2=mp2.gjf",
                                      "--output=m"};
    OptionWords line(words);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = write_command(line.argc(), line.argv());
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << err;
  }
  Manifest m;
  std::string error;
  ASSERT_TRUE(read_manifest("m/jobs.tsv", m, error)) << error;
  ASSERT_EQ(m.rows.size(), 5U);
  for (const ManifestRow& row : m.rows) {
    const bool mp2 = row.level == "mp2.gjf";
    const double energy = row.fragments.size() == 2 ? -5.72
                          : row.fragments[0] == 1   ? (mp2 ? -2.83 : -2.80)
                                                    : (mp2 ? -2.88 : -2.85);
    char value[64];
    std::snprintf(value, sizeof value, "%.10f", energy);
    std::string log = " SCF Done:  E(RHF) =  -9.0     A.U. after    5 cycles\n";
    log = mp2 ? log + " E2 =    -0.3D-01 EUMP2 =    " + value + "\n"
              : " SCF Done:  E(RHF) =  " + std::string(value) + "     A.U. after    5 cycles\n";
    write_file("m/" + row.file.substr(0, row.file.size() - 4) + ".log",
               log + " Normal termination of Gaussian 16 at Mon Jan  4.\n");
  }
  const CommandRun run = collect({"m"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("# quindrelax-mbe collect m: 5 jobs, ")) << run.out;
  EXPECT_TRUE(run.out.ends_with(
      "\n    1  -5.6500000000      -5.6500000000         0.0000000000                0.000000"
      "                  0.000000\n"
      "    2  -5.6600000000      -0.0100000000        -0.0100000000              -26.254996"
      "                 -6.275095\n"))
      << run.out;
  // One --energy cannot name the energies of two methods.
  EXPECT_EQ(collect({"--energy=scf", "m"}).status, 2);
}

}  // namespace
