// The levels of an expansion: their orders, the composition of their sums,
// and their jobs.
#include "mbe/sets/levels.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "tool/text.h"

namespace quindrelax {

namespace {

bool parse_order(std::string_view text, int32_t& order) {
  const std::optional<int32_t> given = whole_integer<int32_t>(text);
  if (!given || *given < 1 || *given > LARGEST_ORDER) return false;
  order = *given;
  return true;
}

// The kept sets through a lower order: the same sets, so that a job of
// these is a job of kept.
KeptSets through_order(const KeptSets& kept, int32_t order) {
  KeptSets sub;
  sub.order = std::min<int>(kept.order, order);
  for (int k = 1; k <= sub.order; ++k) {
    sub.of_size[static_cast<std::size_t>(k)] = kept.of_size[static_cast<std::size_t>(k)];
    sub.added[static_cast<std::size_t>(k)] = kept.added[static_cast<std::size_t>(k)];
  }
  return sub;
}

std::size_t basis_size_of(const KeptSets& kept, const Job& job) {
  return job.whole ? static_cast<std::size_t>(set_count(kept, 1)) : job.size;
}

bool whole_kept_in(const KeptSets& kept) {
  const auto monomers = static_cast<int32_t>(set_count(kept, 1));
  return monomers <= kept.order && set_count(kept, monomers) > 0;
}

}  // namespace

bool parse_level_orders(std::string_view text, LevelOrders& orders) {
  const std::size_t dash = text.find('-');
  LevelOrders o;
  if (!parse_order(text.substr(0, dash), o.first)) return false;
  o.last = o.first;
  if (dash != std::string_view::npos && !parse_order(text.substr(dash + 1), o.last)) return false;
  if (o.last < o.first) return false;
  orders = o;
  return true;
}

std::string level_orders_text(LevelOrders orders) {
  return orders.first == orders.last
             ? std::to_string(orders.first)
             : std::to_string(orders.first) + "-" + std::to_string(orders.last);
}

std::string levels_problem(std::span<const LevelOrders> levels) {
  int32_t next = 1;
  for (const LevelOrders& l : levels) {
    if (l.first != next)
      return l.first < next ? "order " + std::to_string(l.first) + " is given two levels"
                            : "no level gives order " + std::to_string(next);
    next = l.last + 1;
  }
  if (levels.empty()) return "no level is given";
  return {};
}

std::vector<LevelWeight> level_weights(std::span<const LevelOrders> levels, bool supersystem,
                                       int32_t monomers, int32_t n) {
  std::vector<LevelWeight> weights;
  if (levels.empty()) return weights;
  const int32_t top = levels.back().last;
  const bool whole = supersystem && n == monomers && monomers > top;
  const int32_t through = whole ? top : n;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].first > through) break;
    weights.push_back({i, std::min(through, levels[i].last), 1});
  }
  if (whole) {
    weights.push_back({levels.size(), monomers, 1});
    weights.push_back({levels.size(), top, -1});
  }
  return weights;
}

std::vector<int32_t> level_report_orders(std::span<const LevelOrders> levels, bool supersystem,
                                         int32_t monomers) {
  std::vector<int32_t> orders;
  const int32_t top = levels.empty() ? 0 : levels.back().last;
  for (int32_t n = 1; n <= top; ++n) orders.push_back(n);
  if (supersystem && monomers > top) orders.push_back(monomers);
  return orders;
}

bool level_has_job(Bsse bsse, LevelOrders orders, int32_t monomers, bool whole_kept,
                   std::size_t real, std::size_t basis) {
  const auto first = static_cast<std::size_t>(orders.first);
  const auto last = static_cast<std::size_t>(orders.last);
  const auto everyone = static_cast<std::size_t>(monomers);
  // nocp and vmfc hold the basis of every monomer only when it is a kept set.
  const bool a_kept_basis = basis <= last && (basis < everyone || whole_kept);
  switch (bsse) {
    case Bsse::nocp:
      return real == basis && a_kept_basis;
    case Bsse::vmfc:
      return a_kept_basis && basis >= first;
    case Bsse::cp:
      return (first == 1 && real == 1 && basis == 1) ||
             (last >= 2 && basis == everyone && real <= last);
  }
  return false;
}

bool supersystem_has_job(int32_t top, int32_t monomers, std::size_t real, std::size_t basis) {
  return real == basis &&
         (basis == static_cast<std::size_t>(monomers) || basis <= static_cast<std::size_t>(top));
}

bool leveled_expansion_has_job(Bsse bsse, std::span<const LevelOrders> levels, std::size_t level,
                               int32_t monomers, bool whole_kept, std::size_t real,
                               std::size_t basis) {
  if (level >= levels.size())
    return !levels.empty() && supersystem_has_job(levels.back().last, monomers, real, basis);
  return level_has_job(bsse, levels[level], monomers, whole_kept, real, basis);
}

std::vector<Job> list_level_jobs(const KeptSets& kept, std::span<const Bsse> list,
                                 LevelOrders orders, uint8_t level) {
  const KeptSets sub = through_order(kept, orders.last);
  const auto monomers = static_cast<int32_t>(set_count(kept, 1));
  const bool whole = whole_kept_in(sub);
  std::vector<Job> jobs;
  for (Job job : list_jobs(sub, list)) {
    const auto real = static_cast<std::size_t>(std::popcount(job.real));
    const std::size_t basis = basis_size_of(sub, job);
    const bool needed = std::any_of(list.begin(), list.end(), [&](Bsse b) {
      return level_has_job(b, orders, monomers, whole, real, basis);
    });
    if (!needed) continue;
    job.level = level;
    jobs.push_back(job);
  }
  return jobs;
}

std::vector<Job> list_supersystem_jobs(const KeptSets& kept, int32_t top, uint8_t level) {
  const KeptSets sub = through_order(kept, top);
  std::vector<Job> jobs = list_jobs(sub, Bsse::nocp);
  Job whole;
  whole.everyone = true;
  jobs.push_back(whole);
  for (Job& job : jobs) job.level = level;
  return jobs;
}

}  // namespace quindrelax
