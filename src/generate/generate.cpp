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

}  // namespace

void make_fragment_file_name(Field& line, int32_t k) {
  format_into_field(line, fragment_file_name, {k});
}

void lock_fragment_folder(Field& line, int32_t NFRAG) {
  if (NFRAG >= 1) {
    make_fragment_file_name(line, 1);
    lock_current_folder(UNIT_FRAGMENT_FILE, line);
  }
}

namespace {

// The program's watcher of the stage: the lock, then every file.
struct FragmentFiles {
  Field& line;
  AtomTable& atoms;
  const FragmentTable& fragments;

  void begin_files(int32_t NFRAG) { lock_fragment_folder(line, NFRAG); }
  FragmentFileCopy fragment_file(int32_t k) { return {line, atoms, fragments, k}; }
};

}  // namespace

void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments) {
  FragmentFiles files{line, atoms, fragments};
  write_fragment_files(line, NFRAG, files);
}

}  // namespace quindrelax
