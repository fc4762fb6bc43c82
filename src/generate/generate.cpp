// The fragment file stage. The template is read again for every fragment and
// never held in memory; every output line goes out as one record.
#include "generate/generate.h"

#include <array>

#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "textio/editing.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

constexpr std::array<Edit, 3> fragment_file_name = {lit("frag_"), int_field(4, 4), lit(".gjf")};

// The copy of the template into the file of fragment k, whose name the line
// buffer holds when the copy opens it.
struct FragmentFileCopy {
  Field& name;  // the line buffer
  AtomTable& atoms;
  const FragmentTable& fragments;
  int32_t k;
  Channel& out = file_unit(UNIT_FRAGMENT_FILE);

  void open() { open_replace(UNIT_FRAGMENT_FILE, name); }
  void line(const TemplateLine& l) {
    if (l.marker) {
      const int32_t count = FRAGNATM(fragments, k);
      for (int32_t i = 1; i <= count; ++i) write_atom_line(out, atoms, FRAGATM(fragments, i, k));
    } else {
      write_record(out, l.text);
    }
  }
  void close() { close_file(out); }
};

}  // namespace

void make_fragment_file_name(Field& line, int32_t k) {
  format_into_field(line, fragment_file_name, {k});
}

void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments) {
  // A run beside this one in the same folder would write the same files.
  if (NFRAG >= 1) {
    make_fragment_file_name(line, 1);
    lock_current_folder(UNIT_FRAGMENT_FILE, line);
  }
  for (int32_t k = 1; k <= NFRAG; ++k) {
    make_fragment_file_name(line, k);
    FragmentFileCopy copy{line, atoms, fragments, k};
    copy_template(line, copy);
  }
}

}  // namespace quindrelax
