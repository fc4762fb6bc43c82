// collect --gradient and --hessian: each job's derivatives (from a file of
// them, or from its log) carried to the system's atoms and summed into the
// gradient and Hessian of every order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mbe/collect/collect_report.h"
#include "mbe/collect/derivative_sums.h"
#include "mbe/collect/derivatives_file.h"
#include "mbe/collect/job_atom_map.h"
#include "mbe/collect/sums.h"
#include "mbe/folder/manifest.h"
#include "tool/refusal.h"

namespace quindrelax {

// What collect was asked for beyond the energies.
struct DerivativesAsked {
  bool gradient = false;
  bool hessian = false;
  std::string gradients_file;  // --gradients, or empty: the logs
  std::string hessians_file;   // --hessians, or empty: the logs
  bool any() const { return gradient || hessian; }
};

// The system's atoms and the files given, read once before the jobs.
struct DerivativeSources {
  SystemAtoms system;
  std::map<int32_t, GivenDerivative> gradients;
  std::map<int32_t, GivenDerivative> hessians;
};

// Reads the system's atoms of the folder and the files of asked; a
// refusal when one cannot be read.
Refused read_derivative_sources(const Manifest& m, const std::string& dir,
                                const DerivativesAsked& asked, DerivativeSources& sources);

// The derivatives of the job of row, its lines mapped (those of the files
// moved out of sources, each job's read once); false with why (the job's
// failure, named) when they cannot be had.
bool job_derivatives(const ManifestRow& row, const std::string& dir, const DerivativesAsked& asked,
                     DerivativeSources& sources, JobDerivatives& out, std::string& why);

// why without the job's own file at its head, for the lines of failures
// that group the jobs of one reason.
std::string reason_of(const ManifestRow& row, const std::string& why);

// The gradient and Hessian of each order of orders, summed from jobs[j]
// with coefficients[i][j], the coefficient of job j's energy in the total
// of orders[i] (job_coefficients, multilevel_coefficients); a refusal when
// a sum overflows.
Refused sum_derivatives(const std::vector<std::vector<int64_t>>& coefficients,
                        const std::vector<JobDerivatives>& jobs, const DerivativesAsked& asked,
                        int32_t atoms, std::vector<OrderEnergy>& orders);

// The gradient and Hessian of each order of orders, summed over the
// monomers' atoms, put in the system file's atom order (ascending number;
// atoms of no monomer have no row), each order's atoms the system's number
// of each row; labels the rows' labels, in the same order.
void in_system_order(const SystemAtoms& system, std::vector<OrderEnergy>& orders,
                     std::vector<std::string>& labels);

}  // namespace quindrelax
