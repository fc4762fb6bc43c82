// The many-body sums on small expansions whose orders are known in closed
// form, and on a large one where plain summation would lose the answer.
#include "mbe/collect/sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quindrelax;

namespace {

using Set = std::vector<int32_t>;

JobEnergy job(int32_t n, Set real, Set basis, double e) {
  return {n, real, basis, e};
}
JobEnergy job(int32_t n, Set real, double e) {
  return {n, real, real, e};
}

std::vector<OrderEnergy> sums(const std::vector<JobEnergy>& jobs, bool vmfc, int32_t order) {
  std::vector<OrderEnergy> out;
  std::string error;
  EXPECT_TRUE(many_body_energies(jobs, vmfc, order, out, error)) << error;
  return out;
}

TEST(Sums, NocpThreeMonomersEverySetKept) {
  // E1..E3 = -1, -2, -4; pairs add -0.5, -0.25, -0.125; the trimer -1/16.
  std::vector<JobEnergy> jobs = {job(1, {1}, -1),
                                 job(2, {2}, -2),
                                 job(3, {3}, -4),
                                 job(4, {1, 2}, -3.5),
                                 job(5, {1, 3}, -5.25),
                                 job(6, {2, 3}, -6.125),
                                 job(7, {1, 2, 3}, -7.0 - 0.875 - 0.0625)};
  auto e = sums(jobs, false, 3);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].total, -7);
  EXPECT_EQ(e[0].increment, -7);
  EXPECT_EQ(e[0].interaction, 0);
  EXPECT_EQ(e[1].total, -7.875);
  EXPECT_EQ(e[1].increment, -0.875);
  EXPECT_EQ(e[1].interaction, -0.875);
  EXPECT_EQ(e[2].total, -7.9375);
  EXPECT_EQ(e[2].increment, -0.0625);
  EXPECT_EQ(e[2].interaction, -0.9375);
}

TEST(Sums, NocpWithPairsAddedForAKeptTrimer) {
  // Pair 1,3 lies outside the pair cutoff, the trimer inside the trimer's:
  // the trimer brings the pair, and E(3) is the energy of the trimer (its
  // increment and those of all its subsets), whatever the cutoffs kept.
  std::vector<JobEnergy> jobs = {
      job(1, {1}, -1),       job(2, {2}, -2),        job(3, {3}, -4),      job(4, {1, 2}, -3.5),
      job(5, {1, 3}, -5.25), job(6, {2, 3}, -6.125), job(7, {1, 2, 3}, -8)};
  auto e = sums(jobs, false, 3);
  EXPECT_EQ(e[1].total, -7 - 0.5 - 0.25 - 0.125);
  EXPECT_EQ(e[2].total, -8);
  EXPECT_EQ(e[2].increment, -8 + 7.875);
}

TEST(Sums, VmfcDimer) {
  // E_T(S): monomers alone, in the dimer's basis, and the dimer.
  std::vector<JobEnergy> jobs = {job(1, {1}, -1), job(2, {2}, -2), job(3, {1}, {1, 2}, -1.125),
                                 job(4, {2}, {1, 2}, -2.25), job(5, {1, 2}, -3.5)};
  auto e = sums(jobs, true, 2);
  EXPECT_EQ(e[0].total, -3);
  EXPECT_EQ(e[1].total, -3 + (-3.5 + 1.125 + 2.25));
  EXPECT_EQ(e[1].interaction, -0.125);
}

