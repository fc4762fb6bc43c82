// Numbering the jobs of the kept sets.
#include "mbe/sets/jobs.h"

#include <algorithm>
#include <bit>

namespace quindrelax {

namespace {

// The non-empty subsets of a set of k members as bits, ordered as the sets
// are: by size, then by their members' positions.
std::vector<uint8_t> subsets_in_order(int k) {
  std::vector<uint8_t> masks;
  for (unsigned mask = 1; mask < (1U << k); ++mask) masks.push_back(static_cast<uint8_t>(mask));
  auto positions = [](uint8_t mask) {
    std::vector<int> p;
    for (int i = 0; i < 8; ++i) {
      if ((mask >> i) & 1U) p.push_back(i);
    }
    return p;
  };
  std::sort(masks.begin(), masks.end(), [&](uint8_t a, uint8_t b) {
    if (std::popcount(a) != std::popcount(b)) return std::popcount(a) < std::popcount(b);
    return positions(a) < positions(b);
  });
  return masks;
}

int32_t monomers_of(const KeptSets& kept) {
  return static_cast<int32_t>(set_count(kept, 1));
}

// Whether an expansion before `at` in the list has the job.
bool earlier_has(const KeptSets& kept, std::span<const Bsse> list, std::size_t at, std::size_t real,
                 std::size_t basis) {
  for (std::size_t i = 0; i < at; ++i)
    if (expansion_has_job(list[i], kept.order, monomers_of(kept), real, basis)) return true;
  return false;
}

// Calls emit(job) for every job of one expansion, in the order of their
// numbers.
template <class Emit>
void each_job(const KeptSets& kept, Bsse bsse, Emit emit) {
  if (bsse == Bsse::cp) {
    const int64_t monomers = set_count(kept, 1);
    for (int64_t s = 0; s < monomers; ++s) emit(Job{s, 1, 1, false});
    if (kept.order < 2) return;
    for (int k = 1; k <= kept.order; ++k) {
      const auto all = static_cast<uint8_t>((1U << k) - 1);
      const int64_t sets = set_count(kept, k);
      for (int64_t s = 0; s < sets; ++s) emit(Job{s, static_cast<uint8_t>(k), all, true});
    }
    return;
  }
  for (int k = 1; k <= kept.order; ++k) {
    const auto all = static_cast<uint8_t>((1U << k) - 1);
    const std::vector<uint8_t> masks =
        bsse == Bsse::vmfc ? subsets_in_order(k) : std::vector<uint8_t>{all};
    const int64_t sets = set_count(kept, k);
    for (int64_t s = 0; s < sets; ++s) {
      for (uint8_t mask : masks) emit(Job{s, static_cast<uint8_t>(k), mask, false});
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

bool expansion_has_job(Bsse bsse, int order, int32_t monomers, std::size_t real,
                       std::size_t basis) {
  const auto largest = static_cast<std::size_t>(order);
  switch (bsse) {
    case Bsse::nocp:
      return real == basis && basis <= largest;
    case Bsse::vmfc:
      return basis <= largest;
    case Bsse::cp:
      return (real == 1 && basis == 1) ||
             (order >= 2 && basis == static_cast<std::size_t>(monomers) && real <= largest);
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
    for (int k = 1; k <= kept.order; ++k) {
      const int64_t sets = set_count(kept, k);
      if (sets == 0) continue;
      int64_t of_first = 0;
      each_job(kept, list[at], [&](const Job& job) {
        if (job.size != k || job.set != 0) return;
        if (!earlier_has(kept, list, at, static_cast<std::size_t>(std::popcount(job.real)),
                         basis_size(kept, job)))
          ++of_first;
      });
      jobs += of_first * sets;
    }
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
    each_job(kept, list[at], [&](const Job& job) {
      if (!earlier_has(kept, list, at, static_cast<std::size_t>(std::popcount(job.real)),
                       basis_size(kept, job)))
        jobs.push_back(job);
    });
  }
  return jobs;
}

std::span<const int32_t> job_basis(const KeptSets& kept, const Job& job) {
  if (job.whole) return kept.of_size[1];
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
