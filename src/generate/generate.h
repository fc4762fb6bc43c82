// Fragment file generation: one Gaussian input per fragment, copied from the
// template with every marker line replaced by the fragment's atoms.
#pragma once

#include <cstdint>

#include "fragments/fragments.h"
#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "geometry/geometry.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

// The last fragment whose file has a name: the number field of the name has
// four digits, so fragment 10000 and later would be "frag_****.gjf", which
// no file may be called.
inline constexpr int32_t LAST_NAMED_FRAGMENT = 9999;

// The fragment file name of fragment k into the line buffer ("frag_0001.gjf",
// "frag_****.gjf" after LAST_NAMED_FRAGMENT). Public for the tools that
// foresee a run: they judge each fragment file by the name the run opens.
void make_fragment_file_name(Field& line, int32_t k);

// The copy of the template into the file of fragment k, whose name the line
// buffer holds when the copy opens it: the program's Copy of copy_template.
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

// The stage with a watcher: files.begin_files(NFRAG) first, then for every
// fragment k from 1 to NFRAG its file name into the line buffer and the
// template copied through files.fragment_file(k), which returns the Copy
// (copy_template) of fragment k. A template parameter, so the program's
// copy compiles to one loop with no indirect call per line.
template <class Files>
void write_fragment_files(Field& line, int32_t NFRAG, Files& files) {
  files.begin_files(NFRAG);
  for (int32_t k = 1; k <= NFRAG; ++k) {
    make_fragment_file_name(line, k);
    auto copy = files.fragment_file(k);
    copy_template(line, copy);
  }
}

// What the program does before its first fragment file: a run beside this
// one in the same folder would write the same files, so the folder is
// locked, by the name of the first.
void lock_fragment_folder(Field& line, int32_t NFRAG);

// The program's stage: the lock, then frag_0001.gjf to frag_NNNN.gjf for
// fragments 1 to NFRAG.
void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments);

}  // namespace quindrelax
