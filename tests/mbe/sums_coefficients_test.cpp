// The coefficient of each job in E(n), for nocp, cp and vmfc: against the
// closed forms with every set kept, against a brute force by the
// increments' own recursion over a family of sets kept within cutoffs, and
// against the energies: the coefficient-weighted sum of a model's energies
// is the E(n) of many_body_energies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mbe/collect/sums.h"

using namespace quindrelax;

namespace {

using Set = std::vector<int32_t>;
using Family = std::set<Set>;

Set subset(const Set& s, uint32_t mask) {
  Set out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((mask >> i) & 1u) out.push_back(s[i]);
  return out;
}

// Every non-empty proper or whole subset of s.
std::vector<Set> subsets(const Set& s) {
  std::vector<Set> out;
  for (uint32_t mask = 1; mask < (1u << s.size()); ++mask) out.push_back(subset(s, mask));
  return out;
}

Family every_set(int32_t monomers, int32_t order) {
  Set all;
  for (int32_t m = 1; m <= monomers; ++m) all.push_back(m);
  Family f;
  for (const Set& s : subsets(all))
    if (static_cast<int32_t>(s.size()) <= order) f.insert(s);
  return f;
}

Set whole(int32_t monomers) {
  Set all;
  for (int32_t m = 1; m <= monomers; ++m) all.push_back(m);
  return all;
}

// The jobs an expansion of the kept family needs; the energy of each a
// model's, different for every (real, basis).
std::vector<JobEnergy> jobs_of(const Family& kept, Bsse bsse, int32_t monomers) {
  std::set<std::pair<Set, Set>> pairs;
  for (const Set& s : kept) {
    if (bsse == Bsse::nocp) pairs.insert({s, s});
    if (bsse == Bsse::vmfc)
      for (const Set& t : subsets(s)) pairs.insert({t, s});
    if (bsse == Bsse::cp) {
      if (s.size() == 1) pairs.insert({s, s});
      if (s.size() >= 2)
        for (const Set& t : subsets(s)) pairs.insert({t, whole(monomers)});
    }
  }
  std::vector<JobEnergy> jobs;
  int32_t number = 0;
  for (const auto& [real, basis] : pairs) {
    double e = -76.0 * static_cast<double>(real.size());
    for (int32_t m : real) e += 0.01 * std::sin(3.1 * m + 0.7 * static_cast<double>(real.size()));
    for (int32_t m : basis) e -= 1e-4 * std::cos(1.3 * m);
    jobs.push_back({++number, real, basis, e});
  }
  return jobs;
}

double binomial(int64_t n, int64_t k) {
  if (k < 0 || k > n) return 0;
  double c = 1;
  for (int64_t i = 1; i <= k; ++i) c = c * static_cast<double>(n - k + i) / static_cast<double>(i);
  return c;
}

// Mayer's sums with every set kept.
int64_t closed_form(const JobEnergy& job, Bsse bsse, int32_t monomers, int32_t n) {
  const auto t = static_cast<int64_t>(job.fragments.size());
  const auto s = static_cast<int64_t>(job.basis.size());
  const auto sum_from = [&](int64_t low) {
    double c = 0;
    for (int64_t k = std::max(low, t); k <= n; ++k)
      c += ((k - t) % 2 == 0 ? 1 : -1) * binomial(monomers - t, k - t);
    return static_cast<int64_t>(c);
  };
  if (bsse == Bsse::nocp) return sum_from(1);
  if (bsse == Bsse::vmfc) return s <= n ? ((s - t) % 2 == 0 ? 1 : -1) : 0;
  if (job.fragments == job.basis && t == 1 && s < monomers) return 1;  // a monomer alone
  return sum_from(2);
}

// The brute force: each set's increment as a vector of coefficients over
// the jobs, by its recursion I(S) = E(S) - sum over T within S, T != S, of
// I(T) (nocp; cp in the basis of every monomer), or its Valiron-Mayer sum
// (vmfc); E(n) the monomers alone (cp) and the increments of the sets of
// up to n.
std::vector<std::vector<int64_t>> brute_force(const std::vector<JobEnergy>& jobs,
                                              const Family& kept, Bsse bsse, int32_t monomers,
                                              int32_t order) {
  std::map<std::pair<Set, Set>, std::size_t> index;
  for (std::size_t j = 0; j < jobs.size(); ++j) index[{jobs[j].fragments, jobs[j].basis}] = j;
  using Vector = std::vector<int64_t>;
  std::map<Set, Vector> increment;
  const auto energy_of = [&](const Set& real, const Set& basis) {
    Vector v(jobs.size(), 0);
    v[index.at({real, basis})] = 1;
    return v;
  };
  // Sets by size, so that every subset's increment comes first.
  std::vector<Set> by_size(kept.begin(), kept.end());
  if (bsse == Bsse::cp) {
    std::set<Set> parts;
    for (const Set& s : kept)
      if (s.size() >= 2)
        for (const Set& t : subsets(s)) parts.insert(t);
    by_size.assign(parts.begin(), parts.end());
  }
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Set& a, const Set& b) { return a.size() < b.size(); });
  for (const Set& s : by_size) {
    Vector v(jobs.size(), 0);
    if (bsse == Bsse::vmfc) {
      for (const Set& t : subsets(s)) {
        const Vector e = energy_of(t, s);
        for (std::size_t j = 0; j < v.size(); ++j)
          v[j] += ((s.size() - t.size()) % 2 == 0 ? 1 : -1) * e[j];
      }
    } else {
      v = energy_of(s, bsse == Bsse::cp ? whole(monomers) : s);
      for (const Set& t : subsets(s)) {
        if (t == s) continue;
        for (std::size_t j = 0; j < v.size(); ++j) v[j] -= increment.at(t)[j];
      }
    }
    increment[s] = v;
  }
  std::vector<Vector> out;
  for (int32_t n = 1; n <= order; ++n) {
    Vector c(jobs.size(), 0);
    for (const Set& s : kept) {
      if (static_cast<int32_t>(s.size()) > n) continue;
      const Vector add = bsse == Bsse::cp && s.size() == 1 ? energy_of(s, s) : increment.at(s);
      for (std::size_t j = 0; j < c.size(); ++j) c[j] += add[j];
    }
    out.push_back(c);
  }
  return out;
}

