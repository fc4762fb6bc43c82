// Fuzz target: the whole-system reading stage on a whole file: TOTLINENUM,
// the atom table, the header skipped by counting blank lines, the atom lines
// read through the free-form reader, the atom-count line on the console.
#include "fuzz_support.h"
#include "geometry/geometry.h"
#include "textio/editing.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

using namespace quindrelax;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_setup();
  static MemoryFile file;
  file.fill(data, size);
  Field line = make_field(200);
  int32_t NTMP = -1;
  AtomTable atoms;
  try {
    open_existing(UNIT_SYSTEM_FILE, file.name());
    read_whole_system(line, NTMP, atoms);
    FUZZ_CHECK(NTMP >= 0);
    FUZZ_CHECK(atoms.atom_count >= 0 && atoms.atom_count <= NTMP);
    FUZZ_CHECK(atoms.ATMNAME.count == NTMP && atoms.XYZ.columns == NTMP);
    // Every atom's label and coordinates can be laid out as an atom line.
    for (int32_t n = 1; n <= atoms.atom_count; ++n) {
      std::string out(text_at(atoms.ATMNAME, n), 10);
      for (int row = 1; row <= 3; ++row) append_fixed(out, real_at(atoms.XYZ, row, n), 14, 8);
      FUZZ_CHECK(out.size() == 52);
    }
  } catch (const RunStop& stop) {
    check_fatal_stop(stop);
    FUZZ_CHECK(stop.number == 24 || stop.number == 59 || stop.number == 64 || stop.number == 408);
    const bool on_file =
        stop.report.find(", unit 10, file " + file.name() + "\n") != std::string::npos;
    const bool in_line =
        stop.report.find(", unit -5, file Internal Free-Form Read\n") != std::string::npos;
    FUZZ_CHECK(on_file || in_line || stop.number == 408);
  }
  FUZZ_CHECK(!file_unit(UNIT_SYSTEM_FILE).is_open);
  return 0;
}
