// Monomer distances through the cell grid, and the sets within the cutoffs
// as the cliques of the graph of close pairs.
#include "mbe/sets/kept_sets.h"

#include <algorithm>

namespace quindrelax {

namespace {

// The neighbours above each monomer within one cutoff: next[first[a]] ..
// next[first[a + 1] - 1] are the monomers b > a close to a, ascending.
struct Forward {
  std::vector<std::size_t> first;
  std::vector<int32_t> next;
};

Forward forward_within(int32_t monomers, std::span<const MonomerPair> pairs, double cutoff) {
  Forward f;
  const double cutoff2 = cutoff * cutoff;
  f.first.assign(static_cast<std::size_t>(monomers) + 2, 0);
  for (const MonomerPair& p : pairs) {
    if (p.d2 <= cutoff2) ++f.first[static_cast<std::size_t>(p.a) + 1];
  }
  for (std::size_t a = 1; a < f.first.size(); ++a) f.first[a] += f.first[a - 1];
  f.next.resize(f.first.back());
  std::vector<std::size_t> at(f.first.begin(), f.first.end() - 1);
  // The pairs come ordered by a, then b, so each list comes out ascending.
  for (const MonomerPair& p : pairs) {
    if (p.d2 <= cutoff2) f.next[at[static_cast<std::size_t>(p.a)]++] = p.b;
  }
  return f;
}

std::span<const int32_t> above(const Forward& f, int32_t a) {
  const std::size_t a0 = static_cast<std::size_t>(a);
  return std::span<const int32_t>(f.next).subspan(f.first[a0], f.first[a0 + 1] - f.first[a0]);
}

// Every k-clique of the graph in ascending order: each set grows by a
// monomer above its last that is close to every member, the candidates
// being the intersection of the members' lists.
struct CliqueWalk {
  const Forward& f;
  int k;
  int64_t limit;
  int64_t& total;
  std::vector<int32_t>& out;
  std::array<int32_t, LARGEST_ORDER> members{};
  std::array<std::vector<int32_t>, LARGEST_ORDER> candidates;

  bool extend(int depth) {
    if (depth == k) {
      if (++total > limit) return false;
      out.insert(out.end(), members.begin(), members.begin() + k);
      return true;
    }
    const std::vector<int32_t>& here = candidates[static_cast<std::size_t>(depth - 1)];
    for (int32_t b : here) {
      members[static_cast<std::size_t>(depth)] = b;
      if (depth + 1 < k) {
        std::vector<int32_t>& next = candidates[static_cast<std::size_t>(depth)];
        next.clear();
        const std::span<const int32_t> of_b = above(f, b);
        std::set_intersection(here.begin(), here.end(), of_b.begin(), of_b.end(),
                              std::back_inserter(next));
        if (next.size() < static_cast<std::size_t>(k - depth - 1)) continue;
      }
      if (!extend(depth + 1)) return false;
    }
    return true;
  }

  bool run(int32_t monomers) {
    for (int32_t a = 1; a <= monomers; ++a) {
      members[0] = a;
      const std::span<const int32_t> of_a = above(f, a);
      candidates[0].assign(of_a.begin(), of_a.end());
      if (candidates[0].size() < static_cast<std::size_t>(k - 1)) continue;
      if (!extend(1)) return false;
    }
    return true;
  }
};

void every_combination(int32_t monomers, int k, std::vector<int32_t>& out) {
  std::array<int32_t, LARGEST_ORDER> set{};
  for (int i = 0; i < k; ++i) set[static_cast<std::size_t>(i)] = i + 1;
  if (k > monomers) return;
  for (;;) {
    out.insert(out.end(), set.begin(), set.begin() + k);
    // The next set in ascending order: raise the last member that can rise.
    int i = k - 1;
    while (i >= 0 && set[static_cast<std::size_t>(i)] == monomers - (k - 1 - i)) --i;
    if (i < 0) return;
    ++set[static_cast<std::size_t>(i)];
    for (int j = i + 1; j < k; ++j) {
      set[static_cast<std::size_t>(j)] = set[static_cast<std::size_t>(j - 1)] + 1;
    }
  }
}

}  // namespace

std::vector<MonomerPair> close_monomer_pairs(std::span<const double> xyz, const Monomers& monomers,
                                             double reach, PairSearch& search) {
  // The monomer of every atom (0: in none), and the atoms of the monomers.
  std::vector<int32_t> monomer_of(xyz.size() / 3, 0);
  std::vector<int32_t> atoms;
  atoms.reserve(monomers.atoms.size());
  for (int32_t k = 1; k <= monomer_count(monomers); ++k) {
    for (int32_t n : monomer_atoms(monomers, k)) {
      monomer_of[static_cast<std::size_t>(n - 1)] = k;
      atoms.push_back(n - 1);
    }
  }
  std::sort(atoms.begin(), atoms.end());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());

