// The user's rules for labels and radii.
#include "chem/atom_rules.h"

#include "geometry/geometry.h"
#include "tool/text.h"

namespace quindrelax {

bool add_element_rule(AtomRules& rules, std::string_view text, std::string* error) {
  // The last '=' splits the text, so a label may itself hold one: "C=1=N" gives the label "C=1"
  // and the symbol "N".
  const std::size_t eq = text.rfind('=');
  const std::string_view label = eq == text.npos ? text : without_blanks(text.substr(0, eq));
  const std::string_view symbol = eq == text.npos ? "" : without_blanks(text.substr(eq + 1));
  if (eq == text.npos || label.empty() || symbol.empty()) {
    *error = "invalid --element " + single_quoted(text) + ": LABEL=SYMBOL, such as CA=C";
    return false;
  }
  // The atom table keeps 10 characters of a label; a longer one never
  // matches.
  if (label.size() > std::size_t{ATMNAME_LENGTH}) {
    *error = "invalid --element " + single_quoted(text) + ": a label has at most " +
             std::to_string(ATMNAME_LENGTH) + " characters, as the atom table keeps it";
    return false;
  }
  LabelReading reading;
  if (equal_ignoring_case(symbol, "Bq")) {
    reading.kind = LabelReading::ghost;
  } else if (equal_ignoring_case(symbol, "X")) {
    reading.kind = LabelReading::dummy;
  } else if (const int Z = element_number(symbol); Z != 0) {
    // element_number gives 0 for text that is no element symbol, which falls through to the error
    // below.
    reading.kind = LabelReading::element;
    reading.Z = Z;
  } else {
    *error = "invalid --element " + single_quoted(text) + ": " + single_quoted(symbol) +
             " is not an element symbol (nor Bq, nor X)";
    return false;
  }
  // Reached only after every check has passed, so a refused text leaves the rules as they were.
  rules.labels.insert_or_assign(std::string(label), reading);
  return true;
}

bool add_radius_rule(AtomRules& rules, std::string_view text, std::string* error) {
  const std::size_t eq = text.find('=');
  const std::string_view symbol = eq == text.npos ? text : without_blanks(text.substr(0, eq));
  const std::string_view value = eq == text.npos ? "" : without_blanks(text.substr(eq + 1));
  const int Z = element_number(symbol);
  // Text that is not a whole number becomes -1, so the r < 0 test below refuses it together with
  // negative radii.
  const double r = whole_real(value).value_or(-1);
  if (eq == text.npos || Z == 0 || r < 0 || r > LARGEST_RADIUS) {
    *error = "invalid --radius " + single_quoted(text) +
             ": SYMBOL=R, an element symbol and a radius of 0 to 5 angstrom, such as Na=0";
    return false;
  }
  rules.radius.insert_or_assign(Z, r);
  return true;
}

// Trailing blanks are cut before the lookup, so a label padded to the table's width, "CA" and
// eight blanks, still finds the rule for "CA".
LabelReading read_label(std::string_view label, const AtomRules& rules) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  if (!rules.labels.empty()) {
    if (const auto it = rules.labels.find(label); it != rules.labels.end()) return it->second;
  }
  // This is the overload without rules, not a recursion; it gets the label already trimmed.
  return read_label(label);
}

double bond_radius(const LabelReading& reading, const AtomRules& rules) {
  if (reading.kind != LabelReading::element) return -1;
  if (const auto it = rules.radius.find(reading.Z); it != rules.radius.end()) {
    // A radius of 0 must become negative, because bondable() turns away only negative radii. Left
    // at 0, the atom would still bond to a neighbour of radius 1.0 at up to 0 + 1.0 + 0.45 = 1.45
    // angstrom under the default tolerance.
    return it->second > 0 ? it->second : -1;
  }
  return covalent_radius(reading.Z);
}

}  // namespace quindrelax
