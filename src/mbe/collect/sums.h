// The many-body sums: the energy of each order of the expansion from the
// energies of its jobs, without counterpoise (nocp) or with Valiron-Mayer
// function counterpoise (vmfc), summed with compensation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/sets/jobs.h"
#include "mbe/sets/levels.h"

namespace quindrelax {

// A sum of many terms of both signs that keeps what each addition rounds
// away (Neumaier's variant of Kahan summation): the result is as if the sum
// were carried with twice the precision, so that 10,000 energies of tens of
// hartree lose nothing in the tenth decimal.
// A sum that overflows (a partial sum beyond the range of a double) has no
// value: value() is then a NaN, never a number made of infinities.
struct CompensatedSum {
  double sum = 0;
  double compensation = 0;
  bool overflowed = false;
  void add(double term);
  double value() const;
};

// One job of the expansion: the monomers whose atoms are real and the
// monomers whose atoms are in the file (the real ones and the ghosts), both
// ascending, and its energy in hartree.
struct JobEnergy {
  int32_t job = 0;
  std::vector<int32_t> fragments;
  std::vector<int32_t> basis;
  double energy = 0;
  std::size_t level = 0;  // a folder of levels: the index of the job's level (the
                          // supersystem's is the number of levels)
};

// The energies of one order n: the total E(n), the increment E(n) - E(n-1)
// (E(0) = 0) and the interaction energy E(n) - E(1), all in hartree.
struct OrderEnergy {
  int32_t order = 0;
  double total = 0;
  double increment = 0;
  double interaction = 0;
  // With --gradient and --hessian: dE(n)/dx of every system atom (x, y, z
  // per atom) in hartree/bohr, and the 3N x 3N second derivatives row by
  // row in hartree/bohr^2; empty when not asked.
  std::vector<double> gradient;
  std::vector<double> hessian;
  // With them: the system file's number of the atom of each row, ascending
  // (atoms of no monomer have none).
  std::vector<int32_t> atoms;
};

// The kept sets K are closed under subsets (every subset of a kept set is
// kept). Without counterpoise (one job per kept set, real atoms only) the
// increment of a set S is its energy less the increments of its proper
// subsets,
//   I(S) = sum over T within S of (-1)^(|S|-|T|) E(T),
// and E(n) = sum over S in K, |S| <= n, of I(S). With vmfc, K the sets S that
// are the basis of a job,
//   E(n) = sum over S in K, |S| <= n, sum over non-empty T within S, of
//          (-1)^(|S|-|T|) E_T(S),
// E_T(S) the energy of T's atoms in the basis of S.
// Both are computed as sums of the terms of each set S, so that the
// increment of order n is the sum of the terms of the sets of size n and
// the interaction energy the sum of those of size 2 to n, each compensated.
// vmfc is true for the counterpoise expansion. Returns false with error set
// when the jobs are not an expansion of that kind up to order: a set given
// twice, a job of more than order monomers, a nocp job with ghosts, a
// subset of a kept set without its job (nocp), a subset T of a basis S
// without its job (vmfc), or an energy, sum or interaction energy in kJ/mol
// that is not a finite number (the order named).
bool many_body_energies(const std::vector<JobEnergy>& jobs, bool vmfc, int32_t order,
                        std::vector<OrderEnergy>& energies, std::string& error);

// The same for any of the three. With Boys-Bernardi counterpoise (cp), N the
// monomers (every monomer of the jobs' bases), E_m(m) the energy of monomer
// m alone and E_T(N) the energy of T's atoms in the basis of every monomer,
// the term of a monomer is E_m(m) and that of a kept set S of 2 or more
//   I_cp(S) = sum over non-empty T within S of (-1)^(|S|-|T|) E_T(N),
// so that E(n) = sum over m of E_m(m) + sum over S in K, 2 <= |S| <= n, of
// I_cp(S): the interaction energy E(n) - E(1) is the counterpoise-corrected
// one, the monomers of the total in their own basis. With every set kept
// this is Mayer's sum of the sets of each size k, weighted
// (-1)^(n-k) C(N-k-1, n-k), that QCManyBody and Psi4 compute. The jobs of
// cp are the monomers alone and the kept sets of up to order monomers in the
// basis of every monomer; any other job is refused, as a subset T without
// its job is.
bool many_body_energies(const std::vector<JobEnergy>& jobs, Bsse bsse, int32_t order,
                        std::vector<OrderEnergy>& energies, std::string& error);

// The coefficient of each job in E(n): E(n) = sum over jobs j of c_j(n) E_j,
// coefficients[n - 1][j] for n from 1 to order and j the index of the job
// in jobs. c_j(n) is the sum of the signs (-1)^(|S|-|T|) of the terms that
// job j (T in the basis of S, or T alone) gives the sets S of up to n
// monomers above: without counterpoise, over the kept S that hold T,
//   c_T(n) = sum over S in K, T within S, |S| <= n, of (-1)^(|S|-|T|),
// with every set kept sum over k = |T| .. n of (-1)^(k-|T|) C(N-|T|, k-|T|);
// with vmfc (-1)^(|S|-|T|) when |S| <= n, else 0; with cp 1 for a monomer
// alone, and for T in the basis of every monomer the nocp sum over the
// kept S of 2 to n monomers. The same jobs are refused as by
// many_body_energies (the energies are checked as it checks them). The
// gradients and Hessians of the jobs are summed with these.
bool job_coefficients(const std::vector<JobEnergy>& jobs, Bsse bsse, int32_t order,
                      std::vector<std::vector<int64_t>>& coefficients, std::string& error);

// The totals of a folder of levels (levels.h): each level's jobs summed
// as one method's expansion, their terms of the sets of the level's sizes
// (T_L), composed by level_weights for each order level_report_orders
// gives: the increment of an order is the difference to the order reported
// before it, the interaction energy the difference to order 1. jobs: the
// jobs of every level (each with its level) that the expansion bsse has at
// that level; of the supersystem's, the nocp sets up to the last level's
// order and the whole system. Refused as many_body_energies refuses, a
// level named with its place.
bool multilevel_energies(const std::vector<JobEnergy>& jobs, Bsse bsse,
                         std::span<const LevelOrders> levels, bool supersystem,
                         std::vector<OrderEnergy>& energies, std::string& error);

// The coefficient of each job in the total of each order multilevel_energies
// reports (coefficients[i][j] of its i-th order and jobs[j]): each level's
// terms weighted by level_weights, the supersystem's whole system by its
// weight. The gradients and Hessians of a folder of levels are summed with
// these.
bool multilevel_coefficients(const std::vector<JobEnergy>& jobs, Bsse bsse,
                             std::span<const LevelOrders> levels, bool supersystem,
                             std::vector<std::vector<int64_t>>& coefficients, std::string& error);

// The jobs of one expansion among the jobs of a folder of levels (each
// job with its level): leveled_expansion_has_job of each, the set of every
// monomer a kept set of a level when a job of that level holds it real.
std::vector<JobEnergy> jobs_of_levels(const std::vector<JobEnergy>& jobs, Bsse bsse,
                                      std::span<const LevelOrders> levels);

// The jobs of one expansion to order among the jobs of a folder that holds
// those of several (expansion_has_job of each).
std::vector<JobEnergy> jobs_of_expansion(const std::vector<JobEnergy>& jobs, Bsse bsse,
                                         int32_t order);

}  // namespace quindrelax
