// The atom line of a fragment file: a 10-character label and three
// coordinates in fixed-point fields, 52 characters in all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "geometry/geometry.h"
#include "textio/editing.h"
#include "textio/units.h"

namespace quindrelax {

// Each coordinate: 14 characters wide, 8 digits after the decimal point.
inline constexpr int COORDINATE_WIDTH = 14;
inline constexpr int COORDINATE_DECIMALS = 8;
inline constexpr std::array<Edit, 2> atom_line_layout = {
    text_field(), fixed_field(COORDINATE_WIDTH, COORDINATE_DECIMALS, 3)};

// A coordinate fits its field of the atom line when the edited field holds
// no asterisks, which fill the field of a value too wide for it.
bool coordinate_fits(double v);

// Writes one atom line for a label and its coordinates to the channel, as
// the fragment files hold it: the label cut or padded with blanks to
// ATMNAME_LENGTH characters, as the atom table keeps it.
void write_padded_atom_line(Channel& out, std::string_view label, double x, double y, double z);
inline void write_atom_line(Channel& out, std::string_view label, double x, double y, double z) {
  if (label.size() != std::size_t{ATMNAME_LENGTH}) [[unlikely]] {
    return write_padded_atom_line(out, label, x, y, z);
  }
  write_formatted(out, atom_line_layout, {label, x, y, z});
}

// The checks of an atom number that the atom line of number n passes (error
// 408 on ATMNAME): within the table's capacity, then within the atoms read.
// Public for the tools that foresee a run: they check the atoms of each
// fragment as the fragment file stage would, without writing them.
// reject_atom_number raises the error of a number outside 1..atom_count.
void reject_atom_number(const AtomTable& atoms, int32_t n);
inline void check_atom_number(const AtomTable& atoms, int32_t n) {
  if (n < 1 || n > atoms.atom_count) [[unlikely]]
    reject_atom_number(atoms, n);
}

// Writes the atom line of atom n of the table, after check_atom_number. The
// label is reached before the coordinates, so that these go from the table
// straight into the write.
inline void write_atom_line(Channel& out, AtomTable& atoms, int32_t n) {
  check_atom_number(atoms, n);
  const char* label = text_at(atoms.ATMNAME, n);
  const double* xyz = atom_coordinates(atoms, n);
  write_atom_line(out, std::string_view(label, ATMNAME_LENGTH), xyz[0], xyz[1], xyz[2]);
}

}  // namespace quindrelax
