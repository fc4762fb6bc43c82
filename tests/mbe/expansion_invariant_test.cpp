// The many-body totals on model energies, against the model's own answer
// computed here without the expansion formula. A job's energy is a sum of
// terms over its real monomers: one per monomer, pair, triple and
// quadruple of them, and with counterpoise one per real monomer and ghost
// monomer of its basis. The total through order n of a sound expansion is
// then the sum of the terms of the kept sets of size at most n (the terms of
// a set being what its increment holds), and with vmfc less the two
// real-ghost terms of each kept pair (the basis-set error that the pair's
// increment removes); with cp the same (the ghost terms of a monomer in the
// basis of every monomer cancel in the increments of the sets, those of a
// pair are the pair's basis-set error, and the monomers of the total are in
// their own basis). Random clusters, the three kinds, alone and all three
// from one list of jobs (each computation once), orders 1 to 4, cutoffs
// that grow, shrink, stay equal or are absent: the sets come from the same
// functions as write's, the sums from collect's, the jobs as jobs.tsv lists
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mbe/collect/sums.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/manifest_sets.h"
#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"
#include "mbe/sets/levels.h"

using namespace quindrelax;

namespace {

using Set = std::vector<int32_t>;

struct Cluster {
  std::vector<double> xyz;
  Monomers monomers;
};

// Monomers of 1 to 3 atoms, each a clump around a random centre in a cube.
Cluster random_cluster(std::mt19937_64& rng, int monomers, double side) {
  Cluster c;
  std::uniform_real_distribution<double> where(0, side), clump(-0.6, 0.6);
  std::uniform_int_distribution<int> size(1, 3);
  int32_t next = 1;
  for (int m = 0; m < monomers; ++m) {
    const double x = where(rng), y = where(rng), z = where(rng);
    for (int a = size(rng); a > 0; --a) {
      c.xyz.insert(c.xyz.end(), {x + clump(rng), y + clump(rng), z + clump(rng)});
      c.monomers.atoms.push_back(next++);
    }
    c.monomers.start.push_back(c.monomers.atoms.size());
  }
  return c;
}

// The model: a term for every set of 1 to 4 monomers and for every ordered
// pair (real monomer, ghost monomer), drawn once.
struct Model {
  std::mt19937_64 rng;
  std::map<Set, double> of_set;
  std::map<std::pair<int32_t, int32_t>, double> of_ghost;

  double term(const Set& s) {
    auto [at, inserted] = of_set.emplace(s, 0.0);
    if (inserted) {
      // Monomers about -76 hartree, pairs a few millihartree, then a fifth
      // of that for each monomer more.
      std::uniform_real_distribution<double> d(-1, 1);
      at->second = s.size() == 1 ? -76.0 + 3 * d(rng)
                                 : 5e-3 * std::pow(0.2, static_cast<double>(s.size()) - 2) * d(rng);
    }
    return at->second;
  }
  double ghost(int32_t real, int32_t ghost_monomer) {
    auto [at, inserted] = of_ghost.emplace(std::make_pair(real, ghost_monomer), 0.0);
    if (inserted) at->second = -2e-3 * std::uniform_real_distribution<double>(0, 1)(rng);
    return at->second;
  }
  // The energy of the real monomers in the basis.
  double job_energy(const Set& real, const Set& basis) {
    double e = 0;
    const uint32_t all = (1U << real.size()) - 1;
    for (uint32_t mask = 1; mask <= all; ++mask) {
      Set u;
      for (std::size_t i = 0; i < real.size(); ++i)
        if (mask & (1U << i)) u.push_back(real[i]);
      e += term(u);
    }
    for (int32_t g : basis)
      if (!std::binary_search(real.begin(), real.end(), g))
        for (int32_t r : real) e += ghost(r, g);
    return e;
  }
};

struct Pattern {
  const char* name;
  std::vector<double> cutoffs;  // of sizes 2, 3, 4; empty: none
};

const Pattern PATTERNS[] = {
    {"absent", {}},
    {"equal", {3.0, 3.0, 3.0}},
    {"growing", {2.0, 3.5, 4.5}},
    {"growing_fast", {1.5, 4.0, 5.0}},
    {"shrinking", {4.5, 3.5, 2.5}},
    {"one_cutoff", {3.2}},
};

struct Outcome {
  double largest = 0;  // the largest |collect - model| over every order
  int64_t added = 0;   // sets added as subsets
  int64_t totals = 0;  // totals compared
};

void check_expansion(std::mt19937_64& rng, const Pattern& p, int order,
                     const std::vector<Bsse>& list, Outcome& outcome) {
  const int monomers = order > 4 ? 7 : order == 4 ? 9 : 12;
  const Cluster c = random_cluster(rng, monomers, 7.0);
  Cutoffs cut;
  std::vector<MonomerPair> pairs;
  if (!p.cutoffs.empty()) {
    cut.any = true;
    double reach = 0;
    for (int k = 2; k <= LARGEST_ORDER; ++k) {
      cut.of_size[static_cast<std::size_t>(k)] =
          p.cutoffs[std::min(static_cast<std::size_t>(k - 2), p.cutoffs.size() - 1)];
      if (k <= order) reach = std::max(reach, cut.of_size[static_cast<std::size_t>(k)]);
    }
    PairSearch search;
    pairs = close_monomer_pairs(c.xyz, c.monomers, reach, search);
    ASSERT_FALSE(search.too_dense);
  }
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(monomers, order, cut, pairs, 100'000'000, kept));
  ASSERT_TRUE(close_under_subsets(kept, 100'000'000));
  ASSERT_TRUE(closed_under_subsets(kept));
  for (const int64_t a : kept.added) outcome.added += a;

