// The whole-system file as the program reads it, and what the tools need of
// each atom: its element, its radius, the problems of its line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"
#include "chem/atom_rules.h"
#include "chem/bonds.h"
#include "chem/cell.h"
#include "chem/charge_line.h"
#include "chem/elements.h"
#include "chem/structure.h"
#include "tool/problems.h"

namespace quindrelax {

struct WholeSystem {
  std::string name;  // the path as given, for messages
  int32_t NTMP = 0;
  AtomTable atoms;
  int64_t first_atom_line = 0;         // line of the file that holds atom 1
  std::vector<LabelReading> elements;  // per atom, from 0
  std::vector<double> radius;          // per atom; -1 for one that bonds to nothing
  std::vector<Vector> cell;            // the translation vectors, in file order
  // The charge and multiplicity line (the line before atom 1) as Gaussian
  // reads it; charge_stated is false when it holds no pair (then the file
  // says nothing of the whole system's charge).
  int64_t charge_line = 0;
  bool charge_stated = false;
  ChargePair stated{};
  // The length of a coordinate unit in angstrom: BOHR_IN_ANGSTROM when the
  // route says Units=Bohr or Units=AU, otherwise 1.
  double length_unit = 1.0;
  // The file's format. Of every other than a Gaussian input: the line of
  // each atom (0 for a translation vector made of a cell), what a PDB file
  // says of each atom's residue, and the notes of the reading.
  StructureFormat format = StructureFormat::gaussian_input;
  std::vector<int64_t> lines;
  std::vector<ResidueAtom> residues;
  std::vector<std::string> notes;
};

// The coordinates of every atom in angstrom, x, y, z side by side (the atom
// table's own when the file is in angstrom, a scaled copy kept in `scaled`
// otherwise).
std::span<const double> angstrom_coordinates(const WholeSystem& system,
                                             std::vector<double>& scaled);

// Opens the file on unit 10 and reads it through the program's own reading
// stage, then closes it. A run error throws RunStop (textio/errors.h) with
// *error_line set to the line of the file that was being read.
void read_system(std::string_view path, WholeSystem& system, int64_t* error_line);

// What the companions read of the file open on unit 10 once the atoms are
// read, before it is closed: the line of atom 1, then the header again (the
// charge line, the units of the route). read_system ends with it; the
// replays that read the file through the run's own loop (run_stages) call
// it from their watcher.
void note_atoms_read(WholeSystem& system, Channel& file);

// Line of the file that holds atom n (from 1).
inline int64_t atom_line(const WholeSystem& s, int32_t n) {
  if (!s.lines.empty()) return s.lines[static_cast<std::size_t>(n - 1)];
  return s.first_atom_line + n - 1;
}

inline bool is_translation(const WholeSystem& s, int32_t n) {
  return s.elements[static_cast<std::size_t>(n - 1)].kind == LabelReading::translation;
}

// Elements and radii of every atom from its label and the user's rules;
// the translation vectors; problems of the labels, of the atom lines (read
// again from the file) and of the coordinates.
void inspect_atoms(WholeSystem& system, const AtomRules& rules, Problems& problems);

// The bonds of the system, to the nearest image in a periodic cell;
// coincident atoms and molecules wrapped across the cell are problems. A
// system too dense to search is a problem of its own and gives no bonds.
std::vector<Bond> system_bonds(const WholeSystem& system, double tolerance, Problems& problems);

}  // namespace quindrelax
