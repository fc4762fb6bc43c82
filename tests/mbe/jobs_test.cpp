// The jobs of an expansion: the words of --bsse, which expansion computes
// which job, and the jobs of the kept sets in the order of their numbers,
// held against an enumeration written out here from the definitions.
#include "mbe/sets/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace quindrelax;

namespace {

TEST(Jobs, TheWordsOfBsse) {
  EXPECT_EQ(bsse_word(Bsse::nocp), "nocp");
  EXPECT_EQ(bsse_word(Bsse::vmfc), "vmfc");
  EXPECT_EQ(bsse_word(Bsse::cp), "cp");
  for (const Bsse b : {Bsse::nocp, Bsse::vmfc, Bsse::cp}) {
    Bsse back = b == Bsse::nocp ? Bsse::cp : Bsse::nocp;
    ASSERT_TRUE(bsse_of_word(bsse_word(b), back));
    EXPECT_EQ(back, b);
  }
  for (const char* bad : {"", "NOCP", "cp ", "bb", "nocp,cp"}) {
    Bsse b = Bsse::vmfc;
    EXPECT_FALSE(bsse_of_word(bad, b)) << bad;
  }
  const std::pair<const char*, std::vector<Bsse>> lists[] = {
      {"nocp", {Bsse::nocp}},
      {"cp,nocp,vmfc", {Bsse::cp, Bsse::nocp, Bsse::vmfc}},
      {"vmfc,cp", {Bsse::vmfc, Bsse::cp}},
  };
  for (const auto& [text, list] : lists) {
    std::vector<Bsse> got;
    ASSERT_TRUE(parse_bsse_list(text, got)) << text;
    EXPECT_EQ(got, list) << text;
    EXPECT_EQ(bsse_list_word(got), text);
  }
  for (const char* bad :
       {"", ",", "cp,", ",cp", "cp,,nocp", "cp,cp", "nocp,vmfc,nocp", "cp;nocp"}) {
    std::vector<Bsse> got;
    EXPECT_FALSE(parse_bsse_list(bad, got)) << bad;
  }
}

// Which expansion of 4 monomers to order 2 or 4 computes the job of `real`
// monomers in the basis of `basis` (every set kept at order 4).
TEST(Jobs, WhichExpansionComputesAJob) {
  struct Case {
    int order;
    std::size_t real, basis;
    bool nocp, vmfc, cp;
  };
  const Case cases[] = {
      {2, 1, 1, true, true, true},     // a monomer alone
      {2, 2, 2, true, true, false},    // a dimer, real
      {2, 1, 2, false, true, false},   // a monomer in a dimer's basis
      {2, 2, 3, false, false, false},  // beyond the order
      {2, 1, 4, false, false, true},   // a monomer in the whole basis
      {2, 2, 4, false, false, true},   // a dimer in the whole basis
      {2, 3, 4, false, false, false},  // a trimer: beyond the order of cp too
      {4, 4, 4, true, true, true},     // the whole set, kept: every expansion's
      {4, 3, 4, false, true, true},   {4, 3, 3, true, true, false},
      {1, 1, 4, false, false, false},  // cp at order 1: the monomers alone
  };
  for (const Case& c : cases) {
    const bool whole_kept = c.order >= 4;
    EXPECT_EQ(expansion_has_job(Bsse::nocp, c.order, 4, whole_kept, c.real, c.basis), c.nocp)
        << c.order << " " << c.real << " " << c.basis;
    EXPECT_EQ(expansion_has_job(Bsse::vmfc, c.order, 4, whole_kept, c.real, c.basis), c.vmfc)
        << c.order << " " << c.real << " " << c.basis;
    EXPECT_EQ(expansion_has_job(Bsse::cp, c.order, 4, whole_kept, c.real, c.basis), c.cp)
        << c.order << " " << c.real << " " << c.basis;
  }
  // The whole basis with cutoffs that keep no set of every monomer is cp's
  // alone.
  EXPECT_FALSE(expansion_has_job(Bsse::nocp, 4, 4, false, 4, 4));
  EXPECT_FALSE(expansion_has_job(Bsse::vmfc, 4, 4, false, 2, 4));
  EXPECT_TRUE(expansion_has_job(Bsse::cp, 4, 4, false, 2, 4));
}

using Set = std::vector<int32_t>;
using Computation = std::pair<Set, Set>;  // real monomers, basis

std::vector<Set> sets_of_size(const KeptSets& kept, int k) {
  std::vector<Set> sets;
  const std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
  for (std::size_t i = 0; i < flat.size(); i += static_cast<std::size_t>(k))
    sets.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(i),
                      flat.begin() + static_cast<std::ptrdiff_t>(i) + k);
  return sets;
}

