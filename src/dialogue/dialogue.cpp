// The main routine: banner, template check, path loop, and the stages of
// the run in their fixed order.
#include "dialogue/dialogue.h"

#include <string>

#include "fragments/fragments.h"
#include "generate/generate.h"
#include "generate/template_copy.h"
#include "geometry/geometry.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"

namespace quindrelax {

namespace {

void write_banner() {
  write_record(console_output(),
               " quindrelax: Generate Gaussian input file for every fragment in the whole");
  write_free_form_line("Version 1.0, release date: 2020-Dec-23");
  write_free_form_line("Written by the quindrelax developers (contact: see README.md)");
  write_free_form_line("This code is involved in this article: (not yet published)");
  write_free_form_line();
}

}  // namespace

void run_dialogue() {
  Field line = make_field(LINE_BUFFER_LENGTH);  // typed path, file lines, fragment file names
  Field definition = make_field(DEFINITION_BUFFER_LENGTH);  // one typed fragment definition
  bool ALIVE = false;  // the typed path names an existing file that is not a folder
  int32_t NTMP = 0;
  int32_t NFRAG = 0;
  AtomTable atoms;
  FragmentTable fragments;

  write_banner();
  if (!file_exists(TEMPLATE_NAME)) {
    write_free_form_line(std::string("ERROR: Unable to find ") + TEMPLATE_NAME +
                         " in current folder!");
    write_free_form_line("Press ENTER button to exit");
    skip_record(console_input());
    plain_stop();
  }

  write_free_form_line(
      "Input path of .gjf file containing the whole system, e.g. C:\\tebu\\karosi.gjf");
  for (;;) {
    read_record(console_input(), line);
    ALIVE = file_exists(line);
    if (ALIVE) break;
    write_free_form_line("Cannot find the file, input again!");
  }
  open_existing(UNIT_SYSTEM_FILE, line);

  read_whole_system(line, NTMP, atoms);
  define_fragments(line, definition, NTMP, NFRAG, fragments);
  write_fragment_files(line, NFRAG, atoms, fragments);

  write_record(console_output(),
               " Done! Input files of all fragments have been generated with \"frag_\" prefix "
               "in current folder");
  write_free_form_line("Press ENTER button to exit");
  skip_record(console_input());
}

}  // namespace quindrelax
