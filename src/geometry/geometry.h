// Whole-system geometry: counts the lines of the whole-system file and reads
// its atoms into the atom table.
#pragma once

#include <cstdint>

#include "textio/fields.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

namespace quindrelax {

// What the atom table keeps of a label: its first 10 characters, padded
// with blanks.
inline constexpr int32_t ATMNAME_LENGTH = 10;

// The atoms of the whole system, in file order at positions 1 to atom_count.
// Both tables have NTMP entries (the line count of the file), so the atom
// count can never exceed their capacity; only the entries of the atoms read
// take memory.
struct AtomTable {
  TextTable ATMNAME;  // labels of ATMNAME_LENGTH characters
  RealTable XYZ;      // rows 1 to 3: x, y, z
  int32_t atom_count = 0;
};

// x, y and z of atom n, side by side: a column of XYZ keeps its rows
// together, so the checked reference to row 1 reaches all three.
inline double* atom_coordinates(AtomTable& atoms, int32_t n) {
  return &real_at(atoms.XYZ, 1, n);
}
// The same for reading, filling nothing: the column of every atom read is
// stored (and so is every column before it), and a column in the table's
// bounds that no atom reached reads as zeros.
inline const double* atom_coordinates(const AtomTable& atoms, int32_t n) {
  static constexpr double zeros[3] = {0.0, 0.0, 0.0};
  const double* xyz = stored_real_column(atoms.XYZ, n);
  return xyz != nullptr ? xyz : zeros;
}

// Number of records of the file on the channel; the file is rewound before
// and after counting. Stops quietly at the first read that is not a record.
int32_t TOTLINENUM(Channel& channel);

// The reading part of the stage, for the program and its companion tools:
// sets NTMP, creates and fills the atom table from the file open on the
// channel, which stays open, and writes nothing.
void read_atoms(Channel& file, Field& line, int32_t& NTMP, AtomTable& atoms);

// The stage with a watcher: reads the whole-system file open on unit 10
// (sets NTMP, creates and fills the atom table), calls
// watch.atoms_read(file, atoms) while the file is still open, where the
// program reports the atom count, and closes unit 10. A template
// parameter, as the other stages' watchers are.
template <class Watch>
void read_whole_system(Field& line, int32_t& NTMP, AtomTable& atoms, Watch& watch) {
  Channel& file = file_unit(UNIT_SYSTEM_FILE);
  read_atoms(file, line, NTMP, atoms);
  watch.atoms_read(file, atoms);
  close_file(file);
}

// The line " There are N atoms in the whole system" on the console.
void report_atom_count(const AtomTable& atoms);

// The program's stage: the loop above, reporting the atom count.
void read_whole_system(Field& line, int32_t& NTMP, AtomTable& atoms);

}  // namespace quindrelax