  // The jobs as jobs.tsv lists them, their model energies, and the manifest
  // that collect would check first.
  Model model{std::mt19937_64(rng()), {}, {}};
  Manifest manifest;
  manifest.order = order;
  manifest.bsse = bsse_list_word(list);
  manifest.cutoff = p.cutoffs.empty() ? "none" : "given";
  std::vector<JobEnergy> jobs;
  int32_t number = 0;
  std::map<std::pair<Set, Set>, int32_t> computations;
  for (const Job& job : list_jobs(kept, list)) {
    std::array<int32_t, LARGEST_ORDER> real{};
    const int n = real_monomers(kept, job, real);
    const std::span<const int32_t> basis = job_basis(kept, job);
    JobEnergy j{++number, Set(real.begin(), real.begin() + n), Set(basis.begin(), basis.end()), 0};
    j.energy = model.job_energy(j.fragments, j.basis);
    EXPECT_TRUE(computations.emplace(std::make_pair(j.fragments, j.basis), j.job).second)
        << "a computation listed twice: job " << j.job;
    ManifestRow row;
    row.job = j.job;
    row.fragments = j.fragments;
    row.basis = j.basis;
    manifest.rows.push_back(row);
    jobs.push_back(std::move(j));
  }
  EXPECT_EQ(manifest_sets_problem(manifest, "jobs.tsv"), "");

  EXPECT_EQ(static_cast<int64_t>(jobs.size()), job_count(kept, list));

  for (const Bsse bsse : list) {
    std::vector<OrderEnergy> energies;
    std::string error;
    ASSERT_TRUE(many_body_energies(list.size() > 1 ? jobs_of_expansion(jobs, bsse, order) : jobs,
                                   bsse, order, energies, error))
        << error;
    ASSERT_EQ(energies.size(), static_cast<std::size_t>(order));

    // The model's total through n: the terms of the kept sets, summed here
    // in long double; with counterpoise less the real-ghost terms of each
    // kept pair.
    for (int n = 1; n <= order; ++n) {
      long double expected = 0;
      for (int k = 1; k <= n; ++k) {
        const std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < flat.size(); i += static_cast<std::size_t>(k)) {
          const Set s(flat.begin() + static_cast<std::ptrdiff_t>(i),
                      flat.begin() + static_cast<std::ptrdiff_t>(i) + k);
          expected += model.term(s);
          if (bsse != Bsse::nocp && k == 2)
            expected -= model.ghost(s[0], s[1]) + model.ghost(s[1], s[0]);
        }
      }
      const double difference = std::fabs(energies[static_cast<std::size_t>(n - 1)].total -
                                          static_cast<double>(expected));
      outcome.largest = std::max(outcome.largest, difference);
      ++outcome.totals;
      EXPECT_LT(difference, 1e-9) << p.name << " order " << order << " " << bsse_word(bsse)
                                  << " of " << bsse_list_word(list) << ": total through " << n;
    }
  }
}