// The non-empty subsets of s by size, then by the positions of their members.
std::vector<Set> subsets(const Set& s) {
  std::vector<std::pair<std::pair<std::size_t, std::vector<std::size_t>>, Set>> keyed;
  for (unsigned mask = 1; mask < (1U << s.size()); ++mask) {
    std::vector<std::size_t> positions;
    Set t;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if ((mask >> i) & 1U) {
        positions.push_back(i);
        t.push_back(s[i]);
      }
    }
    keyed.push_back({{t.size(), positions}, t});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<Set> out;
  for (const auto& [key, t] : keyed) out.push_back(t);
  return out;
}

// The computations of one expansion in the order of their numbers, as
// their definitions say: nocp each kept set S real; vmfc each kept S with
// every non-empty T of S real; cp each monomer alone, then (from order 2)
// every kept set in the basis of every monomer.
std::vector<Computation> defined(const KeptSets& kept, Bsse bsse) {
  std::vector<Computation> out;
  const std::vector<Set> monomers = sets_of_size(kept, 1);
  Set everyone;
  for (const Set& m : monomers) everyone.push_back(m[0]);
  if (bsse == Bsse::cp) {
    for (const Set& m : monomers) out.push_back({m, m});
    if (kept.order < 2) return out;
    for (int k = 1; k <= kept.order; ++k)
      for (const Set& s : sets_of_size(kept, k)) out.push_back({s, everyone});
    return out;
  }
  for (int k = 1; k <= kept.order; ++k) {
    for (const Set& s : sets_of_size(kept, k)) {
      if (bsse == Bsse::nocp) {
        out.push_back({s, s});
      } else {
        for (const Set& t : subsets(s)) out.push_back({t, s});
      }
    }
  }
  return out;
}

// Several expansions: the first's, then those of the next not computed yet.
std::vector<Computation> defined(const KeptSets& kept, const std::vector<Bsse>& list) {
  std::vector<Computation> out;
  std::set<Computation> seen;
  for (const Bsse b : list)
    for (const Computation& c : defined(kept, b))
      if (seen.insert(c).second) out.push_back(c);
  return out;
}

std::vector<Computation> listed(const KeptSets& kept, const std::vector<Bsse>& list) {
  std::vector<Computation> out;
  for (const Job& job : list_jobs(kept, list)) {
    std::array<int32_t, LARGEST_ORDER> real{};
    const int n = real_monomers(kept, job, real);
    const std::span<const int32_t> basis = job_basis(kept, job);
    out.push_back({Set(real.begin(), real.begin() + n), Set(basis.begin(), basis.end())});
  }
  return out;
}

KeptSets every_set(int32_t monomers, int order) {
  KeptSets kept;
  EXPECT_TRUE(find_kept_sets(monomers, order, Cutoffs{}, {}, 1'000'000, kept));
  return kept;
}

// Monomers 1-2-3-4-5 in a chain, each pair of neighbours within the cutoff
// and 1-3 too, no other: the dimers 12 13 23 34 45 and the one trimer whose
// every pair is close, 123.
KeptSets chain(int order) {
  Cutoffs cut;
  cut.any = true;
  for (double& r : cut.of_size) r = 1.5;
  const std::vector<MonomerPair> pairs = {
      {1, 2, 1.0}, {1, 3, 1.0}, {2, 3, 1.0}, {3, 4, 1.0}, {4, 5, 1.0}};
  KeptSets kept;
  EXPECT_TRUE(find_kept_sets(5, order, cut, pairs, 1'000'000, kept));
  return kept;
}

