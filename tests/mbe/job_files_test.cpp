// The job files: the template read once into memory, each job made from it
// with its own atoms, charge line and files, a template changed after the
// reading changing nothing, and the Link 0 lines that name files.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/buffers.h"
#include "mbe/write/job_files.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

const char* const TEMPLATE =
    "%Chk=w.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%chk=w.chk\n#p mp2 geom=check\n\nt\n\n"
    "0 1\n\n";

// Two one-atom monomers read from a whole-system file, as write has them.
struct Fixture {
  TempFolder folder{"quindrelax-mbe-jobs", true};
  MbeInput input;
  Field line = make_field(LINE_BUFFER_LENGTH);

  Fixture() {
    report_run_errors_as_values();
    write_file("template.gjf", TEMPLATE);
    write_file("two.gjf", "#p hf\n\nt\n\n0 1\nNa 1 2 3\nCl12 -1 0 0.5\n\n");
    read_system("two.gjf", input.system, nullptr);
    input.labels = {read_label("Na"), read_label("Cl12")};
    input.monomers.atoms = {1, 2};
    input.monomers.start = {0, 1, 2};
  }
};

// Job files end their lines as Gaussian on the platform reads them.
std::string lines(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += JOB_LINE_END;
    else
      out += c;
  }
  return out;
}

TEST(JobFiles, ChargeLinesAtomsAndCheckpointOfTheJob) {
  Fixture f;
  TemplatePlan plan;
  ASSERT_EQ(read_template_plan(f.line, plan), "");
  EXPECT_EQ(plan.charge_lines, (std::vector<int64_t>{6, 15}));
  EXPECT_EQ(plan.lines.size(), 16U);
  const int32_t basis[] = {1, 2};
  std::string scratch;
  EXPECT_EQ(write_job_file("job_7.gjf", format_monomer_lines(f.input, true), plan,
                           JobContent{basis, 0b10, "-1 1", "job_7"}, scratch),
            0);
  EXPECT_EQ(read_file("job_7.gjf"),
            lines("%Chk=job_7.chk\n#p hf\n\nt\n\n-1 1\n"
                  "Na-Bq         1.00000000    2.00000000    3.00000000\n"
                  "Cl12         -1.00000000    0.00000000    0.50000000\n\n"
                  "--Link1--\n%chk=job_7.chk\n#p mp2 geom=check\n\nt\n\n-1 1\n\n"));
}

// Each monomer's lines are formatted once and copied into every job that
// holds it, real or ghost, in the order of the job's basis.
TEST(JobFiles, EveryJobTakesItsMonomersLines) {
  Fixture f;
  write_file("four.gjf", "#p hf\n\nt\n\n0 1\nNa 1 2 3\nCl12 -1 0 0.5\nO 0 0 1\nH 0 1 1.25\n\n");
  read_system("four.gjf", f.input.system, nullptr);
  f.input.labels = {read_label("Na"), read_label("Cl12"), read_label("O"), read_label("H")};
  // Monomer 1 is the last two atoms, then the first, then the second.
  f.input.monomers.atoms = {3, 4, 1, 2};
  f.input.monomers.start = {0, 2, 3, 4};
  write_file("template.gjf", "#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n");
  TemplatePlan plan;
  ASSERT_EQ(read_template_plan(f.line, plan), "");
  const std::string na = "Na            1.00000000    2.00000000    3.00000000\n";
  const std::string cl = "Cl12         -1.00000000    0.00000000    0.50000000\n";
  const std::string o = "O             0.00000000    0.00000000    1.00000000\n";
  const std::string h = "H             0.00000000    1.00000000    1.25000000\n";
  const std::string na_ghost = "Na-Bq         1.00000000    2.00000000    3.00000000\n";
  const std::string cl_ghost = "Cl-Bq        -1.00000000    0.00000000    0.50000000\n";
  const std::string o_ghost = "O-Bq          0.00000000    0.00000000    1.00000000\n";
  const std::string h_ghost = "H-Bq          0.00000000    1.00000000    1.25000000\n";
  struct Case {
    std::vector<int32_t> basis;
    uint16_t real;
    std::string atoms;
  };
  const Case cases[] = {
      {{1}, 0b1, o + h},
      {{2}, 0b1, na},
      {{3}, 0b1, cl},
      {{1, 3}, 0b01, o + h + cl_ghost},
      {{1, 3}, 0b10, o_ghost + h_ghost + cl},
      {{1, 2, 3}, 0b110, o_ghost + h_ghost + na + cl},
      {{1, 2, 3}, 0b101, o + h + na_ghost + cl},
      {{2, 3}, 0b11, na + cl},
  };
  const MonomerLines atoms = format_monomer_lines(f.input, true);
  for (const Case& c : cases) {
    std::string text;
    format_job_file(text, atoms, plan, JobContent{c.basis, c.real, "0 1", "job_1"});
    EXPECT_EQ(text, lines("#p hf\n\nt\n\n0 1\n" + c.atoms + "\n")) << c.atoms;
  }
  // Without ghosts asked for, the real lines are the same.
  const MonomerLines real_only = format_monomer_lines(f.input, false);
  EXPECT_EQ(real_only.real, atoms.real);
  EXPECT_EQ(real_only.real_end, atoms.real_end);
  EXPECT_TRUE(real_only.ghost.empty());
}

