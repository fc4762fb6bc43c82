// What each monomer is made of: the elements of its atoms as quindrelax-plan
// reads the labels, its formula and the sum of its atomic numbers; and the
// label a ghost atom gets.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mbe/sets/kept_sets.h"
#include "chem/elements.h"

namespace quindrelax {

struct MonomerFacts {
  int64_t protons = 0;  // the atomic numbers of its atoms summed; ghosts and dummies 0
  std::vector<std::pair<int32_t, int64_t>> elements;  // (Z, atoms), ascending Z
  std::string formula;                                // Hill formula
  int64_t caps = 0;  // hydrogen caps of the monomer alone (--caps hydrogen): electrons of its own
};

// The facts of every monomer (from 0) from the reading of each atom's label
// (labels[n - 1] for atom n). False, with bad_atom set to the first atom of a
// monomer whose label names no element, ghost or dummy atom.
bool monomer_facts(std::span<const LabelReading> labels, const Monomers& monomers,
                   std::vector<MonomerFacts>& facts, int32_t& bad_atom);

// The Hill formula of several monomers together ("H4O2"), counted in a
// table kept between calls; the text stays valid until the next call. The
// formulas of the compositions met are kept, as the sets of an expansion
// repeat a few compositions many times.
struct FormulaCounter {
  std::array<int64_t, LAST_ELEMENT + 1> counts{};
  std::vector<std::pair<int32_t, int64_t>> together;
  std::map<std::vector<std::pair<int32_t, int64_t>>, std::string> known;
  // hydrogens: caps beyond the parts' atoms.
  std::string_view formula_of(std::span<const MonomerFacts* const> parts, int64_t hydrogens = 0);
};

// The Hill formula of a composition ((Z, atoms), ascending Z).
std::string formula_of(std::span<const std::pair<int32_t, int64_t>> elements);

// The label of an atom written as a ghost: its element symbol followed by
// "-Bq" ("O-Bq" for "O" or "O12"); an atom that is already a ghost or a
// dummy keeps its own label.
std::string ghost_label(std::string_view label, const LabelReading& reading);

// The suffix that makes an atom a ghost in Gaussian's input.
inline constexpr std::string_view GHOST_SUFFIX = "-Bq";

}  // namespace quindrelax
