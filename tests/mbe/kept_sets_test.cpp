// The kept sets and the jobs against brute force: every subset of the
// monomers up to the order, every pair of atoms, on random clusters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"

using namespace quindrelax;

namespace {

struct Cluster {
  std::vector<double> xyz;  // atom 1 first
  Monomers monomers;
};

// Monomers of 1 to `most` atoms, each a small clump around a random centre
// in a box; atoms in no monomer are scattered between them. Far out: the
// last monomers lie far off, so that the grid keeps only its occupied cells.
Cluster random_cluster(std::mt19937_64& rng, int monomers, int most, double side, bool far_out) {
  Cluster c;
  std::uniform_real_distribution<double> where(0, side), clump(-0.8, 0.8);
  std::uniform_int_distribution<int> size(1, most);
  std::vector<std::vector<int32_t>> lists;
  int32_t next = 1;
  for (int m = 0; m < monomers; ++m) {
    const double off = far_out && m >= monomers - 3 ? 50000.0 : 0.0;
    const double cx = where(rng) + off, cy = where(rng), cz = where(rng) - off / 5;
    std::vector<int32_t> atoms;
    for (int a = size(rng); a > 0; --a) {
      c.xyz.insert(c.xyz.end(), {cx + clump(rng), cy + clump(rng), cz + clump(rng)});
      atoms.push_back(next++);
      if (rng() % 5 == 0) {  // an atom of no monomer
        c.xyz.insert(c.xyz.end(), {where(rng), where(rng), where(rng)});
        ++next;
      }
    }
    // Lists in any order, as typed.
    std::shuffle(atoms.begin(), atoms.end(), rng);
    lists.push_back(atoms);
  }
  std::shuffle(lists.begin(), lists.end(), rng);
  for (const auto& atoms : lists) {
    c.monomers.atoms.insert(c.monomers.atoms.end(), atoms.begin(), atoms.end());
    c.monomers.start.push_back(c.monomers.atoms.size());
  }
  return c;
}

double shortest2(const Cluster& c, int32_t a, int32_t b) {
  double best = std::numeric_limits<double>::infinity();
  for (int32_t i : monomer_atoms(c.monomers, a)) {
    for (int32_t j : monomer_atoms(c.monomers, b)) {
      const double* p = &c.xyz[3 * static_cast<std::size_t>(i - 1)];
      const double* q = &c.xyz[3 * static_cast<std::size_t>(j - 1)];
      const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
      best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
  }
  return best;
}

// Every subset of 1 to `order` monomers, in ascending order, kept when each
// of its pairs is within the cutoff of its size.
std::vector<std::vector<int32_t>> every_subset(const Cluster& c, int order, const Cutoffs& cut) {
  const int32_t n = monomer_count(c.monomers);
  std::vector<std::vector<int32_t>> sets;
  for (int k = 1; k <= order; ++k) {
    std::vector<int32_t> set;
    auto grow = [&](auto& self, int32_t from) -> void {
      if (static_cast<int>(set.size()) == k) {
        sets.push_back(set);
        return;
      }
      for (int32_t m = from; m <= n; ++m) {
        bool close = true;
        if (cut.any) {
          const double r = cut.of_size[static_cast<std::size_t>(k)];
          for (int32_t other : set) close = close && shortest2(c, other, m) <= r * r;
        }
        if (!close) continue;
        set.push_back(m);
        self(self, m + 1);
        set.pop_back();
      }
    };
    grow(grow, 1);
  }
  return sets;
}

std::vector<std::vector<int32_t>> flatten(const KeptSets& kept) {
  std::vector<std::vector<int32_t>> sets;
  for (int k = 1; k <= kept.order; ++k) {
    const auto& flat = kept.of_size[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < flat.size(); i += static_cast<std::size_t>(k)) {
      sets.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(i),
                        flat.begin() + static_cast<std::ptrdiff_t>(i) + k);
    }
  }
  return sets;
}

struct EnumerationCase {
  const char* name;
  int monomers;
  int most_atoms;
  double side;
  int order;
  std::vector<double> cutoffs;  // for sizes 2, 3, 4; empty: none
  bool far_out = false;
};

void PrintTo(const EnumerationCase& c, std::ostream* os) {
  *os << c.name;
}

class Enumeration : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(Enumeration, EqualsEverySubset) {
  const EnumerationCase& t = GetParam();
  std::mt19937_64 rng(std::hash<std::string>{}(t.name));
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE(trial);
    const Cluster c = random_cluster(rng, t.monomers, t.most_atoms, t.side, t.far_out);
    Cutoffs cut;
    double reach = 0;
    if (!t.cutoffs.empty()) {
      cut.any = true;
      for (int k = 2; k <= LARGEST_ORDER; ++k) {
        cut.of_size[static_cast<std::size_t>(k)] =
            t.cutoffs[std::min(static_cast<std::size_t>(k - 2), t.cutoffs.size() - 1)];
      }
      for (int k = 2; k <= t.order; ++k)
        reach = std::max(reach, cut.of_size[static_cast<std::size_t>(k)]);
    }
    std::vector<MonomerPair> pairs;
    if (cut.any) {
      PairSearch search;
      pairs = close_monomer_pairs(c.xyz, c.monomers, reach, search);
      ASSERT_FALSE(search.too_dense);
      // The pairs and their distances against every pair of monomers.
      std::vector<MonomerPair> every;
      for (int32_t a = 1; a <= t.monomers; ++a) {
        for (int32_t b = a + 1; b <= t.monomers; ++b) {
          const double d2 = shortest2(c, a, b);
          if (d2 <= reach * reach) every.push_back({a, b, d2});
        }
      }
      ASSERT_EQ(pairs.size(), every.size());
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].a, every[i].a);
        EXPECT_EQ(pairs[i].b, every[i].b);
        EXPECT_EQ(pairs[i].d2, every[i].d2);
      }
    }
    KeptSets kept;
    ASSERT_TRUE(find_kept_sets(t.monomers, t.order, cut, pairs, 1'000'000'000, kept));
    EXPECT_EQ(flatten(kept), every_subset(c, t.order, cut));
    // Closed: the kept sets and every subset of each, nothing else, in
    // ascending order by size, each counted where it was added.
    std::set<std::vector<int32_t>> closure;
    for (const std::vector<int32_t>& set : every_subset(c, t.order, cut)) {
      for (unsigned mask = 1; mask < (1U << set.size()); ++mask) {
        std::vector<int32_t> part;
        for (std::size_t i = 0; i < set.size(); ++i)
          if (mask & (1U << i)) part.push_back(set[i]);
        closure.insert(part);
      }
    }
    std::vector<std::vector<int32_t>> closed(closure.begin(), closure.end());
    std::stable_sort(closed.begin(), closed.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    const std::size_t within = flatten(kept).size();
    ASSERT_TRUE(close_under_subsets(kept, 1'000'000'000));
    EXPECT_EQ(flatten(kept), closed);
    int64_t added = 0;
    for (const int64_t a : kept.added) added += a;
    EXPECT_EQ(static_cast<std::size_t>(added), closed.size() - within);
    EXPECT_TRUE(closed_under_subsets(kept));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clusters, Enumeration,
    ::testing::Values(EnumerationCase{"monomers_only", 9, 3, 10.0, 1, {}},
                      EnumerationCase{"every_dimer", 12, 3, 10.0, 2, {}},
                      EnumerationCase{"every_trimer", 10, 2, 10.0, 3, {}},
                      EnumerationCase{"every_tetramer", 9, 2, 10.0, 4, {}},
                      EnumerationCase{"one_monomer_order_four", 1, 3, 5.0, 4, {}},
                      EnumerationCase{"three_monomers_order_four", 3, 3, 5.0, 4, {}},
                      EnumerationCase{"dimers_within_3", 60, 4, 14.0, 2, {3.0}},
                      EnumerationCase{"trimers_within_one_cutoff", 50, 3, 12.0, 3, {3.5}},
                      EnumerationCase{"trimers_wider_than_dimers", 50, 3, 12.0, 3, {2.5, 4.0}},
                      EnumerationCase{"trimers_narrower_than_dimers", 50, 3, 12.0, 3, {4.0, 2.0}},
                      EnumerationCase{"tetramers_three_cutoffs", 45, 3, 10.0, 4, {3.0, 3.5, 4.0}},
                      EnumerationCase{"dense_tetramers", 30, 2, 6.0, 4, {5.0}},
                      EnumerationCase{"far_apart", 20, 3, 200.0, 3, {2.0}},
                      EnumerationCase{"some_far_out", 50, 3, 12.0, 3, {3.0}, true},
                      EnumerationCase{"long_cutoff_keeps_every_set", 14, 3, 8.0, 3, {100.0}}),
    [](const ::testing::TestParamInfo<EnumerationCase>& p) { return std::string(p.param.name); });

TEST(Enumeration, DistanceExactlyAtTheCutoffIsWithin) {
  // Two one-atom monomers 3 apart, in both orders of the answers.
  Cluster c;
  c.xyz = {0, 0, 0, 3, 0, 0, 0, 4, 0};
  c.monomers.atoms = {1, 2, 3};
  c.monomers.start = {0, 1, 2, 3};
  Cutoffs cut;
  cut.any = true;
  cut.of_size = {0, 0, 3.0, 5.0, 5.0};
  PairSearch search;
  const std::vector<MonomerPair> pairs = close_monomer_pairs(c.xyz, c.monomers, 5.0, search);
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(3, 3, cut, pairs, 1000, kept));
  // 1-2 at 3 (kept), 1-3 at 4 (beyond 3), 2-3 at 5; the trimer within 5.
  EXPECT_EQ(flatten(kept), (std::vector<std::vector<int32_t>>{{1}, {2}, {3}, {1, 2}, {1, 2, 3}}));
}

TEST(Enumeration, MoreSetsThanTheLimitKeepsNothing) {
  KeptSets kept;
  // 100 monomers: 100 + 4950 sets up to dimers.
  EXPECT_FALSE(find_kept_sets(100, 2, Cutoffs{}, {}, 5049, kept));
  EXPECT_EQ(set_count(kept, 1), 0);
  EXPECT_TRUE(find_kept_sets(100, 2, Cutoffs{}, {}, 5050, kept));
  EXPECT_EQ(set_count(kept, 2), 4950);
  // 100000 monomers to tetramers: far beyond, found without counting each.
  EXPECT_FALSE(find_kept_sets(100000, 4, Cutoffs{}, {}, 10'000'000, kept));
  // With cutoffs the count stops the walk.
  Cutoffs cut;
  cut.any = true;
  cut.of_size = {0, 0, 10, 10, 10};
  std::vector<MonomerPair> pairs;
  for (int32_t a = 1; a <= 30; ++a) {
    for (int32_t b = a + 1; b <= 30; ++b) pairs.push_back({a, b, 1.0});
  }
  EXPECT_FALSE(find_kept_sets(30, 3, cut, pairs, 30 + 435 + 4059, kept));
  EXPECT_TRUE(find_kept_sets(30, 3, cut, pairs, 30 + 435 + 4060, kept));
}

TEST(Jobs, NumberedBySizeThenSetThenSubset) {
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(3, 3, Cutoffs{}, {}, 100, kept));
  auto describe = [&](Bsse bsse) {
    std::vector<std::string> text;
    for (const Job& j : list_jobs(kept, bsse)) {
      std::array<int32_t, LARGEST_ORDER> real{};
      const int n = real_monomers(kept, j, real);
      std::string s;
      for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(real[static_cast<std::size_t>(i)]);
      s += "/";
      const auto basis = job_basis(kept, j);
      for (std::size_t i = 0; i < basis.size(); ++i) s += (i ? "," : "") + std::to_string(basis[i]);
      text.push_back(s);
    }
    return text;
  };
  EXPECT_EQ(describe(Bsse::nocp), (std::vector<std::string>{"1/1", "2/2", "3/3", "1,2/1,2",
                                                            "1,3/1,3", "2,3/2,3", "1,2,3/1,2,3"}));
  EXPECT_EQ(describe(Bsse::vmfc),
            (std::vector<std::string>{"1/1", "2/2", "3/3",          //
                                      "1/1,2", "2/1,2", "1,2/1,2",  //
                                      "1/1,3", "3/1,3", "1,3/1,3",  //
                                      "2/2,3", "3/2,3", "2,3/2,3",  //
                                      "1/1,2,3", "2/1,2,3", "3/1,2,3", "1,2/1,2,3", "1,3/1,2,3",
                                      "2,3/1,2,3", "1,2,3/1,2,3"}));
  EXPECT_EQ(job_count(kept, Bsse::nocp), 7);
  EXPECT_EQ(job_count(kept, Bsse::vmfc), 19);
}

TEST(Jobs, CounterpoiseAndSeveralExpansionsAtOnce) {
  // Four monomers to order 2: cp's monomers alone, then the monomers and
  // pairs in the basis of all four; with nocp and vmfc after it, only the
  // jobs cp has not.
  KeptSets kept;
  ASSERT_TRUE(find_kept_sets(4, 2, Cutoffs{}, {}, 100, kept));
  auto describe = [&](std::vector<Bsse> list) {
    std::vector<std::string> text;
    for (const Job& j : list_jobs(kept, list)) {
      std::array<int32_t, LARGEST_ORDER> real{};
      const int n = real_monomers(kept, j, real);
      std::string s;
      for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(real[static_cast<std::size_t>(i)]);
      const auto basis = job_basis(kept, j);
      s += basis.size() == 4 ? "/all" : basis.size() == 1 ? "" : "/pair";
      text.push_back(s);
    }
    return text;
  };
  const std::vector<std::string> cp = {"1",       "2",       "3",       "4",       "1/all",
                                       "2/all",   "3/all",   "4/all",   "1,2/all", "1,3/all",
                                       "1,4/all", "2,3/all", "2,4/all", "3,4/all"};
  EXPECT_EQ(describe({Bsse::cp}), cp);
  EXPECT_EQ(job_count(kept, Bsse::cp), 14);
  std::vector<std::string> together = cp;
  for (const char* pair : {"1,2", "1,3", "1,4", "2,3", "2,4", "3,4"})
    together.push_back(std::string(pair) + "/pair");  // nocp's pairs
  for (const char* pair : {"1,2", "1,3", "1,4", "2,3", "2,4", "3,4"}) {
    together.push_back(std::string(1, pair[0]) + "/pair");  // vmfc's monomers in a pair's basis
    together.push_back(std::string(1, pair[2]) + "/pair");
  }
  const std::vector<Bsse> all = {Bsse::cp, Bsse::nocp, Bsse::vmfc};
  EXPECT_EQ(describe(all), together);
  EXPECT_EQ(job_count(kept, all), 32);
  // Order 1: cp is the monomers alone, as nocp and vmfc are.
  ASSERT_TRUE(find_kept_sets(4, 1, Cutoffs{}, {}, 100, kept));
  EXPECT_EQ(describe(all), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Order 4 = every monomer: cp's sets in the whole basis are vmfc's of the
  // whole set, so vmfc adds only the sets below it in their own bases.
  ASSERT_TRUE(find_kept_sets(4, 4, Cutoffs{}, {}, 100, kept));
  EXPECT_EQ(job_count(kept, std::vector<Bsse>{Bsse::vmfc, Bsse::cp}), job_count(kept, Bsse::vmfc));
}

TEST(Jobs, BsseLists) {
  std::vector<Bsse> list;
  EXPECT_TRUE(parse_bsse_list("cp,nocp,vmfc", list));
  EXPECT_EQ(bsse_list_word(list), "cp,nocp,vmfc");
  EXPECT_TRUE(parse_bsse_list("vmfc", list));
  EXPECT_EQ(list, std::vector<Bsse>{Bsse::vmfc});
  for (const char* bad : {"", "cp,", ",cp", "cp,cp", "CP", "cp nocp", "mp2", "cp,,nocp"})
    EXPECT_FALSE(parse_bsse_list(bad, list)) << bad;
}

}  // namespace
