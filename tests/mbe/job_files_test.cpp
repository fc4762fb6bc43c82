// The job files: the template read once for its charge lines, each job
// copied with its own atoms, charge line and checkpoint, and a template that
// changes between the reading and a copy refused.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/buffers.h"
#include "mbe/write/job_files.h"
#include "tool/run_stop.h"
#include "support/files.h"
#include "support/temp_folder.h"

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

TEST(JobFiles, ChargeLinesAtomsAndCheckpointOfTheJob) {
  Fixture f;
  TemplatePlan plan;
  ASSERT_EQ(read_template_plan(f.line, plan), "");
  EXPECT_EQ(plan.charge_lines, (std::vector<int64_t>{6, 15}));
  EXPECT_EQ(plan.lines, 16);
  const int32_t basis[] = {1, 2};
  std::string scratch;
  write_job_file(f.line, "job_7.gjf", f.input, plan, JobContent{basis, 0b10, "-1 1", "job_7.chk"},
                 scratch);
  EXPECT_EQ(read_file("job_7.gjf"),
            "%Chk=job_7.chk\r\n#p hf\r\n\r\nt\r\n\r\n-1 1\r\n"
            "Na-Bq         1.00000000    2.00000000    3.00000000\r\n"
            "Cl12         -1.00000000    0.00000000    0.50000000\r\n\r\n"
            "--Link1--\r\n%chk=job_7.chk\r\n#p mp2 geom=check\r\n\r\nt\r\n\r\n-1 1\r\n\r\n");
}

TEST(JobFiles, ATemplateChangedSinceItWasReadIsRefused) {
  const char* const changed[] = {
      // Another charge line where the plan has one.
      "%Chk=w.chk\n#p hf\n\nt\n\n0 2\n[GEOMETRY]\n\n--Link1--\n%chk=w.chk\n#p mp2\n\nt\n\n0 1\n\n",
      // A title of two lines: the charge lines move.
      "%Chk=w.chk\n#p hf\n\nt\nu\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%chk=w.chk\n#p mp2\n\nt\n\n0 "
      "1\n\n",
      // Cut short.
      "%Chk=w.chk\n#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n"};
  for (const char* text : changed) {
    SCOPED_TRACE(text);
    Fixture f;
    TemplatePlan plan;
    ASSERT_EQ(read_template_plan(f.line, plan), "");
    write_file("template.gjf", text);
    const int32_t basis[] = {1};
    std::string scratch;
    EXPECT_THROW(write_job_file(f.line, "job_1.gjf", f.input, plan,
                                JobContent{basis, 0b1, "1 1", "job_1.chk"}, scratch),
                 TemplateChanged);
  }
}

TEST(JobFiles, OldCheckpointOfAnEarlierStepIsTheJobsOwn) {
  struct Case {
    const char* name;
    const char* step_two_link0;  // the Link 0 lines of the second step
    const char* written;         // what the job file has in their place
  };
  const Case cases[] = {
      {"the first step's file, the next step's own", "%oldchk=w.chk\n%chk=v.chk\n",
       "%oldchk=job_7.chk\r\n%chk=job_7.chk\r\n"},
      {"in another case, blanks before the key and around the name", "  %OldChk=  w.chk\n",
       "  %OldChk=job_7.chk\r\n"},
      {"a file from outside is kept", "%oldchk=other.chk\n", "%oldchk=other.chk\r\n"},
      {"a name in another case is another file", "%oldchk=W.chk\n", "%oldchk=W.chk\r\n"},
      {"a name that only begins as the checkpoint's", "%oldchk=w.chk.old\n",
       "%oldchk=w.chk.old\r\n"},
      {"before the %chk= line that names it, a file from outside",
       "%oldchk=v.chk\n%chk=v.chk\n%oldchk=v.chk\n",
       "%oldchk=v.chk\r\n%chk=job_7.chk\r\n%oldchk=job_7.chk\r\n"},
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
    write_job_file(f.line, "job_7.gjf", f.input, plan, JobContent{basis, 0b1, "1 1", "job_7.chk"},
                   scratch);
    const std::string atom = "Na            1.00000000    2.00000000    3.00000000\r\n";
    EXPECT_EQ(read_file("job_7.gjf"),
              "%Chk=job_7.chk\r\n#p hf\r\n\r\nt\r\n\r\n1 1\r\n" + atom + "\r\n--Link1--\r\n" +
                  c.written + "#p mp2 guess=read\r\n\r\nt\r\n\r\n1 1\r\n" + atom + "\r\n");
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
      {"%chk =a", false}};
  for (const Case& c : cases) EXPECT_EQ(is_checkpoint_line(c.text), c.checkpoint) << c.text;
}

TEST(JobFiles, OldCheckpointLines) {
  struct Case {
    const char* text;
    bool old_checkpoint;
  };
  const Case cases[] = {
      {"%oldchk=a.chk", true}, {"%OLDCHK=a", true}, {"  %OldChk=a", true}, {"%oldchk", false},
      {"%chk=a.chk", false},   {"oldchk=a", false}, {"", false},           {"%oldchk =a", false},
      {"% oldchk=a", false}};
  for (const Case& c : cases) EXPECT_EQ(is_old_checkpoint_line(c.text), c.old_checkpoint) << c.text;
}

}  // namespace