  const double reach2 = reach * reach;
  std::vector<MonomerPair> close;
  search = for_each_near_pair(xyz, atoms, reach, [&](int32_t a, int32_t b, double d2) {
    if (!(d2 <= reach2)) return;
    const int32_t ma = monomer_of[static_cast<std::size_t>(a)];
    const int32_t mb = monomer_of[static_cast<std::size_t>(b)];
    if (ma == mb) return;
    close.push_back({std::min(ma, mb), std::max(ma, mb), d2});
  });
  if (search.too_dense) return {};
  // One entry per pair of monomers, with its shortest distance.
  std::sort(close.begin(), close.end(), [](const MonomerPair& x, const MonomerPair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.d2 < y.d2;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < close.size(); ++i) {
    if (kept > 0 && close[kept - 1].a == close[i].a && close[kept - 1].b == close[i].b) continue;
    close[kept++] = close[i];
  }
  close.resize(kept);
  close.shrink_to_fit();
  return close;
}

bool find_kept_sets(int32_t monomers, int order, const Cutoffs& cutoffs,
                    std::span<const MonomerPair> pairs, int64_t limit, KeptSets& kept) {
  kept = KeptSets{};
  kept.order = order;
  int64_t total = 0;
  if (!cutoffs.any) {
    for (int k = 1; k <= order; ++k) {
      total += choose_up_to(monomers, k, limit);
      if (total > limit) return false;
    }
    for (int k = 1; k <= order; ++k) {
      std::vector<int32_t>& out = kept.of_size[static_cast<std::size_t>(k)];
      out.reserve(static_cast<std::size_t>(choose_up_to(monomers, k, limit)) *
                  static_cast<std::size_t>(k));
      every_combination(monomers, k, out);
    }
    return true;
  }
  total = monomers;
  if (total > limit) return false;
  every_combination(monomers, 1, kept.of_size[1]);
  for (int k = 2; k <= order; ++k) {
    const Forward f = forward_within(monomers, pairs, cutoffs.of_size[static_cast<std::size_t>(k)]);
    CliqueWalk walk{f, k, limit, total, kept.of_size[static_cast<std::size_t>(k)], {}, {}};
    if (!walk.run(monomers)) {
      kept = KeptSets{};
      return false;
    }
  }
  return true;
}

namespace {

using Tuple = std::array<int32_t, LARGEST_ORDER>;

// The sets of size k as tuples (members past k zero).
std::vector<Tuple> tuples_of(const KeptSets& kept, int k) {
  const std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
  std::vector<Tuple> out(flat.size() / static_cast<std::size_t>(k), Tuple{});
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (int j = 0; j < k; ++j) {
      out[i][static_cast<std::size_t>(j)] =
          flat[i * static_cast<std::size_t>(k) + static_cast<std::size_t>(j)];
    }
  }
  return out;
}

// The subset of a set of k members without its member at position drop.
Tuple without(const Tuple& set, int k, int drop) {
  Tuple out{};
  int n = 0;
  for (int j = 0; j < k; ++j) {
    if (j != drop) out[static_cast<std::size_t>(n++)] = set[static_cast<std::size_t>(j)];
  }
  return out;
}

}  // namespace

bool close_under_subsets(KeptSets& kept, int64_t limit) {
  int64_t total = 0;
  for (int k = 1; k <= kept.order; ++k) total += set_count(kept, k);
  // From the largest sets down: once the sets of size k + 1 are closed,
  // the subsets of size k of each of them are all the subsets of that size
  // of every larger set, so dropping one member at a time is enough.
  for (int k = kept.order - 1; k >= 1; --k) {
    const std::vector<Tuple> larger = tuples_of(kept, k + 1);
    std::vector<Tuple> sets = tuples_of(kept, k);
    const std::size_t before = sets.size();
    for (const Tuple& set : larger) {
      for (int drop = 0; drop <= k; ++drop) sets.push_back(without(set, k + 1, drop));
    }
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    const auto added = static_cast<int64_t>(sets.size() - before);
    total += added;
    if (total > limit) {
      kept = KeptSets{};
      return false;
    }
    kept.added[static_cast<std::size_t>(k)] += added;
    if (added == 0) continue;
    std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
    flat.clear();
    flat.reserve(sets.size() * static_cast<std::size_t>(k));
    for (const Tuple& set : sets) flat.insert(flat.end(), set.begin(), set.begin() + k);
  }
  return true;
}

bool closed_under_subsets(const KeptSets& kept) {
  for (int k = kept.order - 1; k >= 1; --k) {
    const std::vector<Tuple> sets = tuples_of(kept, k);  // ascending
    for (const Tuple& set : tuples_of(kept, k + 1)) {
      for (int drop = 0; drop <= k; ++drop) {
        if (!std::binary_search(sets.begin(), sets.end(), without(set, k + 1, drop))) return false;
      }
    }
  }
  return true;
}

int64_t choose_up_to(int64_t n, int k, int64_t limit) {
  if (k > n) return 0;
  // Exact step by step: c * (n - i) / (i + 1) stays whole.
  int64_t c = 1;
  for (int i = 0; i < k; ++i) {
    c = c * (n - i) / (i + 1);
    if (c > limit) return limit + 1;
  }
  return c;
}

std::vector<int32_t> subset_by_mask(std::span<const int32_t> set, uint32_t mask) {
  std::vector<int32_t> out;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (mask & (1U << i)) out.push_back(set[i]);
  return out;
}

}  // namespace quindrelax
