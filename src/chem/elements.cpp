// The element table and the reading of labels.
#include "chem/elements.h"

#include <array>
#include <cctype>

namespace quindrelax {

namespace {

// Turns the text of an atom label into a kind and an atomic number, and looks up symbols and radii
// by that number. The table is indexed by atomic number, with row 0 a placeholder, so 0 can mean
// "no element" throughout. A label is tried as digits, then as a translation vector, then as a
// two-letter and last as a one-letter symbol. A symbol that is found still has its tail checked
// for the ghost mark, while a failed one falls back to a guess from its first letter.
struct ElementRow {
  int Z;
  const char* symbol;
  double radius;
};

constexpr ElementRow rows[] = {
#include "chem/radii_table.inc"
};
// Lookups use Z as the index, so the included rows must stand in order of Z without gaps; this
// checks only how many there are.
static_assert(sizeof rows / sizeof rows[0] == LAST_ELEMENT + 1, "rows for Z = 0 to 118");

// The casts here and below matter for bytes above 127: a negative char other than EOF is undefined
// behaviour in the cctype functions.
bool is_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_upper(char c) {
  return std::isupper(static_cast<unsigned char>(c)) != 0;
}
char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

// X, the dummy atom of row 0, is not an element here.
int element_number(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > 2) return 0;
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    std::string_view s = rows[Z].symbol;
    if (s.size() != symbol.size() || s[0] != upper(symbol[0])) continue;
    if (s.size() == 1 || s[1] == lower(symbol[1])) return Z;
  }
  return 0;
}

namespace {

bool is_ghost_word(std::string_view text) {
  return text.size() == 2 && lower(text[0]) == 'b' && lower(text[1]) == 'q';
}

// After a symbol: the suffix "-Bq" marks the atom a ghost.
LabelReading after_symbol(std::string_view rest, int Z, bool ambiguous) {
  // "C-Bq1" is a ghost, but "C-Bqx" stays carbon because a letter follows the "q".
  if (rest.size() >= 3 && rest[0] == '-' && is_ghost_word(rest.substr(1, 2)) &&
      (rest.size() == 3 || !is_letter(rest[3]))) {
    return {LabelReading::ghost, 0, ambiguous, false};
  }
  return {LabelReading::element, Z, ambiguous, false};
}

// A label that begins with a letter but names no element: read by that
// letter when it is one ("OW", "HW1", "OXT"), and reported as a guess.
LabelReading by_first_letter(std::string_view label) {
  if (const int Z = element_number(label.substr(0, 1)); Z != 0) {
    return {LabelReading::element, Z, false, true};
  }
  return {};
}

}  // namespace

LabelReading read_label(std::string_view label) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  if (label.empty()) return {};
  if (std::isdigit(static_cast<unsigned char>(label[0]))) {
    std::size_t n = 0;
    int Z = 0;
    while (n < label.size() && std::isdigit(static_cast<unsigned char>(label[n]))) {
      // Z stops growing once it passes 118, so it never exceeds 1189 and a long run of digits
      // cannot overflow.
      if (Z <= LAST_ELEMENT) Z = Z * 10 + (label[n] - '0');
      ++n;
    }
    if (n < label.size() && is_letter(label[n])) return {};
    if (Z == 0) return {LabelReading::ghost, 0, false, false};
    if (Z > LAST_ELEMENT) return {};
    return after_symbol(label.substr(n), Z, false);
  }
  if (!is_letter(label[0])) return {};
  // Only the bare two letters count: "Tv1" goes on to the symbol rules and ends as unknown.
  if (label.size() == 2 && lower(label[0]) == 't' && lower(label[1]) == 'v') {
    return {LabelReading::translation, 0, false, false};
  }
  const bool two_letters = label.size() >= 2 && is_letter(label[1]);
  if (two_letters && (label.size() == 2 || !is_letter(label[2]))) {
    const std::string_view symbol = label.substr(0, 2);
    if (is_ghost_word(symbol)) return {LabelReading::ghost, 0, false, false};
    if (const int Z = element_number(symbol); Z != 0) {
      // "CA" is flagged because its second letter is a capital and "C" is an element; "Ca" is not.
      const bool ambiguous = is_upper(label[1]) && element_number(label.substr(0, 1)) != 0;
      return after_symbol(label.substr(2), Z, ambiguous);
    }
    return by_first_letter(label);
  }
  // Three or more leading letters are never cut to a two-letter symbol, so "OXT" is guessed as
  // oxygen.
  if (two_letters) return by_first_letter(label);
  if (upper(label[0]) == 'X') return {LabelReading::dummy, 0, false, false};
  if (const int Z = element_number(label.substr(0, 1)); Z != 0) {
    return after_symbol(label.substr(1), Z, false);
  }
  return by_first_letter(label);
}

std::string_view element_symbol(int Z) {
  return Z >= 1 && Z <= LAST_ELEMENT ? rows[Z].symbol : "";
}

// Ghosts and dummies carry Z = 0 and so get 0.0, not the value in row 0.
double covalent_radius(int Z) {
  return Z >= 1 && Z <= LAST_ELEMENT ? rows[Z].radius : 0.0;
}

}  // namespace quindrelax
