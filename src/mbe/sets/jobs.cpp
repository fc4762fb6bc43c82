// Numbering the jobs of the kept sets.
#include "mbe/sets/jobs.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace quindrelax {

namespace {

// The non-empty subsets of a set of k members as bits, ordered as the sets
// are: by size, then by their members' positions.
std::vector<uint16_t> subsets_in_order(int k) {
  // Each mask with its key: the size, then the positions of its members
  // (the lowest first), padded past the size.
  std::vector<std::pair<std::array<uint8_t, LARGEST_ORDER + 1>, uint16_t>> keyed;
  for (unsigned mask = 1; mask < (1U << k); ++mask) {
    std::array<uint8_t, LARGEST_ORDER + 1> key{};
    key[0] = static_cast<uint8_t>(std::popcount(mask));
    std::size_t n = 1;
    for (int i = 0; i < k; ++i)
      if ((mask >> i) & 1U) key[n++] = static_cast<uint8_t>(i);
    keyed.emplace_back(key, static_cast<uint16_t>(mask));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint16_t> masks;
  masks.reserve(keyed.size());
  for (const auto& [key, mask] : keyed) masks.push_back(mask);
  return masks;
}

int32_t monomers_of(const KeptSets& kept) {
  return static_cast<int32_t>(set_count(kept, 1));
}

// Whether the set of every monomer is a kept set.
bool whole_kept(const KeptSets& kept) {
  const int32_t monomers = monomers_of(kept);
  return monomers <= kept.order && set_count(kept, monomers) > 0;
}

// Whether an expansion before `at` in the list has the job.
bool earlier_has(const KeptSets& kept, std::span<const Bsse> list, std::size_t at, std::size_t real,
                 std::size_t basis) {
  for (std::size_t i = 0; i < at; ++i)
    if (expansion_has_job(list[i], kept.order, monomers_of(kept), whole_kept(kept), real, basis))
      return true;
  return false;
}

// Calls emit(job) for every job of one expansion, in the order of their
// numbers; with first_only for those of the first set of each size only.
template <class Emit>
void each_job(const KeptSets& kept, Bsse bsse, bool first_only, Emit emit) {
  const auto sets_of = [&](int k) {
    return first_only ? std::min<int64_t>(1, set_count(kept, k)) : set_count(kept, k);
  };
  if (bsse == Bsse::cp) {
    const int64_t monomers = sets_of(1);
    for (int64_t s = 0; s < monomers; ++s) emit(Job{s, 1, 1, false});
    if (kept.order < 2) return;
    for (int k = 1; k <= kept.order; ++k) {
      const auto all = static_cast<uint16_t>((1U << k) - 1);
      const int64_t sets = sets_of(k);
      for (int64_t s = 0; s < sets; ++s) emit(Job{s, static_cast<uint8_t>(k), all, true});
    }
    return;
  }
  for (int k = 1; k <= kept.order; ++k) {
    const int64_t sets = sets_of(k);
    if (sets == 0) continue;
    const auto all = static_cast<uint16_t>((1U << k) - 1);
    const std::vector<uint16_t> masks =
        bsse == Bsse::vmfc ? subsets_in_order(k) : std::vector<uint16_t>{all};
    for (int64_t s = 0; s < sets; ++s) {
      for (uint16_t mask : masks) emit(Job{s, static_cast<uint8_t>(k), mask, false});
    }
  }
}

std::size_t basis_size(const KeptSets& kept, const Job& job) {
  return job.whole ? static_cast<std::size_t>(monomers_of(kept)) : job.size;
}

}  // namespace

std::string_view bsse_word(Bsse bsse) {
  switch (bsse) {
    case Bsse::vmfc:
      return "vmfc";
    case Bsse::cp:
      return "cp";
    case Bsse::nocp:
      break;
  }
  return "nocp";
}

bool bsse_of_word(std::string_view word, Bsse& bsse) {
  for (const Bsse b : {Bsse::nocp, Bsse::vmfc, Bsse::cp}) {
    if (word != bsse_word(b)) continue;
    bsse = b;
    return true;
  }
  return false;
}

std::string bsse_list_word(std::span<const Bsse> list) {
  std::string text;
  for (const Bsse b : list) {
    if (!text.empty()) text += ',';
    text += bsse_word(b);
  }
  return text;
}

bool parse_bsse_list(std::string_view text, std::vector<Bsse>& list) {
  list.clear();
  for (;;) {
    const std::size_t comma = text.find(',');
    Bsse b{};
    if (!bsse_of_word(text.substr(0, comma), b)) return false;
    if (std::find(list.begin(), list.end(), b) != list.end()) return false;
    list.push_back(b);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool expansion_has_job(Bsse bsse, int order, int32_t monomers, bool whole_kept, std::size_t real,
                       std::size_t basis) {
  const auto largest = static_cast<std::size_t>(order);
  const auto everyone = static_cast<std::size_t>(monomers);
  // nocp and vmfc hold the basis of every monomer only when it is a kept set.
  const bool a_kept_basis = basis <= largest && (basis < everyone || whole_kept);
  switch (bsse) {
    case Bsse::nocp:
      return real == basis && a_kept_basis;
    case Bsse::vmfc:
      return a_kept_basis;
    case Bsse::cp:
      return (real == 1 && basis == 1) || (order >= 2 && basis == everyone && real <= largest);
  }
  return false;
}

int64_t job_count(const KeptSets& kept, Bsse bsse) {
  return job_count(kept, std::span<const Bsse>(&bsse, 1));
}

int64_t job_count(const KeptSets& kept, std::span<const Bsse> list) {
  int64_t jobs = 0;
  for (std::size_t at = 0; at < list.size(); ++at) {
    // The jobs of one set differ only in their real members: counted by
    // the first set of each size, times the sets.
    each_job(kept, list[at], true, [&](const Job& job) {
      if (!earlier_has(kept, list, at, static_cast<std::size_t>(std::popcount(job.real)),
                       basis_size(kept, job)))
        jobs += set_count(kept, job.size);
    });
  }
  return jobs;
}

std::vector<Job> list_jobs(const KeptSets& kept, Bsse bsse) {
  return list_jobs(kept, std::span<const Bsse>(&bsse, 1));
}

std::vector<Job> list_jobs(const KeptSets& kept, std::span<const Bsse> list) {
  std::vector<Job> jobs;
  jobs.reserve(static_cast<std::size_t>(job_count(kept, list)));
  for (std::size_t at = 0; at < list.size(); ++at) {
    each_job(kept, list[at], false, [&](const Job& job) {
      if (!earlier_has(kept, list, at, static_cast<std::size_t>(std::popcount(job.real)),
                       basis_size(kept, job)))
        jobs.push_back(job);
    });
  }
  return jobs;
}

std::span<const int32_t> job_basis(const KeptSets& kept, const Job& job) {
  if (job.whole || job.everyone) return kept.of_size[1];
  const std::vector<int32_t>& sets = kept.of_size[job.size];
  return std::span<const int32_t>(sets).subspan(static_cast<std::size_t>(job.set) * job.size,
                                                job.size);
}

int real_monomers(const KeptSets& kept, const Job& job, std::array<int32_t, LARGEST_ORDER>& out) {
  const std::vector<int32_t>& sets = kept.of_size[job.size];
  const std::span<const int32_t> set = std::span<const int32_t>(sets).subspan(
      static_cast<std::size_t>(job.set) * job.size, job.size);
  int n = 0;
  for (int i = 0; i < job.size; ++i) {
    if ((job.real >> i) & 1U) out[static_cast<std::size_t>(n++)] = set[static_cast<std::size_t>(i)];
  }
  return n;
}

}  // namespace quindrelax