TEST(ExpansionInvariant, TotalsEqualTheModelOverTheKeptSets) {
  std::mt19937_64 rng(20270103);
  Outcome all;
  for (const Pattern& p : PATTERNS) {
    Outcome of_pattern;
    for (int order = 1; order <= 4; ++order) {
      const std::vector<std::vector<Bsse>> lists = {
          {Bsse::nocp}, {Bsse::vmfc}, {Bsse::cp}, {Bsse::cp, Bsse::nocp, Bsse::vmfc}};
      for (const std::vector<Bsse>& list : lists) {
        for (int trial = 0; trial < 4; ++trial) {
          SCOPED_TRACE(std::string(p.name) + " order " + std::to_string(order) + " " +
                       bsse_list_word(list) + " trial " + std::to_string(trial));
          check_expansion(rng, p, order, list, of_pattern);
        }
      }
    }
    // Cutoffs that grow with the size keep sets whose subsets lie beyond the
    // smaller cutoffs: the case must have made some, or it tested nothing.
    if (std::string(p.name).starts_with("growing")) {
      EXPECT_GT(of_pattern.added, 0) << p.name;
    }
    if (p.cutoffs.empty()) {
      EXPECT_EQ(of_pattern.added, 0) << p.name;
    }
    std::printf("%-13s %4lld totals, %5lld sets added, largest difference %.3e hartree\n", p.name,
                static_cast<long long>(of_pattern.totals), static_cast<long long>(of_pattern.added),
                of_pattern.largest);
    all.largest = std::max(all.largest, of_pattern.largest);
    all.totals += of_pattern.totals;
  }
  std::printf("all: %lld totals, largest difference %.3e hartree\n",
              static_cast<long long>(all.totals), all.largest);
}

// Orders above tetramers, up to every monomer: 7 monomers to order 5, 6
// and 7, every set kept and within cutoffs, each kind alone and all three
// from one folder's jobs.
TEST(ExpansionInvariant, OrdersAboveFourUpToEveryMonomer) {
  std::mt19937_64 rng(20270104);
  Outcome all;
  for (const Pattern& p : {PATTERNS[0], PATTERNS[2]}) {
    for (int order = 5; order <= 7; ++order) {
      for (const std::vector<Bsse>& list : std::vector<std::vector<Bsse>>{
               {Bsse::nocp}, {Bsse::vmfc}, {Bsse::cp}, {Bsse::cp, Bsse::nocp, Bsse::vmfc}}) {
        SCOPED_TRACE(std::string(p.name) + " order " + std::to_string(order) + " " +
                     bsse_list_word(list));
        check_expansion(rng, p, order, list, all);
      }
    }
  }
  std::printf("orders 5 to 7: %lld totals, largest difference %.3e hartree\n",
              static_cast<long long>(all.totals), all.largest);
}

// Levels: a model of its own per level (and for the supersystem), each job
// at its level's model. The total through n is then, summed here set by
// set, the terms of each kept set of size k <= n in the model of the level
// of order k (with counterpoise less the real-ghost terms of each kept pair
// in the model of order 2's level); the supersystem's total, of order N,
// that through the last level's order k plus the whole system's energy in
// the supersystem's model less the terms of its kept sets up to k in that
// model (an expansion without counterpoise there, whatever the levels').
struct LevelCase {
  const char* name;
  std::vector<LevelOrders> levels;
  bool supersystem;
};

