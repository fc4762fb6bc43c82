// quindrelax-mbe write in folders made by the test: the checks made before
// the folder is (the template there, the folder not taken, the template's
// units those of the system, no Counterpoise of Gaussian's own with a
// counterpoise expansion), nothing left behind by a refusal, and the folder
// written with its summary line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mbe/commands.h"
#include "support/files.h"
#include "support/option_words.h"
#include "support/temp_folder.h"

using namespace quindrelax;

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status;
  std::string out, err;
};

CommandRun write(std::vector<std::string> words) {
  words.insert(words.begin(), "write");
  OptionWords line(words);
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = write_command(line.argc(), line.argv());
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

const std::vector<std::string> FROM_FILES = {"--system=system.gjf", "--fragments=lists.txt"};

// Two helium atoms 3 angstrom apart, one monomer each; the template's route
// as given.
void make_inputs(const std::string& route, const std::string& system_route = "#p hf") {
  write_file("system.gjf", system_route + "\n\nt\n\n0 1\nHe 0 0 0\nHe 3 0 0\n\n");
  write_file("lists.txt", "1\n2\n");
  write_file("template.gjf", "%chk=w.chk\n" + route + "\n\nt\n\n0 1\n[GEOMETRY]\n\n");
}

TEST(WriteCommand, TheFolderWrittenAndTold) {
  TempFolder folder("quindrelax-write-command", true);
  make_inputs("#p hf/sto-3g");
  const CommandRun run = write(FROM_FILES);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv\n");
  EXPECT_EQ(run.err, "");
  for (const char* file :
       {"mbe/jobs.tsv", "mbe/job_0001.gjf", "mbe/job_0002.gjf", "mbe/job_0003.gjf"})
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  const CommandRun vmfc =
      write({"--system=system.gjf", "--fragments=lists.txt", "--bsse=vmfc", "--output=runs"});
  EXPECT_EQ(vmfc.status, 0) << vmfc.err;
  // vmfc: the monomers, then the dimer's three (each monomer in its basis,
  // and both).
  EXPECT_EQ(vmfc.out, "runs: 5 jobs for 2 monomers and 1 dimer (vmfc), listed in runs/jobs.tsv\n");
}

// Each refusal before the folder is made leaves nothing behind.
TEST(WriteCommand, RefusedBeforeTheFolderIsMade) {
  struct Case {
    const char* name;
    std::string route, system_route;
    std::vector<std::string> options;
    std::string err;  // after "quindrelax-mbe: "
  };
  const Case cases[] = {
      {"no_template", "", "#p hf", FROM_FILES,
       "template.gjf: not found in this folder: the jobs are copies of it, with \"[GEOMETRY]\" "
       "where the atoms go"},
      {"template_named",
       "#p hf",
       "#p hf",
       {"--system=system.gjf", "--fragments=lists.txt", "--template=t.gjf"},
       "t.gjf: not found: the jobs are copies of it, with \"[GEOMETRY]\" where the atoms go"},
      {"system_in_bohr", "#p hf", "#p hf units=bohr", FROM_FILES,
       "template.gjf:2: the route of this step reads the coordinates in angstrom, but system.gjf "
       "gives them in bohr (Units=Bohr), and the jobs keep its numbers: add Units=Bohr to the "
       "route of the template"},
      {"template_in_bohr", "#p hf units=bohr", "#p hf", FROM_FILES,
       "template.gjf:2: the route of this step reads the coordinates in bohr, but system.gjf "
       "gives them in angstrom, and the jobs keep its numbers: remove Units=Bohr from the route "
       "of the template"},
      {"counterpoise_vmfc",
       "#p hf counterpoise=2",
       "#p hf",
       {"--system=system.gjf", "--fragments=lists.txt", "--bsse=vmfc"},
       "template.gjf:2: the route asks for Counterpoise, but --bsse vmfc makes the counterpoise "
       "jobs itself (each with its ghost atoms), and Gaussian would add its own to each: remove "
       "Counterpoise from the route"},
  };
  for (const Case& c : cases) {
    TempFolder folder("quindrelax-write-command", true);
    make_inputs(c.route, c.system_route);
    if (c.route.empty()) fs::remove("template.gjf");
    const CommandRun run = write(c.options);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err, "quindrelax-mbe: " + c.err + "\n") << c.name;
    EXPECT_FALSE(fs::exists("mbe")) << c.name;
  }
}

