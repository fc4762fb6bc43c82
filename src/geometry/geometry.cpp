// The whole-system reading stage: route and title sections skipped by
// counting blank lines, the charge and multiplicity line skipped, then one
// atom per line up to the next blank line.
#include "geometry/geometry.h"

#include <array>
#include <cstdint>

#include "textio/editing.h"
#include "textio/freeform.h"
#include "textio/records.h"

namespace quindrelax {

int32_t TOTLINENUM(Channel& channel) {
  Field probe = make_field(80);
  int32_t count = 0;
  rewind_file(channel);
  for (;;) {
    int status = 0;
    read_record(channel, probe, &status);
    if (status != 0) break;
    // A 4-byte count: a file of more lines counts as the largest, which no
    // atom table can have (error 179 when it is created).
    if (count == INT32_MAX) break;
    ++count;
  }
  rewind_file(channel);
  return count;
}

namespace {

constexpr std::array<Edit, 3> atom_count_line = {lit(" There are"), int_field(6),
                                                 lit(" atoms in the whole system")};

// Consumes records up to and including the second blank one.
void skip_header(Channel& channel, Field& line) {
  int blank_lines = 0;
  while (blank_lines < 2) {
    read_record(channel, line);
    if (is_blank(line)) ++blank_lines;
  }
}

}  // namespace

void read_atoms(Channel& file, Field& line, int32_t& NTMP, AtomTable& atoms) {
  NTMP = TOTLINENUM(file);
  atoms.XYZ = create_real_table("XYZ", 3, NTMP);
  atoms.ATMNAME = create_text_table("ATMNAME", NTMP, ATMNAME_LENGTH);

  skip_header(file, line);
  skip_record(file);  // charge and multiplicity

  int32_t& count = atoms.atom_count;
  count = 0;
  for (;;) {
    read_record(file, line);
    if (is_blank(line)) break;
    ++count;
    char* label = text_at(atoms.ATMNAME, count);
    double* xyz = atom_coordinates(atoms, count);
    free_form_read(text_source(line), {text_item(label, ATMNAME_LENGTH), real_item(xyz[0]),
                                       real_item(xyz[1]), real_item(xyz[2])});
  }
}

void report_atom_count(const AtomTable& atoms) {
  write_formatted(console_output(), atom_count_line, {atoms.atom_count});
}

namespace {

struct ConsoleCount {
  void atoms_read(const Channel&, const AtomTable& atoms) { report_atom_count(atoms); }
};

}  // namespace

void read_whole_system(Field& line, int32_t& NTMP, AtomTable& atoms) {
  ConsoleCount count;
  read_whole_system(line, NTMP, atoms, count);
}

}  // namespace quindrelax