TEST(Sums, CpThreeMonomersEverySetKept) {
  // Monomers alone -1, -2, -4; in the basis of all three each lower by an
  // eighth of itself (-1.125, -2.25, -4.5); in that basis the pairs add
  // -0.5, -0.25, -0.125 to their monomers, the trimer -1/16 to its pairs'
  // increments. The total through n: the monomers alone, and the increments
  // in the whole basis of the sets of 2 to n.
  const Set all = {1, 2, 3};
  std::vector<JobEnergy> jobs = {job(1, {1}, -1),
                                 job(2, {2}, -2),
                                 job(3, {3}, -4),
                                 job(4, {1}, all, -1.125),
                                 job(5, {2}, all, -2.25),
                                 job(6, {3}, all, -4.5),
                                 job(7, {1, 2}, all, -3.875),
                                 job(8, {1, 3}, all, -5.875),
                                 job(9, {2, 3}, all, -6.875),
                                 job(10, {1, 2, 3}, all, -7.875 - 0.875 - 0.0625)};
  std::vector<OrderEnergy> e;
  std::string error;
  ASSERT_TRUE(many_body_energies(jobs, Bsse::cp, 3, e, error)) << error;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].total, -7);
  EXPECT_EQ(e[0].interaction, 0);
  EXPECT_EQ(e[1].total, -7.875);
  EXPECT_EQ(e[1].increment, -0.875);
  EXPECT_EQ(e[1].interaction, -0.875);
  EXPECT_EQ(e[2].total, -7.9375);
  EXPECT_EQ(e[2].increment, -0.0625);
  EXPECT_EQ(e[2].interaction, -0.9375);
  // Through order 1 the jobs are the monomers alone.
  ASSERT_TRUE(many_body_energies({jobs[0], jobs[1], jobs[2]}, Bsse::cp, 1, e, error)) << error;
  EXPECT_EQ(e[0].total, -7);
}

