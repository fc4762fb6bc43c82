// The state of one job judged from the files beside its input: a folder made
// by the test with a job file, a log or none, and a claim or none.
#include "mbe/folder/job_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace quindrelax;

namespace {

const std::string NORMAL = " Normal termination of Gaussian 16 at Wed Apr  4 10:16:45 2018.\n";
const std::string ONE_STEP = "%chk=job_0001.chk\n# hf/sto-3g\n\nwater\n\n0 1\nO 0 0 0\n\n";
const std::string TWO_STEPS =
    ONE_STEP + "--Link1--\n%chk=job_0001.chk\n# hf geom=check\n\nt\n\n0 1\n\n";

// What Gaussian prints of a water of charge 0 and multiplicity 1: its
// echo, 3 atoms, 5 alpha and 5 beta electrons, the SCF energy.
std::string water_step(const std::string& energy = "-74.9643287914") {
  return " Charge =  0 Multiplicity = 1\n"
         " NAtoms=      3 NQM=        3 NQMF=       0 NMMI=      0\n"
         "     5 alpha electrons        5 beta electrons\n"
         " SCF Done:  E(RHF) =  " +
         energy + "     A.U. after    7 cycles\n";
}

ManifestRow water_row() {
  ManifestRow row;
  row.job = 1;
  row.file = "job_0001.gjf";
  row.fragments = {1};
  row.basis = {1};
  row.atoms = 3;
  row.charge = 0;
  row.multiplicity = 1;
  row.electrons = 10;
  row.formula = "H2O";
  return row;
}

struct Case {
  const char* name;
  std::string log;  // job_0001.log's text ("" for none)
  std::string out;  // job_0001.out's text ("" for none)
  std::string input = ONE_STEP;
  std::string kind = "scf";
  JobState state = JobState::done;
  std::string why;     // after "DIR/"
  std::string reason;  // empty: why without the log's name
  double energy = 0;
  ManifestRow row = water_row();
};

Case one(const char* name, std::string log, std::string out, std::string input, std::string kind,
         JobState state, std::string why = "", std::string reason = "", double energy = 0) {
  Case c;
  c.name = name;
  c.log = std::move(log);
  c.out = std::move(out);
  c.input = std::move(input);
  c.kind = std::move(kind);
  c.state = state;
  c.why = std::move(why);
  c.reason = std::move(reason);
  c.energy = energy;
  return c;
}

std::vector<Case> cases() {
  std::vector<Case> c;
  auto add = [&c](Case one) { c.push_back(std::move(one)); };
  add(one("done", water_step() + NORMAL, "", ONE_STEP, "scf", JobState::done, "", "",
          -74.9643287914));
  add(one("done_out", "", water_step() + NORMAL, ONE_STEP, "scf", JobState::done, "", "",
          -74.9643287914));
  add(one("no_log", "", "", ONE_STEP, "scf", JobState::not_started,
          "no log: neither DIR/job_0001.log nor DIR/job_0001.out exists",
          "no log (neither a .log nor a .out)"));
  add(one("both", water_step() + NORMAL, water_step() + NORMAL, ONE_STEP, "scf", JobState::failed,
          "both DIR/job_0001.log and DIR/job_0001.out exist: keep the one of this job",
          "both a .log and a .out: keep the one of this job"));
  add(one("error",
          water_step() + " Convergence failure -- run terminated.\n\n"
                         " Error termination via Lnk1e in /opt/g16/l502.exe at Wed Apr  4.\n",
          "", ONE_STEP, "scf", JobState::failed,
          "DIR/job_0001.log: Error termination in l502: Convergence failure -- run terminated."));
  add(one("running", water_step(), "", ONE_STEP, "scf", JobState::running,
          "DIR/job_0001.log: ends without a termination line (still running, or killed)"));
  add(one("fewer_steps", water_step() + NORMAL, "", TWO_STEPS, "scf", JobState::running,
          "DIR/job_0001.log: ends after job step 1 of 2 (still running, or killed)"));
  add(one("both_steps", water_step() + NORMAL + water_step("-74.97") + NORMAL, "", TWO_STEPS, "scf",
          JobState::done, "", "", -74.97));
  // In a log of two steps, the step is named.
  add(one("running_second_step", water_step() + NORMAL + water_step(), "", TWO_STEPS, "scf",
          JobState::running,
          "DIR/job_0001.log: ends without a termination line (step 2 of 2) (still running, or "
          "killed)"));
  add(one("error_second_step",
          water_step() + NORMAL + water_step() + " Erroneous write.\n" +
              " Error termination via Lnk1e in /opt/g16/l9999.exe at Mon Jan  4.\n",
          "", TWO_STEPS, "scf", JobState::failed,
          "DIR/job_0001.log: Error termination in l9999 (step 2 of 2): Erroneous write."));
  // A compound route makes more steps than the input has: no fault.
  add(one("more_steps", water_step() + NORMAL + water_step("-74.97") + NORMAL, "", ONE_STEP, "scf",
          JobState::done, "", "", -74.97));
  add(one("step_killed",
          water_step() + " Proceeding to internal job step number  2, see above.\n" + water_step() +
              NORMAL,
          "", TWO_STEPS, "scf", JobState::failed,
          "DIR/job_0001.log: job step 1 of 2 has no termination line (killed, and the log written "
          "on?)"));
  add(one(
      "charge", " Charge =  1 Multiplicity = 2\n SCF Done:  E(UHF) =  -74.5  A.U.\n" + NORMAL, "",
      ONE_STEP, "scf", JobState::failed,
      "DIR/job_0001.log: echoes charge 1 multiplicity 2, jobs.tsv has charge 0 multiplicity 1 (a "
      "log of another job?)"));
  add(one("electrons",
          "     6 alpha electrons        5 beta electrons\n SCF Done:  E(UHF) =  -74.5  A.U.\n" +
              NORMAL,
          "", ONE_STEP, "scf", JobState::failed,
          "DIR/job_0001.log: has 6 alpha and 5 beta electrons, jobs.tsv has 10 electrons of "
          "multiplicity 1 (a log of another job?)"));
  // The cores of pseudopotentials leave fewer electrons, an even number less.
  add(one("pseudopotentials",
          " Pseudopotential Parameters\n     4 alpha electrons        4 beta electrons\n"
          " SCF Done:  E(RHF) =  -17.1  A.U.\n" +
              NORMAL,
          "", ONE_STEP, "scf", JobState::done, "", "", -17.1));
  add(one("atoms", " NAtoms=      4 NQM=        4\n SCF Done:  E(RHF) =  -74.5  A.U.\n" + NORMAL,
          "", ONE_STEP, "scf", JobState::failed,
          "DIR/job_0001.log: has 4 atoms, jobs.tsv has 3 (a log of another job?)"));
  {
    // A job of 3 real atoms and 3 ghosts counts 3 to 6 centres.
    Case ghosts =
        one("ghosts_fewer", " NAtoms=      2\n SCF Done:  E(RHF) =  -74.5  A.U.\n" + NORMAL, "",
            ONE_STEP, "scf", JobState::failed,
            "DIR/job_0001.log: has 2 atoms, jobs.tsv has 6, 3 real (a log of another job?)");
    ghosts.row.atoms = 6;
    ghosts.row.basis = {1, 2};
    add(ghosts);
    Case within =
        one("ghosts_within", " NAtoms=      6\n SCF Done:  E(RHF) =  -74.5  A.U.\n" + NORMAL, "",
            ONE_STEP, "scf", JobState::done, "", "", -74.5);
    within.row.atoms = 6;
    within.row.basis = {1, 2};
    add(within);
  }
  add(one("no_mp2", water_step() + NORMAL, "", ONE_STEP, "mp2", JobState::failed,
          "DIR/job_0001.log: no mp2 energy in the last job step"));
  add(one("no_archive_entry", water_step() + NORMAL, "", ONE_STEP, "CCSD", JobState::failed,
          "DIR/job_0001.log: no CCSD= entry in the summary archive of the last job step"));
  add(one("infinite", water_step("-0.17976931D+310") + NORMAL, "", ONE_STEP, "scf",
          JobState::failed,
          "DIR/job_0001.log: the scf energy of the last job step is beyond the range of a double, "
          "not an energy"));
  // No energy asked: the steps and the echoes alone.
  add(one("no_kind", " Normal termination of Gaussian 16.\n", "", ONE_STEP, "", JobState::done));
  return c;
}

TEST(JobState, EachLogJudged) {
  for (const Case& c : cases()) {
    TempFolder folder("quindrelax-job-state");
    const std::string dir = folder.path();
    write_file(folder.file("job_0001.gjf"), c.input);
    if (!c.log.empty()) write_file(folder.file("job_0001.log"), c.log);
    if (!c.out.empty()) write_file(folder.file("job_0001.out"), c.out);
    const JobOutcome got = read_job_outcome(dir, c.row, c.kind);
    std::string why = c.why;
    for (std::size_t at; (at = why.find("DIR/")) != std::string::npos;) why.replace(at, 3, dir);
    EXPECT_EQ(got.state, c.state) << c.name << ": " << got.why;
    EXPECT_EQ(got.why, why) << c.name;
    std::string reason = c.reason;
    if (reason.empty() && !c.why.empty()) {
      reason = c.why.substr(c.why.find(": ") + 2);
    }
    EXPECT_EQ(got.reason, reason) << c.name;
    EXPECT_EQ(got.source,
              dir + (c.log.empty() && !c.out.empty() ? "/job_0001.out" : "/job_0001.log"))
        << c.name;
    if (c.state == JobState::done) {
      EXPECT_EQ(got.energy, c.energy) << c.name;
    }
  }
}

// A log of more steps than any job makes is not read on: no job's.
TEST(JobState, ALogOfTooManySteps) {
  TempFolder folder("quindrelax-job-state");
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  std::string log;
  for (int i = 0; i < 100001; ++i) log += " Normal termination of Gaussian 16.\n";
  write_file(folder.file("job_0001.log"), log);
  const JobOutcome got = read_job_outcome(folder.path(), water_row(), "");
  EXPECT_EQ(got.state, JobState::failed);
  EXPECT_EQ(got.reason, "has more than 100000 job steps, not a log of a job");
}

TEST(JobState, ALogThatIsAFolder) {
  TempFolder folder("quindrelax-job-state");
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  std::filesystem::create_directory(folder.file("job_0001.log"));
  const JobOutcome got = read_job_outcome(folder.path(), water_row(), "scf");
  EXPECT_EQ(got.state, JobState::failed);
  EXPECT_EQ(got.why, folder.path() + "/job_0001.log: is a folder, not a log");
  EXPECT_EQ(got.reason, "is a folder, not a log");
}

#ifndef _WIN32
// A FIFO would block the reading: judged without opening it.
TEST(JobState, ALogThatIsAFifo) {
  TempFolder folder("quindrelax-job-state");
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  ASSERT_EQ(mkfifo(folder.file("job_0001.log").c_str(), 0600), 0);
  const JobOutcome got = read_job_outcome(folder.path(), water_row(), "scf");
  EXPECT_EQ(got.state, JobState::failed);
  EXPECT_EQ(got.reason, "not a regular file (a FIFO, a device, or a link to one), not a log");
}
#endif

// A job whose claim a task holds runs there, whatever its log held before;
// a job done stays done.
TEST(JobState, AClaimHeldMakesAJobNotDoneRunning) {
  const std::pair<std::string, JobState> logs[] = {
      {"", JobState::running},
      {water_step() + " Error termination via Lnk1e in l502.exe.\n", JobState::running},
      {water_step() + NORMAL, JobState::done},
  };
  for (const auto& [log, state] : logs) {
    TempFolder folder("quindrelax-job-state");
    write_file(folder.file("job_0001.gjf"), ONE_STEP);
    if (!log.empty()) write_file(folder.file("job_0001.log"), log);
    std::filesystem::create_directories(folder.file("job_0001.claim/holder.1"));
    write_file(folder.file("job_0001.claim/holder.1/note"),
               "slurm_job=5\narray_task=5_1\nhost=n1\nlock=none\nuntil=0\n");
    const JobOutcome got = read_job_outcome(folder.path(), water_row(), "scf");
    EXPECT_EQ(got.state, state) << log;
    if (state == JobState::running) {
      EXPECT_EQ(got.why, folder.path() +
                             "/job_0001.claim: claimed by Slurm job 5 (task 5_1) on n1 "
                             "(running there)");
      EXPECT_EQ(got.reason, "claimed by a task (running there)");
    }
  }
}

// The same judgements with the names of the folder from one listing: the
// outputs and the claim found there, not looked for.
TEST(JobState, EachLogJudgedWithTheFolderListed) {
  for (const Case& c : cases()) {
    TempFolder folder("quindrelax-job-state");
    const std::string dir = folder.path();
    write_file(folder.file("job_0001.gjf"), c.input);
    if (!c.log.empty()) write_file(folder.file("job_0001.log"), c.log);
    if (!c.out.empty()) write_file(folder.file("job_0001.out"), c.out);
    const FolderNames names = list_folder(dir);
    ASSERT_TRUE(names.listed);
    const JobOutcome listed = read_job_outcome(dir, names, c.row, c.kind);
    const JobOutcome looked = read_job_outcome(dir, c.row, c.kind);
    EXPECT_EQ(listed.state, c.state) << c.name << ": " << listed.why;
    EXPECT_EQ(listed.why, looked.why) << c.name;
    EXPECT_EQ(listed.reason, looked.reason) << c.name;
    EXPECT_EQ(listed.source, looked.source) << c.name;
    if (c.state == JobState::done) {
      EXPECT_EQ(listed.energy, c.energy) << c.name;
    }
  }
}

// A log removed since the listing (its job started again) is looked for
// again: not started, or its new .out read; a claim made since is no claim
// of the listing, one there before is read.
TEST(JobState, ALogGoneSinceTheListingIsLookedForAgain) {
  TempFolder folder("quindrelax-job-state");
  const std::string dir = folder.path();
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  write_file(folder.file("job_0001.log"), water_step() + NORMAL);
  const FolderNames names = list_folder(dir);
  std::filesystem::remove(folder.file("job_0001.log"));
  JobOutcome got = read_job_outcome(dir, names, water_row(), "scf");
  EXPECT_EQ(got.state, JobState::not_started) << got.why;
  write_file(folder.file("job_0001.out"), water_step() + NORMAL);
  got = read_job_outcome(dir, names, water_row(), "scf");
  EXPECT_EQ(got.state, JobState::done) << got.why;
  EXPECT_EQ(got.source, dir + "/job_0001.out");
}

// A formatted checkpoint beside the log, as formchk lays it out: a water of
// charge 0 and multiplicity 1, its SCF energy to 16 digits.
std::string entry(const std::string& name, char type, const std::string& rest) {
  std::string line = name;
  line.resize(43, ' ');
  return line + type + rest + "\n";
}

std::string water_checkpoint(const std::string& energy = "-7.496432879135465E+01",
                             const std::string& charge = "0", const std::string& atoms = "3") {
  return "water\nSP        RHF                                                         STO-3G\n" +
         entry("Number of atoms", 'I', "                " + atoms) +
         entry("Charge", 'I', "                " + charge) +
         entry("Multiplicity", 'I', "                1") +
         (energy.empty() ? "" : entry("SCF Energy", 'R', "     " + energy));
}

// With a checkpoint present, the energy of a job done is the checkpoint's
// when it rounds to the log's printed value at its last digit (the log's
// -74.9643287914 to 1e-10); one of another charge, atom count or energy is
// another job's, and fails; one without the entry leaves the log's value.
TEST(JobState, TheEnergyOfAFormattedCheckpoint) {
  struct CheckpointCase {
    const char* name;
    std::string checkpoint;
    bool present;
    JobState state;
    double energy;
    bool from_checkpoint;
    std::string reason;
  };
  const std::string another = " (a checkpoint of another job?)";
  const CheckpointCase cases[] = {
      {"agrees", water_checkpoint(), true, JobState::done, -74.96432879135465, true, ""},
      {"not_asked", water_checkpoint(), false, JobState::done, -74.9643287914, false, ""},
      {"no_entry", water_checkpoint(""), true, JobState::done, -74.9643287914, false, ""},
      {"another_energy", water_checkpoint("-7.496432879235465E+01"), true, JobState::failed, 0,
       false, "a formatted checkpoint whose energy is not the log's" + another},
      {"another_charge", water_checkpoint("-7.496432879135465E+01", "1"), true, JobState::failed, 0,
       false, "has charge 1 multiplicity 1, jobs.tsv has charge 0 multiplicity 1" + another},
      {"another_atom_count", water_checkpoint("-7.496432879135465E+01", "0", "4"), true,
       JobState::failed, 0, false, "has 4 atoms, the log 3" + another},
  };
  for (const CheckpointCase& c : cases) {
    TempFolder folder("quindrelax-job-state");
    write_file(folder.file("job_0001.gjf"), ONE_STEP);
    write_file(folder.file("job_0001.log"), water_step() + NORMAL);
    write_file(folder.file("job_0001.fchk"), c.checkpoint);
    CheckpointAsk ask;
    ask.present = c.present;
    const JobOutcome got = read_job_outcome(folder.path(), water_row(), "scf", ask);
    EXPECT_EQ(got.state, c.state) << c.name << ": " << got.why;
    if (c.state == JobState::done) {
      EXPECT_EQ(got.energy, c.energy) << c.name;
      EXPECT_EQ(got.checkpoint, c.from_checkpoint ? folder.path() + "/job_0001.fchk" : "")
          << c.name;
    } else {
      EXPECT_EQ(got.reason, c.reason) << c.name;
      EXPECT_TRUE(got.why.starts_with(folder.path() + "/job_0001.fchk")) << got.why;
    }
  }
  // One that cannot be read fails, its fault named.
  TempFolder folder("quindrelax-job-state");
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  write_file(folder.file("job_0001.log"), water_step() + NORMAL);
  write_file(folder.file("job_0001.fchk"), "water\n");
  const JobOutcome got = read_job_outcome(folder.path(), water_row(), "scf", {true, false});
  EXPECT_EQ(got.state, JobState::failed);
  EXPECT_TRUE(got.reason.starts_with("a formatted checkpoint that cannot be read: ")) << got.reason;
}

#ifdef _WIN32
// Windows takes a name in any case: a log named in capitals is the job's,
// from the listing as when it is looked for.
TEST(JobState, ALogNamedInCapitalsOnWindows) {
  TempFolder folder("quindrelax-job-state");
  write_file(folder.file("job_0001.gjf"), ONE_STEP);
  write_file(folder.file("JOB_0001.LOG"), water_step() + NORMAL);
  const JobOutcome listed =
      read_job_outcome(folder.path(), list_folder(folder.path()), water_row(), "scf");
  const JobOutcome looked = read_job_outcome(folder.path(), water_row(), "scf");
  EXPECT_EQ(listed.state, JobState::done) << listed.why;
  EXPECT_EQ(looked.state, JobState::done) << looked.why;
}
#endif

TEST(JobState, PathIn) {
  EXPECT_EQ(path_in("", "a.log"), "a.log");
  EXPECT_EQ(path_in("m", "a.log"), "m/a.log");
  EXPECT_EQ(path_in("m/", "a.log"), "m/a.log");
  EXPECT_EQ(path_in("/", "a.log"), "/a.log");
}

}  // namespace