TEST(Jobs, EveryJobInTheOrderOfItsNumber) {
  const std::vector<std::vector<Bsse>> lists = {
      {Bsse::nocp},           {Bsse::vmfc},           {Bsse::cp},
      {Bsse::nocp, Bsse::cp}, {Bsse::cp, Bsse::nocp}, {Bsse::cp, Bsse::nocp, Bsse::vmfc},
      {Bsse::vmfc, Bsse::cp}};
  const std::pair<int32_t, int> systems[] = {{1, 1}, {3, 1}, {3, 2}, {3, 3},
                                             {4, 2}, {4, 3}, {5, 5}, {6, 4}};
  for (const auto& [monomers, order] : systems) {
    const KeptSets kept = every_set(monomers, order);
    for (const std::vector<Bsse>& list : lists) {
      const std::vector<Computation> expected = defined(kept, list);
      EXPECT_EQ(listed(kept, list), expected)
          << monomers << " monomers, order " << order << ", " << bsse_list_word(list);
      EXPECT_EQ(job_count(kept, list), static_cast<int64_t>(expected.size()))
          << monomers << " monomers, order " << order << ", " << bsse_list_word(list);
    }
  }
  for (const int order : {2, 3}) {
    const KeptSets kept = chain(order);
    for (const std::vector<Bsse>& list : lists) {
      EXPECT_EQ(listed(kept, list), defined(kept, list))
          << "chain, order " << order << ", " << bsse_list_word(list);
      EXPECT_EQ(job_count(kept, list), static_cast<int64_t>(defined(kept, list).size()));
    }
  }
}

// The counts by hand. 3 monomers to order 2: nocp 3 + 3 = 6; vmfc 3 + 3 x 3
// = 12; cp 3 alone + 6 in the basis of all three = 9; nocp then cp 6 + 6 =
// 12 (the monomers once). 4 to order 4: nocp 15; vmfc 4 + 6 x 3 + 4 x 7 +
// 15 = 65; cp 4 + 15 = 19; cp then nocp 19 + 6 + 4 = 29 (the dimers and
// trimers real; the monomers and the whole set once). The chain to order 3:
// 5 + 5 + 1 = 11 sets; vmfc 5 + 5 x 3 + 7 = 27.
TEST(Jobs, CountsByHand) {
  struct Case {
    KeptSets kept;
    std::vector<Bsse> list;
    int64_t jobs;
  };
  const Case cases[] = {
      {every_set(3, 2), {Bsse::nocp}, 6},  {every_set(3, 2), {Bsse::vmfc}, 12},
      {every_set(3, 2), {Bsse::cp}, 9},    {every_set(3, 2), {Bsse::nocp, Bsse::cp}, 12},
      {every_set(4, 4), {Bsse::nocp}, 15}, {every_set(4, 4), {Bsse::vmfc}, 65},
      {every_set(4, 4), {Bsse::cp}, 19},   {every_set(4, 4), {Bsse::cp, Bsse::nocp}, 29},
      {chain(3), {Bsse::nocp}, 11},        {chain(3), {Bsse::vmfc}, 27},
      {every_set(5, 1), {Bsse::cp}, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(job_count(c.kept, c.list), c.jobs) << bsse_list_word(c.list) << " " << c.jobs;
    EXPECT_EQ(static_cast<int64_t>(list_jobs(c.kept, c.list).size()), c.jobs);
  }
}

// The job's monomers: S, or every monomer for a job in the whole basis;
// its real members picked by their bits.
TEST(Jobs, TheMonomersOfAJob) {
  const KeptSets kept = every_set(4, 3);
  std::array<int32_t, LARGEST_ORDER> real{};
  // The trimers in order: 123, 124, 134, 234; the second, members 1 and 4
  // real (bits 0 and 2).
  const Job vmfc_job{1, 3, 0b101, false};
  EXPECT_EQ(
      std::vector<int32_t>(job_basis(kept, vmfc_job).begin(), job_basis(kept, vmfc_job).end()),
      (std::vector<int32_t>{1, 2, 4}));
  ASSERT_EQ(real_monomers(kept, vmfc_job, real), 2);
  EXPECT_EQ(real[0], 1);
  EXPECT_EQ(real[1], 4);
  const Job whole{4, 2, 0b11, true};  // the dimers: 12 13 14 23 24 34; the fifth
  EXPECT_EQ(std::vector<int32_t>(job_basis(kept, whole).begin(), job_basis(kept, whole).end()),
            (std::vector<int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(real_monomers(kept, whole, real), 2);
  EXPECT_EQ(real[0], 2);
  EXPECT_EQ(real[1], 4);
}

}  // namespace
