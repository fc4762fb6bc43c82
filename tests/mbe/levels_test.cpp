// The levels of an expansion: their orders read, their composition, and the
// jobs each level's terms need, counted by hand for small systems.
#include "mbe/sets/levels.h"

#include <gtest/gtest.h>

#include <bit>

#include <string>
#include <tuple>
#include <vector>

#include "mbe/sets/kept_sets.h"

using namespace quindrelax;

namespace {

TEST(Levels, OrdersAreAnOrderOrARange) {
  const struct {
    const char* text;
    bool read;
    int32_t first, last;
  } cases[] = {{"3", true, 3, 3},      {"1-2", true, 1, 2}, {"2-2", true, 2, 2},
               {"16", true, 16, 16},   {"0", false, 0, 0},  {"17", false, 0, 0},
               {"2-1", false, 0, 0},   {"1-", false, 0, 0}, {"-2", false, 0, 0},
               {"1-2-3", false, 0, 0}, {"a", false, 0, 0},  {"", false, 0, 0},
               {" 1", false, 0, 0},    {"+1", false, 0, 0}};
  for (const auto& c : cases) {
    LevelOrders o{7, 7};
    EXPECT_EQ(parse_level_orders(c.text, o), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(o.first, c.first) << c.text;
      EXPECT_EQ(o.last, c.last) << c.text;
      // Written back as an order, or as a range of two orders.
      EXPECT_EQ(level_orders_text(o), std::string(c.text) == "2-2" ? "2" : c.text) << c.text;
    } else {
      EXPECT_EQ(o.first, 7) << c.text;
    }
  }
}

TEST(Levels, TheLevelsGiveEveryOrderOnceFromOne) {
  const struct {
    std::vector<LevelOrders> levels;
    std::string problem;
  } cases[] = {
      {{{1, 1}}, ""},
      {{{1, 2}, {3, 3}}, ""},
      {{{1, 1}, {2, 2}, {3, 4}}, ""},
      {{}, "no level is given"},
      {{{2, 3}}, "no level gives order 1"},
      {{{1, 1}, {3, 3}}, "no level gives order 2"},
      {{{1, 2}, {2, 3}}, "order 2 is given two levels"},
  };
  for (const auto& c : cases) EXPECT_EQ(levels_problem(c.levels), c.problem);
}

using Weights = std::vector<std::tuple<std::size_t, int32_t, int32_t>>;

Weights weights_of(const std::vector<LevelOrders>& levels, bool supersystem, int32_t monomers,
                   int32_t n) {
  Weights out;
  for (const LevelWeight& w : level_weights(levels, supersystem, monomers, n))
    out.emplace_back(w.level, w.order, w.weight);
  return out;
}

TEST(Levels, TheTotalOfAnOrderTakesEachOrdersIncrementAtItsLevel) {
  // CCSD(T) through 2 bodies, MP2 for the 3-body terms, of 5 monomers.
  const std::vector<LevelOrders> two{{1, 2}, {3, 3}};
  EXPECT_EQ(weights_of(two, false, 5, 1), (Weights{{0, 1, 1}}));
  EXPECT_EQ(weights_of(two, false, 5, 2), (Weights{{0, 2, 1}}));
  EXPECT_EQ(weights_of(two, false, 5, 3), (Weights{{0, 2, 1}, {1, 3, 1}}));
  // With a supersystem (level 2) the whole system is order 5: the levels
  // through 3, the whole system, less the supersystem's method through 3.
  EXPECT_EQ(weights_of(two, true, 5, 3), (Weights{{0, 2, 1}, {1, 3, 1}}));
  EXPECT_EQ(weights_of(two, true, 5, 5), (Weights{{0, 2, 1}, {1, 3, 1}, {2, 5, 1}, {2, 3, -1}}));
  EXPECT_EQ(level_report_orders(two, false, 5), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(level_report_orders(two, true, 5), (std::vector<int32_t>{1, 2, 3, 5}));
}

KeptSets every_set(int32_t monomers, int order) {
  KeptSets kept;
  EXPECT_TRUE(find_kept_sets(monomers, order, Cutoffs{}, {}, 1'000'000, kept));
  return kept;
}

int count_of(const std::vector<Job>& jobs, std::size_t real, std::size_t basis,
             const KeptSets& kept) {
  int n = 0;
  for (const Job& j : jobs) {
    const std::size_t b =
        j.whole || j.everyone ? static_cast<std::size_t>(set_count(kept, 1)) : j.size;
    const std::size_t r = j.everyone ? b : static_cast<std::size_t>(std::popcount(j.real));
    if (r == real && b == basis) ++n;
  }
  return n;
}

TEST(Levels, EachLevelHasTheJobsItsTermsNeed) {
  // Four monomers, every set kept, orders 1, 2 and 3 at three methods.
  const KeptSets kept = every_set(4, 3);
  const struct {
    Bsse bsse;
    LevelOrders orders;
    std::size_t jobs;
  } cases[] = {
      // nocp: every set up to the level's last order (its increments need
      // every subset): 4; 4 + 6; 4 + 6 + 4.
      {Bsse::nocp, {1, 1}, 4},
      {Bsse::nocp, {2, 2}, 10},
      {Bsse::nocp, {3, 3}, 14},
      // vmfc: the parts of each set of the level's sizes in its basis: 4;
      // 6 pairs of 3 parts; 4 triples of 7 parts.
      {Bsse::vmfc, {1, 1}, 4},
      {Bsse::vmfc, {2, 2}, 18},
      {Bsse::vmfc, {3, 3}, 28},
      {Bsse::vmfc, {2, 3}, 46},
      // cp: the monomers alone from order 1 only, and the sets up to the
      // last order in the basis of all four.
      {Bsse::cp, {1, 1}, 4},
      {Bsse::cp, {1, 2}, 14},
      {Bsse::cp, {2, 2}, 10},
      {Bsse::cp, {3, 3}, 14},
  };
  for (const auto& c : cases) {
    const std::vector<Job> jobs = list_level_jobs(kept, std::vector<Bsse>{c.bsse}, c.orders, 2);
    EXPECT_EQ(jobs.size(), c.jobs) << bsse_word(c.bsse) << " " << level_orders_text(c.orders);
    for (const Job& j : jobs) EXPECT_EQ(j.level, 2);
  }
  // The three of QCManyBody's trimer, from one folder: MP2 1-body, B3LYP
  // 2-body, SCF 3-body (3, 18 and 13 computations).
  const KeptSets trimer = every_set(3, 3);
  const std::vector<Bsse> all{Bsse::cp, Bsse::nocp, Bsse::vmfc};
  EXPECT_EQ(list_level_jobs(trimer, all, {1, 1}, 0).size(), 3u);
  EXPECT_EQ(list_level_jobs(trimer, all, {2, 2}, 1).size(), 18u);
  const std::vector<Job> third = list_level_jobs(trimer, all, {3, 3}, 2);
  EXPECT_EQ(third.size(), 13u);
  EXPECT_EQ(count_of(third, 1, 2, trimer), 0);  // vmfc's monomers in a pair's basis
  EXPECT_EQ(count_of(third, 1, 3, trimer), 3);
  EXPECT_EQ(count_of(third, 1, 1, trimer), 3);
}

TEST(Levels, TheSupersystemHasTheSetsThroughTheLevelsAndTheWholeSystem) {
  const KeptSets kept = every_set(5, 2);
  const std::vector<Job> jobs = list_supersystem_jobs(kept, 2, 3);
  ASSERT_EQ(jobs.size(), 5u + 10u + 1u);
  EXPECT_TRUE(jobs.back().everyone);
  EXPECT_EQ(count_of(jobs, 5, 5, kept), 1);
  EXPECT_EQ(count_of(jobs, 2, 2, kept), 10);
  for (const Job& j : jobs) EXPECT_EQ(j.level, 3);
  EXPECT_TRUE(supersystem_has_job(2, 5, 5, 5));
  EXPECT_TRUE(supersystem_has_job(2, 5, 2, 2));
  EXPECT_FALSE(supersystem_has_job(2, 5, 3, 3));
  EXPECT_FALSE(supersystem_has_job(2, 5, 1, 2));
}

}  // namespace
