// The template copy as its callers meet it: every line and marker in order,
// lines a caller replaces, an output in another folder, and the atom line
// written for a label and three coordinates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

// Writes down everything the copy hands it, and writes nothing.
struct RecordingCopy {
  std::vector<std::string> seen;
  void open() { seen.push_back("open"); }
  void line(const TemplateLine& l) {
    seen.push_back(std::to_string(l.number) + (l.marker ? " marker " : " line ") +
                   std::to_string(l.length) + " [" + std::string(l.text) + "]");
  }
  void close() { seen.push_back("close"); }
};

TEST(TemplateCopy, HandsEveryLineAndMarkerInOrder) {
  TempFolder folder("quindrelax-copy", true);
  const std::string long_line(230, 'x');
  write_file(folder.file(TEMPLATE_NAME),
             "%chk=a.chk\r\n#p sp  \n\n  title [GEOMETRY] too\n0 1\n[GEOMETRY]\n[geometry]\n" +
                 long_line + "\n\nlast without LF");
  Field line = make_field(200);
  RecordingCopy copy;
  copy_template(line, copy);
  const std::vector<std::string> expected = {
      "open",
      "1 line 10 [%chk=a.chk]",
      "2 line 7 [#p sp]",
      "3 line 0 []",
      "4 marker 22 [  title [GEOMETRY] too]",
      "5 line 3 [0 1]",
      "6 marker 10 [[GEOMETRY]]",
      "7 line 10 [[geometry]]",
      "8 line 230 [" + std::string(200, 'x') + "]",
      "9 line 0 []",
      "10 line 15 [last without LF]",
      "close",
  };
  EXPECT_EQ(copy.seen, expected);
  EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).is_open);
}

TEST(TemplateCopy, AMissingTemplateIsFatalBeforeTheOutputOpens) {
  TempFolder folder("quindrelax-copy", true);
  Field line = make_field(200);
  RecordingCopy copy;
  const RunStop stop = fatal_stop_of([&] { copy_template(line, copy); });
  EXPECT_EQ(stop.number, 29);
  EXPECT_TRUE(copy.seen.empty());
}

// A writer of its own: a job file in another folder, whose charge line it
// replaces and whose marker line becomes a real atom and a ghost atom.
struct JobCopy {
  std::string name;
  Channel& out = file_unit(UNIT_FRAGMENT_FILE);
  void open() { open_replace(UNIT_FRAGMENT_FILE, name); }
  void line(const TemplateLine& l) {
    if (l.marker) {
      write_atom_line(out, "O", 0.0, 0.0, 0.117);
      write_atom_line(out, "H-Bq", 0.0, 0.757, -0.469);
    } else if (l.number == 4) {
      write_record(out, "-1 2");
    } else {
      write_record(out, l.text);
    }
  }
  void close() { close_file(out); }
};

TEST(TemplateCopy, ACallerReplacesLinesAndWritesElsewhere) {
  TempFolder folder("quindrelax-copy", true);
  std::filesystem::create_directory(folder.file("jobs"));
  write_file(folder.file(TEMPLATE_NAME), "#p sp\n\ntitle\n\n0 1\n[GEOMETRY]\n\n");
  Field line = make_field(200);
  JobCopy copy{"jobs/job_0001.gjf"};
  copy_template(line, copy);
  EXPECT_EQ(read_file(folder.file("jobs/job_0001.gjf")),
            "#p sp\r\n\r\ntitle\r\n-1 2\r\n0 1\r\n"
            "O             0.00000000    0.00000000    0.11700000\r\n"
            "H-Bq          0.00000000    0.75700000   -0.46900000\r\n"
            "\r\n");
  EXPECT_FALSE(file_unit(UNIT_FRAGMENT_FILE).is_open);
}

// The atom line of a label as the atom table keeps it: padded with blanks
// or cut to ATMNAME_LENGTH characters.
struct AtomLineCase {
  const char* name;
  const char* label;
  double x, y, z;
  const char* written;
};

const AtomLineCase atom_line_cases[] = {
    {"short_label_padded", "C", 0, 1.5, -0.25,
     "C             0.00000000    1.50000000   -0.25000000"},
    {"ghost_atom", "O-Bq", -1e-9, 12.5, -1234.5,
     "O-Bq         -0.00000000   12.50000000-1234.50000000"},
    {"label_of_ten", "ABCDEFGHIJ", 1, 2, 3, "ABCDEFGHIJ    1.00000000    2.00000000    3.00000000"},
    {"long_label_cut", "ABCDEFGHIJKL", 1, 2, 3,
     "ABCDEFGHIJ    1.00000000    2.00000000    3.00000000"},
    {"no_label_and_too_wide", "", 0, 0, 1e7,
     "              0.00000000    0.00000000**************"},
};

class AtomLine : public ::testing::TestWithParam<AtomLineCase> {};

TEST_P(AtomLine, IsWrittenAsTheFragmentFilesHoldIt) {
  const AtomLineCase& c = GetParam();
  TempFolder folder("quindrelax-atom-line", true);
  open_replace(UNIT_FRAGMENT_FILE, "atoms.gjf");
  write_atom_line(file_unit(UNIT_FRAGMENT_FILE), c.label, c.x, c.y, c.z);
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_EQ(read_file(folder.file("atoms.gjf")), std::string(c.written) + "\r\n");
}

std::string atom_line_name(const ::testing::TestParamInfo<AtomLineCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Labels, AtomLine, ::testing::ValuesIn(atom_line_cases), atom_line_name);

}  // namespace
