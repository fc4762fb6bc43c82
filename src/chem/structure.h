// Structures as chemists have them: XYZ files, PDB files and Gaussian logs,
// read beside the Gaussian inputs that the program reads itself, and the
// atoms they hold as the companions use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chem/cell.h"

namespace quindrelax {

enum class StructureFormat { gaussian_input, xyz, pdb, gaussian_log };

// "a Gaussian input", "an XYZ file", "a PDB file", "a Gaussian log".
std::string_view format_name(StructureFormat format);

// The sentence every refusal of a structure ends with.
inline constexpr std::string_view FORMATS_READ =
    "the formats read are Gaussian inputs (.gjf, .com), XYZ files (.xyz, extended XYZ too), "
    "PDB files (.pdb, .ent) and Gaussian logs (.log, .out)";

// What the program reads as its whole-system file, for the messages of a
// Gaussian input that it cannot read.
inline constexpr std::string_view GAUSSIAN_INPUT_LAYOUT =
    "the file is read as a Gaussian input: the route section, a blank line, the title, a blank "
    "line, the charge line, then one line per atom, ended by a blank line";

// What a PDB file says of an atom beside its element and place.
struct ResidueAtom {
  std::string atom_name;     // columns 13-16, without blanks
  std::string residue_name;  // columns 18-20 (17-20 where 17 is no alternate location)
  int32_t residue_number = 0;
  char insertion = ' ';  // column 27
  char chain = ' ';      // column 22
  bool hetatm = false;
  bool has_formal_charge = false;  // columns 79-80 hold a charge
  int formal_charge = 0;
};

struct StructureAtom {
  std::string symbol;  // the element's symbol, as a label of the atom lines
  int Z = 0;
  double xyz[3] = {0, 0, 0};  // angstrom
  int64_t line = 0;           // of the file
};

struct Structure {
  StructureFormat format = StructureFormat::gaussian_input;
  std::vector<StructureAtom> atoms;
  std::vector<ResidueAtom> residues;  // per atom, PDB files only
  std::vector<Vector> cell;           // translation vectors, angstrom
  // The charge and multiplicity that the file states (a log's echo).
  bool charge_stated = false;
  int charge = 0;
  int multiplicity = 1;
  int64_t charge_line = 0;
  // What the reading passed over or chose, one sentence each, led by the
  // place ("FILE:LINE: ").
  std::vector<std::string> notes;
};

// Why a file cannot be read: the line (0 for the whole file) and what was
// expected there.
struct StructureFailure {
  int64_t line = 0;
  std::string expected;
};

// Each reader takes the file's name (for the notes) and its bytes; false
// with `failure` set when the file is not one of its kind, or is malformed.
bool read_xyz(std::string_view name, std::string_view text, Structure& s,
              StructureFailure& failure);
bool read_pdb(std::string_view name, std::string_view text, Structure& s,
              StructureFailure& failure);
bool read_gaussian_log(std::string_view name, std::string_view text, Structure& s,
                       StructureFailure& failure);

// The format of a file from its bytes; the extension of its name decides
// only where the bytes do not (a file of a few lines, a Gaussian input).
StructureFormat detect_format(std::string_view name, std::string_view text);

// Reads a file of a format other than the Gaussian input by its kind;
// false with `failure` set. Binary bytes and an empty file are failures of
// their own.
bool read_structure(std::string_view name, std::string_view text, StructureFormat format,
                    Structure& s, StructureFailure& failure);

// "FILE:LINE: what was expected; the formats read are ...".
std::string failure_text(std::string_view name, StructureFormat format,
                         const StructureFailure& failure);

}  // namespace quindrelax
