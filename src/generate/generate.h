// Fragment file generation: one Gaussian input per fragment, copied from the
// template with every marker line replaced by the fragment's atoms.
#pragma once

#include <cstdint>

#include "fragments/fragments.h"
#include "geometry/geometry.h"
#include "textio/fields.h"

namespace quindrelax {

// The last fragment whose file has a name: the number field of the name has
// four digits, so fragment 10000 and later would be "frag_****.gjf", which
// no file may be called.
inline constexpr int32_t LAST_NAMED_FRAGMENT = 9999;

// The fragment file name of fragment k into the line buffer ("frag_0001.gjf",
// "frag_****.gjf" after LAST_NAMED_FRAGMENT). Public for the tools that
// foresee a run: they judge each fragment file by the name the run opens.
void make_fragment_file_name(Field& line, int32_t k);

// Writes frag_0001.gjf to frag_NNNN.gjf for fragments 1 to NFRAG.
void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments);

}  // namespace quindrelax
