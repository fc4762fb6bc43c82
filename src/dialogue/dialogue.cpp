// The main routine: banner, template check, path loop, and the stages of
// the run in their fixed order.
#include "dialogue/dialogue.h"

#include <string>

#include "dialogue/buffers.h"
#include "dialogue/run_stages.h"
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

// The program's watcher of the run: the prompts and the report of the atom
// count on the console, the lock and the fragment files.
struct ConsoleRun {
  Field& line;
  AtomTable& atoms;
  const FragmentTable& fragments;
  ConsolePrompts prompts{};

  void ask_path(int32_t attempt) {
    if (attempt == 1) {
      write_free_form_line(
          "Input path of .gjf file containing the whole system, e.g. C:\\tebu\\karosi.gjf");
    }
  }
  void path_not_found(const Field&) { write_free_form_line("Cannot find the file, input again!"); }
  void open_system(const Field&) {}
  void atoms_read(const Channel&, const AtomTable& read) { report_atom_count(read); }
  void system_read() {}
  void ask(int32_t k) { prompts.ask(k); }
  void counted(int32_t) {}
  void answer(const Definition&) {}
  void begin_files(int32_t NFRAG) { lock_fragment_folder(line, NFRAG); }
  FragmentFileCopy fragment_file(int32_t k) { return {line, atoms, fragments, k}; }
};

}  // namespace

void run_dialogue() {
  Field line = make_field(LINE_BUFFER_LENGTH);  // typed path, file lines, fragment file names
  Field definition = make_field(DEFINITION_BUFFER_LENGTH);  // one typed fragment definition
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

  ConsoleRun console{line, atoms, fragments};
  run_stages(line, definition, NTMP, atoms, NFRAG, fragments, console);

  write_record(console_output(),
               " Done! Input files of all fragments have been generated with \"frag_\" prefix "
               "in current folder");
  write_free_form_line("Press ENTER button to exit");
  skip_record(console_input());
}

}  // namespace quindrelax