// A folder already there is not touched, whatever it holds.
TEST(WriteCommand, AFolderAlreadyThereIsNotTouched) {
  TempFolder folder("quindrelax-write-command", true);
  make_inputs("#p hf");
  fs::create_directory("mbe");
  write_file("mbe/job_0001.log", "hours of computing\n");
  const CommandRun run = write(FROM_FILES);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "quindrelax-mbe: mbe: exists; it may hold the logs of jobs already run, so it is not "
            "touched: remove it, or give another folder with --output\n");
  EXPECT_EQ(read_file("mbe/job_0001.log"), "hours of computing\n");
  EXPECT_FALSE(fs::exists("mbe/jobs.tsv"));
}

// Gaussian's Counterpoise keyword is the word itself, in any case, before
// its options; with nocp (no ghosts of write's own) it is left to Gaussian.
TEST(WriteCommand, TheCounterpoiseKeyword) {
  const std::pair<const char*, bool> routes[] = {
      {"#p hf counterpoise=2", true},           {"#p hf Counterpoise(2)", true},
      {"#p hf/sto-3g COUNTERPOISE", true},      {"#counterpoise=2 hf", true},
      {"#p hf scf=tight,counterpoise=2", true}, {"#p hf nocounterpoise", false},
      {"#p hf counterpoises=2", false},         {"#p hf", false},
  };
  for (const auto& [route, refused] : routes) {
    TempFolder folder("quindrelax-write-command", true);
    make_inputs(route);
    const CommandRun cp = write({"--system=system.gjf", "--fragments=lists.txt", "--bsse=cp,nocp"});
    EXPECT_EQ(cp.status, refused ? 2 : 0) << route << ": " << cp.err;
    EXPECT_EQ(cp.err.find("the route asks for Counterpoise") != std::string::npos, refused)
        << route;
    const CommandRun nocp =
        write({"--system=system.gjf", "--fragments=lists.txt", "--output=plain"});
    EXPECT_EQ(nocp.status, 0) << route << ": " << nocp.err;
  }
}

// With levels, each level's template must be there and its route decide
// the energy collect reads; the summary names the methods.
TEST(WriteCommand, TheTemplatesOfTheLevels) {
  TempFolder folder("quindrelax-write-command", true);
  make_inputs("#p hf/sto-3g");
  write_file("b.gjf", "%chk=w.chk\n#p mp2/cc-pvdz\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  const CommandRun missing = write({"--system=system.gjf", "--fragments=lists.txt",
                                    "--level=1=template.gjf", "--level=2=c.gjf"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "quindrelax-mbe: c.gjf: not found: the jobs are copies of it, with \"[GEOMETRY]\" "
            "where the atoms go\n");
  EXPECT_FALSE(fs::exists("mbe"));

  write_file("c.gjf", "%chk=w.chk\n#p td b3lyp/sto-3g\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  const CommandRun undecided = write({"--system=system.gjf", "--fragments=lists.txt",
                                      "--level=1=template.gjf", "--level=2=c.gjf"});
  EXPECT_EQ(undecided.status, 2);
  EXPECT_EQ(undecided.err,
            "quindrelax-mbe: c.gjf:2: the route '#p td b3lyp/sto-3g' does not decide the energy "
            "to read: it computes excited states: give this level a route of one method (HF, a "
            "functional, MP2, CCSD(T), ...): collect reads each level's energy by its own "
            "route\n");
  EXPECT_FALSE(fs::exists("mbe"));

  const CommandRun two = write({"--system=system.gjf", "--fragments=lists.txt",
                                "--level=1=template.gjf", "--level=2=b.gjf"});
  EXPECT_EQ(two.status, 0) << two.err;
  // E_HF(1) + E_MP2(2) - E_MP2(1): the monomers at HF, the monomers and the
  // dimer at MP2.
  EXPECT_EQ(two.out,
            "mbe: 5 jobs for 2 monomers and 1 dimer (nocp; 2 methods), listed in "
            "mbe/jobs.tsv\n");
}

}  // namespace