TEST(JobFiles, ATemplateChangedAfterTheReadingChangesNothing) {
  const char* const changed[] = {// Another method and another charge line.
                                 "%Chk=w.chk\n#p mp2/6-31g\n\nt\n\n0 2\n[GEOMETRY]\n\n",
                                 // The marker moved, a title of two lines.
                                 "%Chk=w.chk\n#p hf\n\nt\nu\n\n0 1\n\n[GEOMETRY]\n",
                                 // Gone.
                                 nullptr};
  for (const char* text : changed) {
    SCOPED_TRACE(text ? text : "removed");
    Fixture f;
    TemplatePlan plan;
    ASSERT_EQ(read_template_plan(f.line, plan), "");
    const int32_t basis[] = {1};
    std::string scratch;
    ASSERT_EQ(write_job_file("job_1.gjf", format_monomer_lines(f.input, true), plan,
                             JobContent{basis, 0b1, "1 1", "job_1"}, scratch),
              0);
    if (text)
      write_file("template.gjf", text);
    else
      std::remove("template.gjf");
    ASSERT_EQ(write_job_file("job_2.gjf", format_monomer_lines(f.input, true), plan,
                             JobContent{basis, 0b1, "1 1", "job_1"}, scratch),
              0);
    EXPECT_EQ(read_file("job_2.gjf"), read_file("job_1.gjf"));
    EXPECT_NE(read_file("job_1.gjf").find("#p hf"), std::string::npos);
  }
}

TEST(JobFiles, ALineLongerThanTheLineBufferIsRefused) {
  struct Case {
    std::size_t length;  // of the route line
    bool refused;
  };
  for (const Case c : {Case{200, false}, Case{201, true}, Case{450, true}}) {
    Fixture f;
    std::string route = "#p b3lyp/def2svp empiricaldispersion=gd3bj";
    route.resize(c.length, 'x');
    write_file("template.gjf", "%chk=a.chk\n" + route + "\n\nt\n\n0 1\n[GEOMETRY]\n\n");
    TemplatePlan plan;
    const std::string problem = read_template_plan(f.line, plan);
    EXPECT_EQ(problem,
              c.refused ? "template.gjf:2: the line has " + std::to_string(c.length) +
                              " characters, more than the 200 of a line that are read: every job "
                              "would get only its first 200 (a route cut there may be another "
                              "method). Break it into lines of at most 200 characters (a route "
                              "section may go on over several lines)."
                        : "")
        << c.length;
  }
}

