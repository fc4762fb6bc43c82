// The fragment file stage: what a template gives, and how its reading ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "generate/generate.h"
#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/tables.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

namespace fs = std::filesystem;

// One atom, C at (0, 1.5, -0.25), and one fragment holding it.
AtomTable one_atom() {
  AtomTable atoms;
  atoms.XYZ = create_real_table("XYZ", 3, 1);
  atoms.ATMNAME = create_text_table("ATMNAME", 1, 10);
  atoms.atom_count = 1;
  store_text(text_at(atoms.ATMNAME, 1), 10, "C");
  real_at(atoms.XYZ, 2, 1) = 1.5;
  real_at(atoms.XYZ, 3, 1) = -0.25;
  return atoms;
}

FragmentTable one_fragment() {
  FragmentTable table = create_fragment_table(1, 1);
  FRAGNATM_entry(table, 1) = 1;
  append_run(*FRAGATM_column(table, 1).entries, 1, 1);
  return table;
}

constexpr const char* ATOM_LINE = "C             0.00000000    1.50000000   -0.25000000\r\n";

struct TemplateCase {
  const char* name;
  const char* text;     // the template's bytes, or nullptr for a template that cannot be read
  int error;            // the fatal stop's number, -1 for none
  std::string written;  // frag_0001.gjf afterwards
};

const TemplateCase template_cases[] = {
    {"marker_line_replaced", "#p sp\n\n[GEOMETRY] and more\n\n", -1,
     std::string("#p sp\r\n\r\n") + ATOM_LINE + "\r\n"},
    {"copy_ends_at_the_end_of_file_mark", "first\n\x1A\nafter the mark\n", -1, "first\r\n"},
#ifndef _WIN32
    // A read that fails is error 39 on unit 10, not the end of the template.
    {"failed_read_is_error_39", nullptr, 39, ""},
#endif
};

class Template : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(Template, GivesTheFragmentFile) {
  const TemplateCase& c = GetParam();
  TempFolder folder("quindrelax-generate", true);
  if (c.text != nullptr) {
    write_file(folder.file("template.gjf"), c.text);
  } else {
    // Reading this file at its start fails with EIO.
    fs::create_symlink("/proc/self/mem", folder.file("template.gjf"));
  }
  AtomTable atoms = one_atom();
  FragmentTable fragments = one_fragment();
  Field line = make_field(200);
  const RunStop stop = fatal_stop_of([&] { write_fragment_files(line, 1, atoms, fragments); });
  EXPECT_EQ(stop.number, c.error);
  if (c.error == 39) {
    EXPECT_EQ(stop.report, "quindrelax: severe (39): error during read, unit 10, file " +
                               folder.file("template.gjf") + "\n");
  }
  EXPECT_EQ(read_file(folder.file("frag_0001.gjf")), c.written);
  EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).is_open);
  EXPECT_FALSE(file_unit(UNIT_FRAGMENT_FILE).is_open);
}

std::string case_name(const ::testing::TestParamInfo<TemplateCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Template, ::testing::ValuesIn(template_cases), case_name);

}  // namespace