void check_levels(std::mt19937_64& rng, const Pattern& p, const LevelCase& lc,
                  const std::vector<Bsse>& list, Outcome& outcome) {
  const int32_t top = lc.levels.back().last;
  const int monomers = top >= 4 ? 7 : 8;
  const Cluster c = random_cluster(rng, monomers, 6.0);
  Cutoffs cut;
  std::vector<MonomerPair> pairs;
  if (!p.cutoffs.empty()) {
    cut.any = true;
    double reach = 0;
    for (int k = 2; k <= LARGEST_ORDER; ++k) {
      cut.of_size[static_cast<std::size_t>(k)] =
          p.cutoffs[std::min(static_cast<std::size_t>(k - 2), p.cutoffs.size() - 1)];
      if (k <= top) reach = std::max(reach, cut.of_size[static_cast<std::size_t>(k)]);
    }
    PairSearch search;
    pairs = close_monomer_pairs(c.xyz, c.monomers, reach, search);
    ASSERT_FALSE(search.too_dense);
  }
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(monomers, top, cut, pairs, 100'000'000, kept));
  ASSERT_TRUE(close_under_subsets(kept, 100'000'000));
  for (const int64_t a : kept.added) outcome.added += a;

  // One model per level, the supersystem's last.
  std::vector<Model> models;
  for (std::size_t i = 0; i < lc.levels.size() + (lc.supersystem ? 1 : 0); ++i)
    models.push_back(Model{std::mt19937_64(rng()), {}, {}});
  std::vector<Job> listed;
  for (std::size_t i = 0; i < lc.levels.size(); ++i) {
    const std::vector<Job> level =
        list_level_jobs(kept, list, lc.levels[i], static_cast<uint8_t>(i));
    listed.insert(listed.end(), level.begin(), level.end());
  }
  if (lc.supersystem) {
    const std::vector<Job> whole =
        list_supersystem_jobs(kept, top, static_cast<uint8_t>(lc.levels.size()));
    listed.insert(listed.end(), whole.begin(), whole.end());
  }
  Set everyone;
  for (int32_t m = 1; m <= monomers; ++m) everyone.push_back(m);
  Manifest manifest;
  manifest.order = top;
  manifest.bsse = bsse_list_word(list);
  manifest.cutoff = p.cutoffs.empty() ? "none" : "given";
  for (std::size_t i = 0; i < lc.levels.size(); ++i)
    manifest.levels.push_back({lc.levels[i], "level" + std::to_string(i) + ".gjf"});
  if (lc.supersystem) manifest.supersystem = "whole.gjf";
  std::vector<JobEnergy> jobs;
  std::map<std::tuple<Set, Set, std::size_t>, int32_t> computations;
  for (const Job& job : listed) {
    JobEnergy j;
    j.job = static_cast<int32_t>(jobs.size()) + 1;
    j.level = job.level;
    if (job.everyone) {
      j.fragments = j.basis = everyone;
    } else {
      std::array<int32_t, LARGEST_ORDER> real{};
      const int n = real_monomers(kept, job, real);
      const std::span<const int32_t> basis = job_basis(kept, job);
      j.fragments = Set(real.begin(), real.begin() + n);
      j.basis = Set(basis.begin(), basis.end());
    }
    j.energy = models[j.level].job_energy(j.fragments, j.basis);
    EXPECT_TRUE(computations.emplace(std::make_tuple(j.fragments, j.basis, j.level), j.job).second)
        << "a computation listed twice: job " << j.job;
    ManifestRow row;
    row.job = j.job;
    row.fragments = j.fragments;
    row.basis = j.basis;
    row.level = j.level < lc.levels.size() ? manifest.levels[j.level].name : manifest.supersystem;
    manifest.rows.push_back(row);
    jobs.push_back(std::move(j));
  }
  EXPECT_EQ(manifest_sets_problem(manifest, "jobs.tsv"), "");

  // The level of each order, by a walk of the orders.
  std::vector<std::size_t> level_of(static_cast<std::size_t>(top) + 1, 0);
  for (std::size_t i = 0; i < lc.levels.size(); ++i)
    for (int32_t k = lc.levels[i].first; k <= lc.levels[i].last; ++k)
      level_of[static_cast<std::size_t>(k)] = i;
  const auto kept_of_size = [&](int k) {
    std::vector<Set> sets;
    const std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < flat.size(); i += static_cast<std::size_t>(k))
      sets.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(i),
                        flat.begin() + static_cast<std::ptrdiff_t>(i) + k);
    return sets;
  };
  for (const Bsse bsse : list) {
    std::vector<OrderEnergy> energies;
    std::string error;
    ASSERT_TRUE(multilevel_energies(jobs_of_levels(jobs, bsse, lc.levels), bsse, lc.levels,
                                    lc.supersystem, energies, error))
        << error;
    ASSERT_EQ(energies.size(), static_cast<std::size_t>(top) + (lc.supersystem ? 1 : 0));
    std::vector<long double> expected(static_cast<std::size_t>(top) + 1, 0);
    for (int n = 1; n <= top; ++n) {
      Model& m = models[level_of[static_cast<std::size_t>(n)]];
      long double increment = 0;
      for (const Set& s : kept_of_size(n)) {
        increment += m.term(s);
        if (bsse != Bsse::nocp && n == 2) increment -= m.ghost(s[0], s[1]) + m.ghost(s[1], s[0]);
      }
      expected[static_cast<std::size_t>(n)] = expected[static_cast<std::size_t>(n) - 1] + increment;
    }
    if (lc.supersystem) {
      Model& m = models.back();
      long double whole =
          expected[static_cast<std::size_t>(top)] + m.job_energy(everyone, everyone);
      for (int k = 1; k <= top; ++k)
        for (const Set& s : kept_of_size(k)) whole -= m.term(s);
      expected.push_back(whole);
      EXPECT_EQ(energies.back().order, monomers);
    }
    for (std::size_t i = 0; i < energies.size(); ++i) {
      const double difference = std::fabs(energies[i].total - static_cast<double>(expected[i + 1]));
      const double increment =
          std::fabs(energies[i].increment - static_cast<double>(expected[i + 1] - expected[i]));
      outcome.largest = std::max({outcome.largest, difference, increment});
      ++outcome.totals;
      EXPECT_LT(difference, 1e-9) << lc.name << " " << p.name << " " << bsse_word(bsse) << " of "
                                  << bsse_list_word(list) << ": total of order "
                                  << energies[i].order;
      EXPECT_LT(increment, 1e-9) << lc.name << " " << p.name << " " << bsse_word(bsse)
                                 << ": increment of order " << energies[i].order;
    }
  }
}