// Each Link 0 line of the second step, what the job file has in its place.
TEST(JobFiles, FilesAJobWritesAreItsOwn) {
  struct Case {
    const char* name;
    const char* step_two_link0;  // the Link 0 lines of the second step
    const char* written;         // what the job file has in their place
  };
  const Case cases[] = {
      {"the first step's file, the next step's own", "%oldchk=w.chk\n%chk=v.chk\n",
       "%oldchk=job_7.chk\n%chk=job_7.chk\n"},
      {"in another case, blanks before the key and around the name", "  %OldChk=  w.chk\n",
       "  %OldChk=job_7.chk\n"},
      {"blanks around the =", "%OldChk = w.chk\n%Chk = v.chk\n",
       "%OldChk =job_7.chk\n%Chk =job_7.chk\n"},
      {"a file from outside is kept", "%oldchk=other.chk\n", "%oldchk=other.chk\n"},
      {"a name in another case is another file", "%oldchk=W.chk\n", "%oldchk=W.chk\n"},
      {"a name that only begins as the checkpoint's", "%oldchk=w.chk.old\n", "%oldchk=w.chk.old\n"},
      {"before the %chk= line that names it, a file from outside",
       "%oldchk=v.chk\n%chk=v.chk\n%oldchk=v.chk\n",
       "%oldchk=v.chk\n%chk=job_7.chk\n%oldchk=job_7.chk\n"},
      {"a checkpoint without an extension: Gaussian's .chk", "%chk=v\n%oldchk=v\n",
       "%chk=job_7.chk\n%oldchk=job_7.chk\n"},
      {"a checkpoint with another extension keeps it",
       "%chk=/home/me/v.ck\n%oldchk=/home/me/v.ck\n", "%chk=job_7.ck\n%oldchk=job_7.ck\n"},
      {"the read-write file, with its extension", "%RWF=/scratch/me/big.rwf\n", "%RWF=job_7.rwf\n"},
      {"the integral and derivative files, any case", "%int=a.int\n%D2E = b.d2e\n%sChk=c\n",
       "%int=job_7.int\n%D2E =job_7.d2e\n%sChk=job_7\n"},
      {"two keys of one extension stay two files", "%SChk=saved.chk\n%chk=w.chk\n",
       "%SChk=job_7_schk.chk\n%chk=job_7.chk\n"},
      {"a directory is kept: Gaussian makes its own files there", "%rwf=/scratch/me/\n",
       "%rwf=/scratch/me/\n"},
      {"several read-write files with their sizes", "%rwf=/s1/a.rwf,60GB,/s2/,-1\n",
       "%rwf=job_7.rwf,60GB,/s2/,-1\n"},
      {"two files of a list: one name each", "%rwf=/s1/a.rwf,60GB,/s2/b.rwf,-1\n",
       "%rwf=job_7_1.rwf,60GB,job_7_2.rwf,-1\n"},
      {"other Link 0 lines are copied", "%mem=1GB\n%nprocshared=4\n%nosave\n",
       "%mem=1GB\n%nprocshared=4\n%nosave\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    write_file("template.gjf",
               std::string("%Chk= w.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n") +
                   c.step_two_link0 + "#p mp2 guess=read\n\nt\n\n0 1\n[GEOMETRY]\n\n");
    TemplatePlan plan;
    ASSERT_EQ(read_template_plan(f.line, plan), "");
    const int32_t basis[] = {1};
    std::string scratch;
    ASSERT_EQ(write_job_file("job_7.gjf", format_monomer_lines(f.input, true), plan,
                             JobContent{basis, 0b1, "1 1", "job_7"}, scratch),
              0);
    const std::string atom = "Na            1.00000000    2.00000000    3.00000000\n";
    EXPECT_EQ(read_file("job_7.gjf"),
              lines("%Chk=job_7.chk\n#p hf\n\nt\n\n1 1\n" + atom + "\n--Link1--\n" + c.written +
                    "#p mp2 guess=read\n\nt\n\n1 1\n" + atom + "\n"));
  }
}

TEST(JobFiles, CheckpointLines) {
  struct Case {
    const char* text;
    bool checkpoint;
  };
  const Case cases[] = {
      {"%chk=a.chk", true},     {"%CHK=a", true},    {"  %Chk=a", true},   {"%chk", false},
      {"%oldchk=a.chk", false}, {"%mem=1GB", false}, {"chk=a.chk", false}, {"", false},
      {"%chk =a", true},        {"%Chk = a", true},  {"\t%chk\t=a", true}, {"%chkx=a", false},
      {"%schk=a", false}};
  for (const Case& c : cases) EXPECT_EQ(is_checkpoint_line(c.text), c.checkpoint) << c.text;
}

TEST(JobFiles, OldCheckpointLines) {
  struct Case {
    const char* text;
    bool old_checkpoint;
  };
  const Case cases[] = {
      {"%oldchk=a.chk", true}, {"%OLDCHK=a", true}, {"  %OldChk=a", true}, {"%oldchk", false},
      {"%chk=a.chk", false},   {"oldchk=a", false}, {"", false},           {"%oldchk =a", true},
      {"% oldchk=a", false}};
  for (const Case& c : cases) EXPECT_EQ(is_old_checkpoint_line(c.text), c.old_checkpoint) << c.text;
}

}  // namespace
