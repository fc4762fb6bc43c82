// The atom line of a fragment file and the checks of the atom number it
// names.
#include "generate/atom_line.h"

#include <string>

#include "textio/fields.h"
#include "textio/tables.h"

namespace quindrelax {

void write_padded_atom_line(Channel& out, std::string_view label, double x, double y, double z) {
  char padded[ATMNAME_LENGTH];
  store_text(padded, ATMNAME_LENGTH, label);
  write_formatted(out, atom_line_layout, {std::string_view(padded, ATMNAME_LENGTH), x, y, z});
}

namespace {

constexpr double power_of_ten(int n) {
  double p = 1.0;
  for (int i = 0; i < n; ++i) p *= 10.0;
  return p;
}

// The digits before the point that a field holds (a minus sign takes one of
// them): a value of fewer digits fits however it rounds, without editing.
constexpr int INTEGER_DIGITS = COORDINATE_WIDTH - COORDINATE_DECIMALS - 1;
constexpr double SURE_ABOVE = -(power_of_ten(INTEGER_DIGITS - 1) - 1.0);
constexpr double SURE_BELOW = power_of_ten(INTEGER_DIGITS) - 1.0;

}  // namespace

bool coordinate_fits(double v) {
  if (v > SURE_ABOVE && v < SURE_BELOW) return true;
  return edit_fixed(v, COORDINATE_WIDTH, COORDINATE_DECIMALS).find('*') == std::string::npos;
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
