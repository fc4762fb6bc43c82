// The whole system from a structure file of any format read: a Gaussian
// input through the program's own reading stage, an XYZ file, a PDB file or
// a Gaussian log through its reader (chem/structure.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chem/structure.h"
#include "chem/system.h"

namespace quindrelax {

// The format of the file at path, from its first bytes (and its name where
// they do not tell). A file that cannot be read is a Gaussian input: the
// program's reader says why.
StructureFormat file_format(std::string_view path);

// The whole system from a structure that a reader made: the labels are the
// elements' symbols, a cell becomes translation vectors ("Tv") after the
// atoms, as a Gaussian input writes it; NTMP is what the program would have
// for the Gaussian input `convert` writes of it.
void fill_system(Structure&& structure, std::string_view name, WholeSystem& system);

// Reads a file of another format than a Gaussian input into the whole
// system; false with `refusal` set ("FILE:LINE: read as ...: what was
// expected; the formats read are ...").
bool read_other_format(std::string_view path, StructureFormat format, WholeSystem& system,
                       std::string& refusal);

}  // namespace quindrelax