TEST(ExpansionInvariant, LevelsTakeEachOrderAtItsOwnModel) {
  std::mt19937_64 rng(20270105);
  const LevelCase cases[] = {
      {"1,2,3", {{1, 1}, {2, 2}, {3, 3}}, false}, {"1-2,3", {{1, 2}, {3, 3}}, false},
      {"1,2-3", {{1, 1}, {2, 3}}, false},         {"1,2,3-4", {{1, 1}, {2, 2}, {3, 4}}, false},
      {"1,2+ss", {{1, 1}, {2, 2}}, true},         {"1-2+ss", {{1, 2}}, true},
      {"1,2-3+ss", {{1, 1}, {2, 3}}, true},
  };
  Outcome all;
  for (const LevelCase& lc : cases) {
    for (const Pattern& p : {PATTERNS[0], PATTERNS[2], PATTERNS[4]}) {
      for (const std::vector<Bsse>& list : std::vector<std::vector<Bsse>>{
               {Bsse::nocp}, {Bsse::vmfc}, {Bsse::cp}, {Bsse::cp, Bsse::nocp, Bsse::vmfc}}) {
        for (int trial = 0; trial < 2; ++trial) {
          SCOPED_TRACE(std::string(lc.name) + " " + p.name + " " + bsse_list_word(list));
          check_levels(rng, p, lc, list, all);
        }
      }
    }
  }
  EXPECT_GT(all.added, 0);
  std::printf("levels: %lld totals, %lld sets added, largest difference %.3e hartree\n",
              static_cast<long long>(all.totals), static_cast<long long>(all.added), all.largest);
}

// The same model without the closure: the sets within growing cutoffs alone
// are not an expansion, and collect's sums say so instead of a total.
TEST(ExpansionInvariant, SetsNotClosedAreRefused) {
  // Three one-atom monomers: 1-2 at 1, 1-3 at 3, 2-3 at 3.2; pairs within
  // 2, trimers within 4: the trimer is kept, pairs 1,3 and 2,3 are not.
  Cluster c;
  c.xyz = {0, 0, 0, 1, 0, 0, 0, 3, 0};
  c.monomers.atoms = {1, 2, 3};
  c.monomers.start = {0, 1, 2, 3};
  Cutoffs cut;
  cut.any = true;
  cut.of_size = {0, 0, 2.0, 4.0, 4.0};
  PairSearch search;
  const std::vector<MonomerPair> pairs = close_monomer_pairs(c.xyz, c.monomers, 4.0, search);
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(3, 3, cut, pairs, 1000, kept));
  EXPECT_FALSE(closed_under_subsets(kept));
  std::vector<JobEnergy> jobs;
  Manifest manifest;
  manifest.order = 3;
  manifest.bsse = "nocp";
  manifest.cutoff = "2,4";
  for (const Job& job : list_jobs(kept, Bsse::nocp)) {
    const std::span<const int32_t> basis = job_basis(kept, job);
    const int32_t number = static_cast<int32_t>(jobs.size()) + 1;
    jobs.push_back({number, Set(basis.begin(), basis.end()), Set(basis.begin(), basis.end()), -1});
    ManifestRow row;
    row.job = number;
    row.fragments = row.basis = jobs.back().basis;
    manifest.rows.push_back(row);
  }
  std::vector<OrderEnergy> energies;
  std::string error;
  EXPECT_FALSE(many_body_energies(jobs, false, 3, energies, error));
  EXPECT_EQ(error, "no job holds monomers 1,3, a subset of 1,2,3");
  EXPECT_EQ(manifest_sets_problem(manifest, "mbe/jobs.tsv"),
            "mbe/jobs.tsv:7: job 5 holds the set 1,2,3, but no job holds its subset 1,3: the "
            "increment of a set needs every subset (a manifest of an earlier version, or "
            "edited); write the jobs again, or restore jobs.tsv as write made it");
  // Closed, the two pairs come in and the sums go through.
  ASSERT_TRUE(close_under_subsets(kept, 1000));
  EXPECT_EQ(kept.added[2], 2);
  EXPECT_EQ(set_count(kept, 2), 3);
  EXPECT_TRUE(closed_under_subsets(kept));
}

}  // namespace