TEST(Sums, CpJobsNotOfCpAreRefused) {
  struct Case {
    const char* name;
    std::vector<JobEnergy> jobs;
    int32_t order;
    const char* error;
  };
  const Set all = {1, 2, 3};
  const std::vector<Case> cases = {
      {"basis_of_a_pair",
       {job(1, {1}, -1), job(2, {2}, -2), job(3, {3}, -4), job(4, {1}, {1, 2}, -1)},
       2,
       "job 4 holds monomers 1 in the basis of 1,2, neither a monomer alone nor a set in the "
       "basis of every monomer (cp)"},
      {"subset_missing",
       {job(1, {1}, -1), job(2, {2}, -2), job(3, {3}, -4), job(4, {1}, all, -1),
        job(5, {1, 2}, all, -3)},
       2,
       "no job holds monomers 2 in the basis of every monomer"},
      {"monomer_alone_missing",
       {job(1, {1}, -1), job(2, {1}, {1, 2}, -1), job(3, {2}, {1, 2}, -2), job(4, {1, 2}, -3)},
       2,
       "no job holds monomer 2 alone"},
      {"twice", {job(1, {1}, -1), job(2, {1}, -1)}, 1, "monomer 1 alone has a second job, job 2"},
      {"above_order",
       {job(1, {1}, -1), job(2, {2}, -2), job(3, {3}, -4), job(4, {1, 2, 3}, all, -7)},
       2,
       "job 4 holds monomers 1,2,3, not a set of 1 to 2 monomers"},
  };
  for (const Case& c : cases) {
    std::vector<OrderEnergy> out;
    std::string error;
    EXPECT_FALSE(many_body_energies(c.jobs, Bsse::cp, c.order, out, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(Sums, InconsistentExpansionsAreRefused) {
  struct Case {
    const char* name;
    std::vector<JobEnergy> jobs;
    bool vmfc;
    int32_t order;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"twice",
       {job(1, {1}, -1), job(2, {1}, -1)},
       false,
       1,
       "monomers 1 have a second job, job 2"},
      {"ghosts_without_cp",
       {job(1, {1}, {1, 2}, -1)},
       false,
       2,
       "job 1 has ghost atoms, in an expansion without counterpoise"},
      {"above_order",
       {job(1, {1, 2}, -1)},
       false,
       1,
       "job 1 holds monomers 1,2, not a set of 1 to 1 monomers"},
      {"vmfc_subset_missing",
       {job(1, {1}, -1), job(2, {2}, -2), job(3, {1, 2}, -3)},
       true,
       2,
       "no job holds monomers 1 in the basis of 1,2"},
      {"nocp_subset_missing",
       {job(1, {1}, -1), job(2, {2}, -2), job(3, {3}, -4), job(4, {1, 2}, -3.5),
        job(5, {2, 3}, -6.125), job(6, {1, 2, 3}, -8)},
       false,
       3,
       "no job holds monomers 1,3, a subset of 1,2,3"},
      // A sum that overflows has no total, even where the exact one would
      // be finite again (1e308 + 1e308 - 1e308).
      {"sum_overflows",
       {job(1, {1}, 1.7e308), job(2, {2}, 1.7e308)},
       false,
       1,
       "the sums of order 1 overflow: energies this large are not energies of jobs"},
      {"partial_sum_overflows",
       {job(1, {1}, 1e308), job(2, {2}, 1e308), job(3, {3}, -1e308)},
       false,
       1,
       "the sums of order 1 overflow: energies this large are not energies of jobs"},
      {"interaction_beyond_kj_per_mol",
       {job(1, {1}, -1e306), job(2, {2}, 1e306), job(3, {1, 2}, 1e306)},
       false,
       2,
       "the sums of order 2 overflow: energies this large are not energies of jobs"},
      {"infinite_energy",
       {job(1, {1}, -HUGE_VAL)},
       false,
       1,
       "the energy of job 1 is not a finite number"},
      {"nan_energy",
       {job(1, {1}, std::nan(""))},
       false,
       1,
       "the energy of job 1 is not a finite number"},
  };
  for (const Case& c : cases) {
    std::vector<OrderEnergy> out;
    std::string error;
    EXPECT_FALSE(many_body_energies(c.jobs, c.vmfc, c.order, out, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(Sums, TenThousandJobsLoseNothingToRounding) {
  // 141 monomers of about -76 hartree and their 9,870 pairs, every energy a
  // multiple of 2^-45 (exact in a double at this size), each pair the sum of
  // its monomers plus an interaction. The exact order-2 total, counted in
  // whole units of 2^-45, rounds once to a double; a plain sum, whose
  // partial sums of 10^4 hartree round at 2^-39 at every step, misses it by
  // about 10^-9 hartree.
  const int32_t n = 141;
  const double unit = std::ldexp(1.0, -45);
  std::vector<long long> monomer(n + 1);
  std::vector<JobEnergy> jobs;
  int32_t number = 0;
  long long total_units = 0;
  for (int32_t i = 1; i <= n; ++i) {
    monomer[i] = -(76LL << 45) - (static_cast<long long>(i) * 7919 % 100003) * 977;
    total_units += monomer[i];
    jobs.push_back(job(++number, {i}, static_cast<double>(monomer[i]) * unit));
  }
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j) {
      long long eps = -((i * 31LL + j * 17LL) % 4099) * 1021 - 1;
      total_units += eps;
      jobs.push_back(
          job(++number, {i, j}, static_cast<double>(monomer[i] + monomer[j] + eps) * unit));
    }
  auto e = sums(jobs, false, 2);
  const double exact = static_cast<double>(total_units) * unit;
  EXPECT_LE(std::fabs(e[1].total - exact), std::ldexp(1.0, -39)) << e[1].total - exact;
  EXPECT_EQ(e[1].interaction, static_cast<double>(total_units -
                                                  [&] {
                                                    long long m = 0;
                                                    for (int32_t i = 1; i <= n; ++i)
                                                      m += monomer[i];
                                                    return m;
                                                  }()) *
                                  unit);
}

TEST(CompensatedSum, AnOverflowHasNoValue) {
  CompensatedSum s;
  for (double t : {1e308, 1e308, -1e308}) s.add(t);
  EXPECT_TRUE(std::isnan(s.value()));
}

TEST(CompensatedSum, KeepsWhatAPlainSumLoses) {
  CompensatedSum s;
  for (double t : {1e16, 1.0, -1e16, 1.0}) s.add(t);
  EXPECT_EQ(s.value(), 2.0);
}

}  // namespace
