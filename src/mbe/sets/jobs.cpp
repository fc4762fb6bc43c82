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

}  // namespace

std::string_view bsse_word(Bsse bsse) {
  return bsse == Bsse::vmfc ? "vmfc" : "nocp";
}

int64_t job_count(const KeptSets& kept, Bsse bsse) {
  int64_t jobs = 0;
  for (int k = 1; k <= kept.order; ++k) {
    jobs += set_count(kept, k) * (bsse == Bsse::vmfc ? (int64_t{1} << k) - 1 : 1);
  }
  return jobs;
}

std::vector<Job> list_jobs(const KeptSets& kept, Bsse bsse) {
  std::vector<Job> jobs;
  jobs.reserve(static_cast<std::size_t>(job_count(kept, bsse)));
  for (int k = 1; k <= kept.order; ++k) {
    const auto all = static_cast<uint8_t>((1U << k) - 1);
    const std::vector<uint8_t> masks =
        bsse == Bsse::vmfc ? subsets_in_order(k) : std::vector<uint8_t>{all};
    const int64_t sets = set_count(kept, k);
    for (int64_t s = 0; s < sets; ++s) {
      for (uint8_t mask : masks) jobs.push_back({s, static_cast<uint8_t>(k), mask});
    }
  }
  return jobs;
}

std::span<const int32_t> job_basis(const KeptSets& kept, const Job& job) {
  const std::vector<int32_t>& sets = kept.of_size[job.size];
  return std::span<const int32_t>(sets).subspan(static_cast<std::size_t>(job.set) * job.size,
                                                job.size);
}

int real_monomers(const KeptSets& kept, const Job& job, std::array<int32_t, LARGEST_ORDER>& out) {
  const std::span<const int32_t> basis = job_basis(kept, job);
  int n = 0;
  for (int i = 0; i < job.size; ++i) {
    if (is_real(job, i)) out[static_cast<std::size_t>(n++)] = basis[static_cast<std::size_t>(i)];
  }
  return n;
}

}  // namespace quindrelax
