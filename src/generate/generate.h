// Fragment file generation: one Gaussian input per fragment, copied from
// template.gjf with every "[GEOMETRY]" line replaced by the fragment's atoms.
#pragma once

#include <cstdint>

#include "fragments/fragments.h"
#include "geometry/geometry.h"
#include "textio/fields.h"

// The checks of an atom number that the atom line of number n passes (error
// 408 on ATMNAME): within the table's capacity, then within the atoms read.
void check_atom_number(const AtomTable& atoms, int32_t n);

// The fragment file name of fragment k into the line buffer ("frag_0001.gjf",
// "frag_****.gjf" from 10000 on).
void make_fragment_file_name(Field& line, int32_t k);

// Writes frag_0001.gjf to frag_NNNN.gjf for fragments 1 to NFRAG.
void write_fragment_files(Field& line, int32_t NFRAG, AtomTable& atoms,
                          const FragmentTable& fragments);
