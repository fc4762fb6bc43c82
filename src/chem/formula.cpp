// Formulas and electron counts of sets of atoms.
#include "chem/formula.h"

#include <algorithm>
#include <vector>

#include "chem/elements.h"

namespace quindrelax {

namespace {

// Sums up a selection of atoms as a formula and as an electron count. Both walk the given atom
// numbers, which start from 1, and look up each label's reading here; numbers outside the system
// are skipped, and a number given twice counts twice. For the formula, elements are tallied by
// atomic number and put in order by a separate function, while atoms that are no element are
// appended behind.
const LabelReading* reading_of(const WholeSystem& s, int32_t a) {
  if (a < 1 || a > s.atoms.atom_count) return nullptr;
  return &s.elements[static_cast<std::size_t>(a - 1)];
}

}  // namespace

std::string formula_of(const WholeSystem& system, std::span<const int32_t> atoms) {
  std::vector<int64_t> counts(LAST_ELEMENT + 1, 0);
  int64_t ghosts = 0, dummies = 0, translations = 0, unknown = 0;
  for (int32_t a : atoms) {
    const LabelReading* e = reading_of(system, a);
    if (e == nullptr) continue;
    switch (e->kind) {
      case LabelReading::element:
        ++counts[static_cast<std::size_t>(e->Z)];
        break;
      case LabelReading::ghost:
        ++ghosts;
        break;
      case LabelReading::dummy:
        ++dummies;
        break;
      case LabelReading::translation:
        ++translations;
        break;
      case LabelReading::unknown:
        ++unknown;
        break;
    }
  }
  std::string formula = hill_formula(counts);
  // Benzene with two ghosts gives "C6H6 Bq2"; the blank is left out when no element came before,
  // so two ghosts alone give "Bq2".
  auto extra = [&](int64_t c, const char* what) {
    if (c == 0) return;
    if (!formula.empty()) formula += ' ';
    formula += what;
    if (c > 1) formula += std::to_string(c);
  };
  extra(ghosts, "Bq");
  extra(dummies, "X");
  extra(translations, "Tv");
  extra(unknown, "?");
  return formula;
}

int64_t electrons_of(const WholeSystem& system, std::span<const int32_t> atoms) {
  int64_t electrons = 0;
  for (int32_t a : atoms) {
    const LabelReading* e = reading_of(system, a);
    if (e == nullptr) continue;
    // One unknown label makes the whole sum meaningless, so -1 is returned instead of a partial
    // count. Ghosts, dummies and translations have Z = 0 and add nothing. No molecular charge
    // enters: water gives 8 + 1 + 1 = 10.
    if (e->kind == LabelReading::unknown) return -1;
    electrons += e->Z;
  }
  return electrons;
}

std::string hill_formula(std::span<const int64_t> counts_by_Z) {
  // The span may be shorter than the table; elements past its end count as 0.
  auto count = [&](int Z) {
    return static_cast<std::size_t>(Z) < counts_by_Z.size()
               ? counts_by_Z[static_cast<std::size_t>(Z)]
               : 0;
  };
  std::vector<int> order;
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    if (count(Z) > 0) order.push_back(Z);
  }
  const bool carbon = count(6) > 0;
  // Without carbon, hydrogen has no special place: one H and one Br give "BrH", while two C, five
  // H and one Br give "C2H5Br".
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (carbon) {
      // C, then H, then the rest alphabetically.
      auto rank = [](int Z) { return Z == 6 ? 0 : Z == 1 ? 1 : 2; };
      if (rank(a) != rank(b)) return rank(a) < rank(b);
    }
    return element_symbol(a) < element_symbol(b);
  });
  std::string text;
  for (int Z : order) {
    text += element_symbol(Z);
    if (count(Z) > 1) text += std::to_string(count(Z));
  }
  return text;
}

}  // namespace quindrelax
