// Elements, formulas and ghost labels of the monomers.
#include "mbe/composition.h"

#include <algorithm>

#include "plan/atom_lists.h"

bool monomer_facts(std::span<const LabelReading> labels, const Monomers& monomers,
                   std::vector<MonomerFacts>& facts, int32_t& bad_atom) {
  facts.assign(static_cast<std::size_t>(monomer_count(monomers)), {});
  std::array<int64_t, LAST_ELEMENT + 1> counts{};
  for (int32_t k = 1; k <= monomer_count(monomers); ++k) {
    MonomerFacts& f = facts[static_cast<std::size_t>(k - 1)];
    const std::span<const int32_t> atoms = monomer_atoms(monomers, k);
    for (int32_t n : atoms) {
      const LabelReading& r = labels[static_cast<std::size_t>(n - 1)];
      if (r.kind == LabelReading::unknown) {
        bad_atom = n;
        return false;
      }
      if (r.kind == LabelReading::element) ++counts[static_cast<std::size_t>(r.Z)];
    }
    for (int32_t n : atoms) {
      const LabelReading& r = labels[static_cast<std::size_t>(n - 1)];
      if (r.kind != LabelReading::element) continue;
      int64_t& c = counts[static_cast<std::size_t>(r.Z)];
      if (c == 0) continue;  // taken already
      f.elements.emplace_back(r.Z, c);
      f.protons += static_cast<int64_t>(r.Z) * c;
      c = 0;
    }
    std::sort(f.elements.begin(), f.elements.end());
    std::array<int64_t, LAST_ELEMENT + 1> mine{};
    for (const auto& [Z, c] : f.elements) mine[static_cast<std::size_t>(Z)] = c;
    f.formula = hill_formula(mine);
  }
  return true;
}

std::string FormulaCounter::formula_of(std::span<const MonomerFacts* const> parts) {
  if (parts.size() == 1) return parts[0]->formula;
  for (const MonomerFacts* f : parts) {
    for (const auto& [Z, c] : f->elements) counts[static_cast<std::size_t>(Z)] += c;
  }
  std::string formula = hill_formula(counts);
  for (const MonomerFacts* f : parts) {
    for (const auto& [Z, c] : f->elements) counts[static_cast<std::size_t>(Z)] = 0;
  }
  return formula;
}

std::string ghost_label(std::string_view label, const LabelReading& reading) {
  if (reading.kind != LabelReading::element) return std::string(label);
  return std::string(element_symbol(reading.Z)) + std::string(GHOST_SUFFIX);
}
