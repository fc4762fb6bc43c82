// Formulas and electron counts of sets of atoms.
#include "plan/formula.h"

#include <vector>

#include "plan/atom_lists.h"

namespace {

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
      case LabelReading::element: ++counts[static_cast<std::size_t>(e->Z)]; break;
      case LabelReading::ghost: ++ghosts; break;
      case LabelReading::dummy: ++dummies; break;
      case LabelReading::translation: ++translations; break;
      case LabelReading::unknown: ++unknown; break;
    }
  }
  std::string formula = hill_formula(counts);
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
    if (e->kind == LabelReading::unknown) return -1;
    electrons += e->Z;
  }
  return electrons;
}