struct Case {
  std::string name;
  Family kept;
  int32_t monomers;
  int32_t order;
  bool every_set;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (int32_t monomers = 2; monomers <= 6; ++monomers)
    for (int32_t order = 1; order <= monomers; ++order)
      out.push_back(
          {std::to_string(monomers) + " monomers, every set to order " + std::to_string(order),
           every_set(monomers, order), monomers, order, true});
  // Within cutoffs: pairs 1-2, 1-3, 2-3, 3-4 and the trimer 1,2,3.
  Family cut = {{1}, {2}, {3}, {4}, {1, 2}, {1, 3}, {2, 3}, {3, 4}, {1, 2, 3}};
  out.push_back({"4 monomers within cutoffs, order 3", cut, 4, 3, false});
  Family pairs = {{1}, {2}, {3}, {4}, {5}, {1, 2}, {2, 3}, {4, 5}, {1, 5}};
  out.push_back({"5 monomers, pairs within a cutoff", pairs, 5, 2, false});
  return out;
}

constexpr Bsse EXPANSIONS[] = {Bsse::nocp, Bsse::cp, Bsse::vmfc};

TEST(Coefficients, EqualTheBruteForceAndTheClosedForms) {
  for (const Case& c : cases()) {
    for (Bsse bsse : EXPANSIONS) {
      if (bsse == Bsse::cp && c.order >= c.monomers && c.monomers == 1) continue;
      const std::string name = c.name + " " + std::string(bsse_word(bsse));
      const std::vector<JobEnergy> jobs = jobs_of(c.kept, bsse, c.monomers);
      std::vector<std::vector<int64_t>> coefficients;
      std::string error;
      ASSERT_TRUE(job_coefficients(jobs, bsse, c.order, coefficients, error)) << name << error;
      ASSERT_EQ(coefficients.size(), static_cast<std::size_t>(c.order)) << name;
      EXPECT_EQ(coefficients, brute_force(jobs, c.kept, bsse, c.monomers, c.order)) << name;
      if (!c.every_set) continue;
      for (int32_t n = 1; n <= c.order; ++n)
        for (std::size_t j = 0; j < jobs.size(); ++j)
          EXPECT_EQ(coefficients[static_cast<std::size_t>(n - 1)][j],
                    closed_form(jobs[j], bsse, c.monomers, n))
              << name << " job " << jobs[j].job << " order " << n;
    }
  }
}

TEST(Coefficients, WeightTheEnergiesIntoTheSums) {
  for (const Case& c : cases()) {
    for (Bsse bsse : EXPANSIONS) {
      const std::string name = c.name + " " + std::string(bsse_word(bsse));
      const std::vector<JobEnergy> jobs = jobs_of(c.kept, bsse, c.monomers);
      std::vector<std::vector<int64_t>> coefficients;
      std::vector<OrderEnergy> energies;
      std::string error;
      ASSERT_TRUE(job_coefficients(jobs, bsse, c.order, coefficients, error)) << name << error;
      ASSERT_TRUE(many_body_energies(jobs, bsse, c.order, energies, error)) << name << error;
      for (std::size_t n = 0; n < energies.size(); ++n) {
        CompensatedSum weighted;
        for (std::size_t j = 0; j < jobs.size(); ++j)
          weighted.add(static_cast<double>(coefficients[n][j]) * jobs[j].energy);
        EXPECT_NEAR(weighted.value(), energies[n].total, 1e-11) << name << " order " << n + 1;
      }
    }
  }
}

