// Elements, formulas and ghost labels of the monomers.
#include "mbe/write/composition.h"

#include <algorithm>

#include "chem/formula.h"

namespace quindrelax {

// Counts the elements of monomers from the readings of their labels, and turns such counts into
// formulas for one monomer or several together. Counting uses a table indexed by atomic number
// that is emptied as its entries are taken out, which avoids clearing it whole for the next use.
// The resulting pairs are sorted by atomic number, so equal compositions compare equal and can
// serve as keys. After a false result from monomer_facts the facts are incomplete.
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
      // The first atom of an element takes the whole count and zeroes it. For O, H, H this gives
      // (8,1) and (1,2), with 8 + 2 = 10 protons, and leaves the table empty for the next monomer.
      int64_t& c = counts[static_cast<std::size_t>(r.Z)];
      if (c == 0) continue;  // taken already
      f.elements.emplace_back(r.Z, c);
      f.protons += static_cast<int64_t>(r.Z) * c;
      c = 0;
    }
    std::sort(f.elements.begin(), f.elements.end());
    // Monomers of one composition usually come one after another.
    if (k > 1 && f.elements == facts[static_cast<std::size_t>(k - 2)].elements) {
      f.formula = facts[static_cast<std::size_t>(k - 2)].formula;
    } else {
      f.formula = formula_of(f.elements);
    }
  }
  return true;
}

std::string formula_of(std::span<const std::pair<int32_t, int64_t>> elements) {
  std::array<int64_t, LAST_ELEMENT + 1> counts{};
  for (const auto& [Z, c] : elements) counts[static_cast<std::size_t>(Z)] = c;
  return hill_formula(counts);
}

std::string_view FormulaCounter::formula_of(std::span<const MonomerFacts* const> parts,
                                            int64_t hydrogens) {
  // This view points into the monomer's own facts, so it also depends on those staying in place.
  if (parts.size() == 1 && hydrogens == 0) return parts[0]->formula;
  for (const MonomerFacts* f : parts) {
    for (const auto& [Z, c] : f->elements) counts[static_cast<std::size_t>(Z)] += c;
  }
  together.clear();
  // Caps join the parts' hydrogens in one pair, and zeroing the entry makes the loop below pass
  // over hydrogen instead of adding it twice.
  if (hydrogens > 0) {
    together.emplace_back(1, counts[1] + hydrogens);
    counts[1] = 0;
  }
  for (const MonomerFacts* f : parts) {
    for (const auto& [Z, c] : f->elements) {
      int64_t& n = counts[static_cast<std::size_t>(Z)];
      if (n == 0) continue;  // taken already
      together.emplace_back(Z, n);
      n = 0;
    }
  }
  std::sort(together.begin(), together.end());
  auto it = known.find(together);
  // The qualifier is needed because the member of the same name hides the free function. The map
  // keeps its own copy of the key, so together can be reused.
  if (it == known.end()) it = known.emplace(together, quindrelax::formula_of(together)).first;
  return it->second;
}

std::string ghost_label(std::string_view label, const LabelReading& reading) {
  if (reading.kind != LabelReading::element) return std::string(label);
  return std::string(element_symbol(reading.Z)) + std::string(GHOST_SUFFIX);
}

}  // namespace quindrelax
