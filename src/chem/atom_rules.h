// What the user says of labels and elements beside the file: a label read
// as a given element (--element LABEL=SYMBOL) and the radius an element
// bonds with (--radius SYMBOL=R).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "chem/elements.h"

namespace quindrelax {

// Largest radius an element may be given, in angstrom (the table's largest
// is 2.6).
inline constexpr double LARGEST_RADIUS = 5.0;

struct AtomRules {
  // The whole label as the atom table keeps it (its first 10 characters,
  // without blanks), matched exactly: "CA" and "Ca" are two labels.
  std::map<std::string, LabelReading, std::less<>> labels;
  // Radius by atomic number; 0 means the element bonds to nothing.
  std::map<int, double> radius;
};

// Adds "LABEL=SYMBOL" (SYMBOL an element symbol in any case, or Bq for a
// ghost, X for a dummy); false with *error set when it is not of that form.
// A later rule for the same label replaces the earlier one.
bool add_element_rule(AtomRules& rules, std::string_view text, std::string* error);

// Adds "SYMBOL=R", R from 0 to LARGEST_RADIUS angstrom.
bool add_radius_rule(AtomRules& rules, std::string_view text, std::string* error);

// The reading of a label: the user's rule for it, or read_label. A label
// settled by a rule is neither ambiguous nor guessed.
LabelReading read_label(std::string_view label, const AtomRules& rules);

// The radius an atom bonds with: the user's radius for its element or the
// covalent radius; negative for an atom that bonds to nothing (ghosts,
// dummies, translation vectors, labels without an element, radius 0).
double bond_radius(const LabelReading& reading, const AtomRules& rules);

}  // namespace quindrelax
