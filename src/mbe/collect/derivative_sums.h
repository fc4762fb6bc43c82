// The gradients and Hessians of the expansion: each job's derivatives
// carried to the system's atoms and summed with the coefficient of the job's
// energy in E(n) (job_coefficients), compensated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quindrelax {

// Where one atom line of a job goes among the system's atoms (from 0): a
// real or ghost atom is the atom itself (weight 1); a hydrogen cap at
// X + g (Y - X) moves with X and Y, dP/dX = (1 - g), dP/dY = g, so that its
// gradient goes to X with weight 1 - g and to Y with weight g.
struct LineTarget {
  int32_t atom = -1;
  double weight = 1;
  int32_t other = -1;  // Y of a cap, or -1
  double other_weight = 0;
};

// The derivatives of one job in the order of its atom lines: gradient
// 3 per line (x, y, z), hessian (3n) x (3n) row by row, in hartree and bohr.
struct JobDerivatives {
  std::vector<LineTarget> lines;
  std::vector<double> gradient;
  std::vector<double> hessian;
};

// The gradient of E(n) for n from 1 to the orders of coefficients: 3 per
// system atom, gradients[n - 1]. jobs[j] is the job of coefficients[.][j].
// sum over j of c_j(n) times the job's gradient carried by its lines, each
// component one compensated sum of the exact products.
std::vector<std::vector<double>> sum_gradients(
    const std::vector<std::vector<int64_t>>& coefficients, const std::vector<JobDerivatives>& jobs,
    int32_t atoms);

// The Hessian of E(n) in the same way, 3N x 3N row by row per order: each
// job's Hessian carried on both sides by the same linear map, H = J^T h J
// (J the weights of its lines, constant g for the caps).
std::vector<std::vector<double>> sum_hessians(const std::vector<std::vector<int64_t>>& coefficients,
                                              const std::vector<JobDerivatives>& jobs,
                                              int32_t atoms);

}  // namespace quindrelax
