// Elements of atom labels and their covalent radii (Cordero et al., Dalton
// Trans. 2008, 2832; the table is covalent-radii.tsv beside this file).
#pragma once

#include <cstdint>
#include <string_view>

namespace quindrelax {

// What a label stands for, read as Gaussian reads it: an atomic number, or
// an element symbol at the start of the label followed by anything that is
// not a letter ("C1", "H26", "C(Iso=13)", "Pd-M1-0.03").
struct LabelReading {
  // translation: a "Tv" line, one of Gaussian's translation vectors of a
  // periodic cell, which the atom table holds as an atom.
  enum Kind { element, ghost, dummy, translation, unknown } kind = unknown;
  int Z = 0;  // atomic number of an element; 0 otherwise
  // Two capital letters that read as a two-letter symbol while the first
  // alone is an element too ("CA" is calcium, not carbon "C" of atom "A").
  bool ambiguous = false;
  // A label that names no element by the rules above but begins with a
  // letter that is one, read by that letter: the atom names of simulation
  // files ("OW", "HW1", "CB", "OXT").
  bool guessed = false;
};

// Reads a label (trailing blanks ignored). Ghost atoms are "Bq", atomic
// number 0 or an element with the suffix "-Bq" ("H-Bq"); dummy atoms are "X";
// "Tv" is a translation vector. Symbols are matched without regard to case.
LabelReading read_label(std::string_view label);

// Atomic number of an element symbol written in any case ("Na", "NA",
// "na"); 0 when it is none.
int element_number(std::string_view symbol);

// Symbol and covalent radius in angstrom of the element with atomic number
// Z (1 to 118).
std::string_view element_symbol(int Z);
double covalent_radius(int Z);
inline constexpr int LAST_ELEMENT = 118;

}  // namespace quindrelax
