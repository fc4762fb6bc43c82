// The gradients and Hessians summed from the jobs' with their coefficients:
// known sums, a cap's chain rule against finite differences of a model
// energy, and compensation.
#include "mbe/collect/derivative_sums.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace quindrelax;

namespace {

TEST(DerivativeSums, WeightEachJobsGradientOnItsAtoms) {
  // Two monomers of one atom each and their pair: E(2) = E12, E(1) = E1 + E2.
  JobDerivatives one{{{0}}, {1, 2, 3}, {}};
  JobDerivatives two{{{1}}, {10, 20, 30}, {}};
  JobDerivatives pair{{{0}, {1}}, {100, 200, 300, 400, 500, 600}, {}};
  const std::vector<std::vector<int64_t>> c = {{1, 1, 0}, {0, 0, 1}};
  const auto g = sum_gradients(c, {one, two, pair}, 2);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], (std::vector<double>{1, 2, 3, 10, 20, 30}));
  EXPECT_EQ(g[1], (std::vector<double>{100, 200, 300, 400, 500, 600}));
}

TEST(DerivativeSums, KeepWhatAPlainSumLoses) {
  // 1e16 + 1 - 1e16 from three jobs on one atom.
  JobDerivatives big{{{0}}, {1e16, 0, 0}, {}}, small{{{0}}, {1, 0, 0}, {}};
  const auto g = sum_gradients({{1, 1, -1}}, {big, small, big}, 1);
  EXPECT_EQ(g[0][0], 1);
}

// A model job of four atom lines: atoms 0 and 1 of the system, a ghost of
// atom 2, and a cap at X + g (Y - X), X = atom 1, Y = atom 2. Its energy is a
// sum of pair terms over its lines (the ghost's centre counts as an atom).
constexpr double G = 0.37;

std::vector<double> lines_of(const std::vector<double>& system) {
  std::vector<double> lines(system.begin(), system.begin() + 9);
  for (int d = 0; d < 3; ++d) lines.push_back(system[3 + d] + G * (system[6 + d] - system[3 + d]));
  return lines;
}

double pair_energy(double r) {
  return std::exp(-r) / r - 0.3 / (r * r * r);
}

double model(const std::vector<double>& lines) {
  double e = 0;
  const std::size_t n = lines.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      e += pair_energy(std::hypot(lines[3 * i] - lines[3 * j], lines[3 * i + 1] - lines[3 * j + 1],
                                  lines[3 * i + 2] - lines[3 * j + 2]));
  return e;
}

// Central differences of f at x, step h.
std::vector<double> gradient_of(const std::function<double(const std::vector<double>&)>& f,
                                std::vector<double> x, double h) {
  std::vector<double> g;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double keep = x[i];
    x[i] = keep + h;
    const double up = f(x);
    x[i] = keep - h;
    const double down = f(x);
    x[i] = keep;
    g.push_back((up - down) / (2 * h));
  }
  return g;
}

TEST(DerivativeSums, CarryACapToTheAtomsOfItsBond) {
  const std::vector<double> system = {0, 0, 0, 1.4, 0.2, -0.1, 2.9, -0.3, 0.4};
  const auto energy = [](const std::vector<double>& s) { return model(lines_of(s)); };
  JobDerivatives job;
  job.lines = {{0}, {1}, {2}, {1, 1 - G, 2, G}};
  // The job's own gradient and Hessian on its lines, by differences.
  const std::vector<double> at = lines_of(system);
  job.gradient = gradient_of(model, at, 1e-5);
  for (std::size_t i = 0; i < at.size(); ++i) {
    const auto component = [&](const std::vector<double>& x) {
      return gradient_of(model, x, 1e-4)[i];
    };
    const std::vector<double> row = gradient_of(component, at, 1e-4);
    job.hessian.insert(job.hessian.end(), row.begin(), row.end());
  }
  const auto g = sum_gradients({{2}}, {job}, 3);
  const std::vector<double> expected = gradient_of(energy, system, 1e-5);
  ASSERT_EQ(g[0].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(g[0][i], 2 * expected[i], 1e-8) << i;
  const auto h = sum_hessians({{1}}, {job}, 3);
  ASSERT_EQ(h[0].size(), 81u);
  for (std::size_t i = 0; i < 9; ++i) {
    const auto component = [&](const std::vector<double>& x) {
      return gradient_of(energy, x, 1e-4)[i];
    };
    const std::vector<double> row = gradient_of(component, system, 1e-4);
    for (std::size_t j = 0; j < 9; ++j) EXPECT_NEAR(h[0][9 * i + j], row[j], 1e-5) << i << "," << j;
  }
}

}  // namespace
