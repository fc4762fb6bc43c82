// The levels of an expansion: a method of its own for each range of orders
// (the body orders 1-2 at one method, 3 at another), and a supersystem, the
// whole system at one more method. A level's method gives the increments of
// its orders; the supersystem gives the rest of the whole system's energy
// beyond the highest level, less what its own method's expansion through
// that order gives.
//
// The composition is a plain function of the levels and the order: the
// total of order n is a sum of the single-level sums T_L(m) of each level L
// (the one-method sums of that level's jobs, below) with weights +1 and -1,
// so that whatever is summed from a job's energy per order (the energy, a
// gradient) composes over levels the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbe/sets/jobs.h"

namespace quindrelax {

// The orders one level's method computes: first to last, both from 1.
struct LevelOrders {
  int32_t first = 1;
  int32_t last = 1;
};

// "3" or "1-2" (first <= last, 1 to LARGEST_ORDER); false otherwise.
bool parse_level_orders(std::string_view text, LevelOrders& orders);
// "3", "1-2".
std::string level_orders_text(LevelOrders orders);

// One weight of the composition: weight times T_level(order), level an
// index into the levels (the supersystem, when there is one, is the index
// levels.size()). T_L(m), for a level L of orders first to last and
// first <= m <= last, is the sum of its expansion's terms of the sets of
// sizes first to m at its method, that is E_L(m) - E_L(first - 1) of the
// one-method sums E_L; for the supersystem T_ss(N), N the monomers, is the
// whole system's energy and T_ss(k) the nocp total through order k at its
// method.
struct LevelWeight {
  std::size_t level = 0;
  int32_t order = 0;
  int32_t weight = 0;
};

// The weights of the total of order n. The levels are contiguous from
// order 1, ascending (levels_problem says so); for 1 <= n <= k, k the last
// level's last order,
//   E(n) = sum over levels L with first_L <= n of T_L(min(n, last_L)),
// each order's increment at its own level's method. With a supersystem
// (monomers N above k) n = N is an order too:
//   E(N) = E(k) + T_ss(N) - T_ss(k),
// the supersystem's correction an expansion without counterpoise whatever
// the levels' expansion is, as QCManyBody makes it.
std::vector<LevelWeight> level_weights(std::span<const LevelOrders> levels, bool supersystem,
                                       int32_t monomers, int32_t n);

// The orders the totals are reported for: 1 to the last level's order,
// and with a supersystem the number of monomers.
std::vector<int32_t> level_report_orders(std::span<const LevelOrders> levels, bool supersystem,
                                         int32_t monomers);

// Empty when the levels, in the order given, cover 1 to their last order
// once each, ascending; otherwise what is wrong.
std::string levels_problem(std::span<const LevelOrders> levels);

// Whether a level's terms of one expansion need the job of `real`
// monomers in the basis of `basis` monomers (of a system of `monomers`;
// whole_kept: the set of every monomer is a kept set within the level's
// last order): nocp every kept set up to its last order in its own basis
// (the increments need every subset); vmfc every part of each kept set of
// its sizes in that set's basis; cp the monomers alone when the level
// begins at order 1, and from a last order of 2 every kept set up to it
// in the basis of every monomer.
bool level_has_job(Bsse bsse, LevelOrders orders, int32_t monomers, bool whole_kept,
                   std::size_t real, std::size_t basis);

// Whether the supersystem's method computes the job: the whole system, and
// every kept set up to the last level's order `top` in its own basis.
bool supersystem_has_job(int32_t top, int32_t monomers, std::size_t real, std::size_t basis);

// Whether the expansion bsse of a folder of levels has the job at level
// `level` (levels.size(): the supersystem's): level_has_job at a level,
// supersystem_has_job at the supersystem (whose expansion is nocp's).
bool leveled_expansion_has_job(Bsse bsse, std::span<const LevelOrders> levels, std::size_t level,
                               int32_t monomers, bool whole_kept, std::size_t real,
                               std::size_t basis);

// The jobs of one level, in the order of their numbers: those of the
// expansions of list through the level's last order that its terms need
// (each computation once). The jobs are those of kept, with level set.
std::vector<Job> list_level_jobs(const KeptSets& kept, std::span<const Bsse> list,
                                 LevelOrders orders, uint8_t level);

// The jobs of the supersystem: the kept sets up to top in their own basis,
// then the whole system (everyone set).
std::vector<Job> list_supersystem_jobs(const KeptSets& kept, int32_t top, uint8_t level);

}  // namespace quindrelax
