// The gradients and Hessians of the expansion, compensated.
#include "mbe/collect/derivative_sums.h"

#include <cmath>
#include <cstddef>

#include "mbe/collect/sums.h"

namespace quindrelax {

namespace {

// a * b added exactly: the rounded product and what it rounded away (fma).
void add_product(CompensatedSum& sum, double a, double b) {
  const double p = a * b;
  sum.add(p);
  sum.add(std::fma(a, b, -p));
}

// The (atom, weight) pairs of one line: one, or two for a cap.
template <class Each>
void for_each_target(const LineTarget& t, Each each) {
  if (t.atom >= 0) each(t.atom, t.weight);
  if (t.other >= 0) each(t.other, t.other_weight);
}

std::vector<double> values_of(const std::vector<CompensatedSum>& sums) {
  std::vector<double> out;
  out.reserve(sums.size());
  for (const CompensatedSum& s : sums) out.push_back(s.value());
  return out;
}

}  // namespace

std::vector<std::vector<double>> sum_gradients(
    const std::vector<std::vector<int64_t>>& coefficients, const std::vector<JobDerivatives>& jobs,
    int32_t atoms) {
  std::vector<std::vector<double>> out;
  for (const std::vector<int64_t>& c : coefficients) {
    std::vector<CompensatedSum> sums(3 * static_cast<std::size_t>(atoms));
    for (std::size_t j = 0; j < jobs.size() && j < c.size(); ++j) {
      if (c[j] == 0) continue;
      const JobDerivatives& job = jobs[j];
      for (std::size_t line = 0; line < job.lines.size(); ++line) {
        for_each_target(job.lines[line], [&](int32_t atom, double weight) {
          const double factor = static_cast<double>(c[j]) * weight;
          for (std::size_t d = 0; d < 3; ++d)
            add_product(sums[3 * static_cast<std::size_t>(atom) + d], factor,
                        job.gradient[3 * line + d]);
        });
      }
    }
    out.push_back(values_of(sums));
  }
  return out;
}

std::vector<std::vector<double>> sum_hessians(const std::vector<std::vector<int64_t>>& coefficients,
                                              const std::vector<JobDerivatives>& jobs,
                                              int32_t atoms) {
  std::vector<std::vector<double>> out;
  const std::size_t size = 3 * static_cast<std::size_t>(atoms);
  for (const std::vector<int64_t>& c : coefficients) {
    std::vector<CompensatedSum> sums(size * size);
    for (std::size_t j = 0; j < jobs.size() && j < c.size(); ++j) {
      if (c[j] == 0) continue;
      const JobDerivatives& job = jobs[j];
      const std::size_t n = 3 * job.lines.size();
      for (std::size_t a = 0; a < job.lines.size(); ++a) {
        for_each_target(job.lines[a], [&](int32_t atom_a, double weight_a) {
          for (std::size_t b = 0; b < job.lines.size(); ++b) {
            for_each_target(job.lines[b], [&](int32_t atom_b, double weight_b) {
              const double factor = static_cast<double>(c[j]) * weight_a * weight_b;
              for (std::size_t p = 0; p < 3; ++p) {
                const std::size_t row = 3 * static_cast<std::size_t>(atom_a) + p;
                for (std::size_t q = 0; q < 3; ++q)
                  add_product(sums[row * size + 3 * static_cast<std::size_t>(atom_b) + q], factor,
                              job.hessian[(3 * a + p) * n + 3 * b + q]);
              }
            });
          }
        });
      }
    }
    out.push_back(values_of(sums));
  }
  return out;
}

}  // namespace quindrelax
