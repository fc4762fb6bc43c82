// The sets of monomers a many-body expansion keeps: every set of 1 to N
// monomers whose every pair of monomers lies within the cutoff of the set's
// size, the distance of two monomers being the shortest distance between an
// atom of one and an atom of the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "chem/grid.h"

namespace quindrelax {

// The largest sets an expansion makes: 16 monomers (the bits of a job's
// real members; a vmfc set of 16 is 65,535 jobs).
inline constexpr int LARGEST_ORDER = 16;

// The monomers: the atoms of monomer k (from 1) are
// atoms[start[k - 1]] .. atoms[start[k] - 1], atom numbers from 1, in the
// order of the fragment's list.
struct Monomers {
  std::vector<int32_t> atoms;
  std::vector<std::size_t> start{0};
};

inline int32_t monomer_count(const Monomers& m) {
  return static_cast<int32_t>(m.start.size() - 1);
}
inline std::span<const int32_t> monomer_atoms(const Monomers& m, int32_t k) {
  const std::size_t k0 = static_cast<std::size_t>(k - 1);
  return std::span<const int32_t>(m.atoms).subspan(m.start[k0], m.start[k0 + 1] - m.start[k0]);
}

// The cutoff of each set size from 2 to LARGEST_ORDER (of_size[2] for
// dimers ...), in the units of the coordinates; none: every set is kept.
struct Cutoffs {
  bool any = false;
  std::array<double, LARGEST_ORDER + 1> of_size{};
};

// Two monomers (a < b, from 1) and the squared shortest distance between
// their atoms.
struct MonomerPair {
  int32_t a;
  int32_t b;
  double d2;
};

// Every pair of monomers whose atoms come within `reach` of each other
// (squared distance at most reach * reach), ordered by a, then b, found
// through the cell grid. xyz holds x, y, z of atom 1, 2, ... side by side;
// the monomers must not share atoms, and every coordinate must lie within
// FARTHEST_GRIDDED. Ends as the grid search ended: too dense, no pairs.
std::vector<MonomerPair> close_monomer_pairs(std::span<const double> xyz, const Monomers& monomers,
                                             double reach, PairSearch& search);

// The kept sets of each size: the sets of size k are the k-tuples of
// of_size[k], ascending monomer numbers in each, the tuples in ascending
// order (by their first monomer, then the second ...).
struct KeptSets {
  int order = 0;
  std::array<std::vector<int32_t>, LARGEST_ORDER + 1> of_size;
  // The sets of each size that close_under_subsets added (none of them
  // within the cutoff of its size, each a subset of a set within its own).
  std::array<int64_t, LARGEST_ORDER + 1> added{};
};

inline int64_t set_count(const KeptSets& s, int k) {
  return static_cast<int64_t>(s.of_size[static_cast<std::size_t>(k)].size()) / k;
}

// The kept sets of `monomers` monomers up to `order`: with cutoffs from the
// close pairs (close_monomer_pairs with the largest cutoff at least), without
// every set. False, with nothing kept, as soon as there would be more than
// `limit` sets in all (a limit below 2^32).
bool find_kept_sets(int32_t monomers, int order, const Cutoffs& cutoffs,
                    std::span<const MonomerPair> pairs, int64_t limit, KeptSets& kept);

// Adds every subset of a kept set that is not kept itself, so that the sets
// are closed under subsets: the increment of a set (its energy less the
// increments of its proper subsets) needs the energy of every subset, and a
// trimer within a trimer cutoff larger than the dimer cutoff has pairs
// beyond the dimer one. Counts what it adds in kept.added; the sets stay in
// ascending order. False, with nothing kept, when there would be more than
// `limit` sets in all.
bool close_under_subsets(KeptSets& kept, int64_t limit);

// Whether every subset of every kept set is kept.
bool closed_under_subsets(const KeptSets& kept);

// n choose k, or limit + 1 when it is larger than limit (below 2^32, so
// that no product of the count overflows).
int64_t choose_up_to(int64_t n, int k, int64_t limit);

// The members of set that the bits of mask select (bit i: set[i]), in order.
std::vector<int32_t> subset_by_mask(std::span<const int32_t> set, uint32_t mask);

}  // namespace quindrelax
