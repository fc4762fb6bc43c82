// Fragment file generation: one Gaussian input per fragment, copied from
// template.gjf with every "[GEOMETRY]" line replaced by the fragment's atoms.
#pragma once

#include <cstdint>

#include "fragments/fragments.h"
#include "geometry/geometry.h"
#include "textio/fields.h"

// Writes frag_0001.gjf to frag_NNNN.gjf for fragments 1 to NFRAG.
void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments);
