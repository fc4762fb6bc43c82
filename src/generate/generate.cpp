// The fragment file stage. The template is read again for every fragment and
// never held in memory; every output line goes out as one record.
#include "generate/generate.h"

#include <array>

#include "textio/editing.h"
#include "textio/errors.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

namespace {

constexpr std::array<Edit, 3> fragment_file_name = {lit("frag_"), int_field(4, 4), lit(".gjf")};
constexpr std::array<Edit, 2> atom_line = {text_field(), fixed_field(14, 8, 3)};

void write_atom_line(Channel& out, AtomTable& atoms, int32_t n) {
  check_atom_number(atoms, n);
  const char* label = text_at(atoms.ATMNAME, n);
  const double* xyz = atom_coordinates(atoms, n);
  write_formatted(out, atom_line,
                  {std::string_view(label, static_cast<std::size_t>(atoms.ATMNAME.length)),
                   xyz[0], xyz[1], xyz[2]});
}

}  // namespace

void check_atom_number(const AtomTable& atoms, int32_t n) {
  // An atom number that passed the capacity but names no atom line of the
  // file would put an invented atom into a Gaussian input. Both checks come
  // before the entry is reached, so that a number far beyond the atoms read
  // does not make the table fill up to it on the way to the error.
  if (n < 1 || n > atoms.atom_count) [[unlikely]] {
    check_subscript("ATMNAME", 1, n, 1, atoms.ATMNAME.count);
    check_subscript("ATMNAME", 1, n, 1, atoms.atom_count);
  }
}

void make_fragment_file_name(Field& line, int32_t k) {
  format_into_field(line, fragment_file_name, {k});
}

void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments) {
  Channel& template_file = file_unit(UNIT_SYSTEM_FILE);
  Channel& fragment_file = file_unit(UNIT_FRAGMENT_FILE);
  for (int32_t k = 1; k <= NFRAG; ++k) {
    make_fragment_file_name(line, k);
    open_existing(UNIT_SYSTEM_FILE, "template.gjf");
    open_replace(UNIT_FRAGMENT_FILE, line);
    for (;;) {
      int status = 0;
      read_record(template_file, line, &status);
      // A failed read is not the end of the template: leaving the loop there
      // would close a cut fragment file and go on to a normal end.
      if (status > 0) fatal_io_error(status, template_file);
      if (status != 0) break;
      // The marker holds no blank, so it is found in the line without its
      // trailing blanks if anywhere: the search need not cross them.
      const std::string_view text = trimmed(line);
      if (find_first(text, "[GEOMETRY]") > 0) {
        const int32_t count = FRAGNATM(fragments, k);
        for (int32_t i = 1; i <= count; ++i) {
          write_atom_line(fragment_file, atoms, FRAGATM(fragments, i, k));
        }
      } else {
        write_record(fragment_file, text);
      }
    }
    close_file(template_file);
    close_file(fragment_file);
  }
}