TEST(Coefficients, RefuseWhatTheSumsRefuse) {
  // A pair without one of its monomers, and a job given twice.
  const std::vector<std::vector<JobEnergy>> broken = {
      {{1, {1}, {1}, -1.0}, {2, {1, 2}, {1, 2}, -3.0}},
      {{1, {1}, {1}, -1.0}, {2, {1}, {1}, -1.0}},
  };
  for (const auto& jobs : broken) {
    std::vector<std::vector<int64_t>> coefficients;
    std::vector<OrderEnergy> energies;
    std::string error, energies_error;
    EXPECT_FALSE(job_coefficients(jobs, Bsse::nocp, 2, coefficients, error));
    EXPECT_FALSE(many_body_energies(jobs, Bsse::nocp, 2, energies, energies_error));
    EXPECT_EQ(error, energies_error);
  }
}

}  // namespace

namespace {

// The jobs of a folder of levels: each level's expansion through its last
// order (cp's monomers alone only in a level from order 1), and with a
// supersystem the nocp sets through the last level's order and the whole
// system; each level's energies a model of its own.
std::vector<JobEnergy> level_jobs(const std::vector<LevelOrders>& levels, bool supersystem,
                                  Bsse bsse, int32_t monomers) {
  std::vector<JobEnergy> jobs;
  const auto add = [&](std::vector<JobEnergy> own, std::size_t level) {
    for (JobEnergy& j : own) {
      j.job = static_cast<int32_t>(jobs.size()) + 1;
      j.level = level;
      j.energy += 0.003 * static_cast<double>(level + 1) * static_cast<double>(j.fragments.size());
      jobs.push_back(j);
    }
  };
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::vector<JobEnergy> own = jobs_of(every_set(monomers, levels[i].last), bsse, monomers);
    if (bsse == Bsse::cp && levels[i].first > 1)
      std::erase_if(own, [](const JobEnergy& j) { return j.basis.size() == 1; });
    add(own, i);
  }
  if (supersystem) {
    std::vector<JobEnergy> own =
        jobs_of(every_set(monomers, levels.back().last), Bsse::nocp, monomers);
    own.push_back({0, whole(monomers), whole(monomers), -76.0 * monomers - 0.05});
    add(own, levels.size());
  }
  return jobs;
}

TEST(Coefficients, OfLevelsWeightTheEnergiesIntoTheirSums) {
  struct LevelCase {
    std::vector<LevelOrders> levels;
    bool supersystem;
    int32_t monomers;
  };
  const std::vector<LevelCase> cases = {
      {{{1, 1}, {2, 2}, {3, 3}}, false, 3}, {{{1, 1}, {2, 2}, {3, 3}}, false, 4},
      {{{1, 2}, {3, 3}}, false, 4},         {{{1, 1}, {2, 2}}, true, 3},
      {{{1, 1}, {2, 3}}, true, 5},          {{{1, 3}}, false, 3},
  };
  for (const LevelCase& c : cases) {
    for (Bsse bsse : EXPANSIONS) {
      const std::string name =
          std::to_string(c.levels.size()) + " levels to " + std::to_string(c.levels.back().last) +
          ", " + std::to_string(c.monomers) + " monomers" +
          (c.supersystem ? " and a supersystem " : " ") + std::string(bsse_word(bsse));
      const std::vector<JobEnergy> jobs = level_jobs(c.levels, c.supersystem, bsse, c.monomers);
      std::vector<std::vector<int64_t>> coefficients;
      std::vector<OrderEnergy> energies;
      std::string error;
      ASSERT_TRUE(multilevel_energies(jobs, bsse, c.levels, c.supersystem, energies, error))
          << name << ": " << error;
      ASSERT_TRUE(multilevel_coefficients(jobs, bsse, c.levels, c.supersystem, coefficients, error))
          << name << ": " << error;
      ASSERT_EQ(coefficients.size(), energies.size()) << name;
      for (std::size_t n = 0; n < energies.size(); ++n) {
        CompensatedSum weighted;
        for (std::size_t j = 0; j < jobs.size(); ++j)
          weighted.add(static_cast<double>(coefficients[n][j]) * jobs[j].energy);
        EXPECT_NEAR(weighted.value(), energies[n].total, 1e-11)
            << name << " order " << energies[n].order;
      }
      // One level of every order is the single-level expansion.
      if (c.levels.size() == 1 && !c.supersystem) {
        std::vector<std::vector<int64_t>> single;
        ASSERT_TRUE(job_coefficients(jobs, bsse, c.levels.back().last, single, error)) << error;
        EXPECT_EQ(coefficients, single) << name;
      }
    }
  }
}

}  // namespace
