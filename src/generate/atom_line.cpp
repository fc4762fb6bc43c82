// The atom line of a fragment file and the checks of the atom number it
// names.
#include "generate/atom_line.h"

#include "textio/fields.h"
#include "textio/tables.h"

namespace quindrelax {

void write_padded_atom_line(Channel& out, std::string_view label, double x, double y, double z) {
  char padded[ATMNAME_LENGTH];
  store_text(padded, ATMNAME_LENGTH, label);
  write_formatted(out, atom_line_layout, {std::string_view(padded, ATMNAME_LENGTH), x, y, z});
}

void reject_atom_number(const AtomTable& atoms, int32_t n) {
  // An atom number that passed the capacity but names no atom line of the
  // file would put an invented atom into a Gaussian input. Both checks come
  // before the entry is reached, so that a number far beyond the atoms read
  // does not make the table fill up to it on the way to the error.
  check_subscript("ATMNAME", 1, n, 1, atoms.ATMNAME.count);
  check_subscript("ATMNAME", 1, n, 1, atoms.atom_count);
}

}  // namespace quindrelax
