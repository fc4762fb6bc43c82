// collect --gradient and --hessian.
#include "mbe/collect/collect_derivatives.h"

#include <cmath>

#include "mbe/folder/job_state.h"
#include "tool/text.h"

namespace quindrelax {

Refused read_derivative_sources(const Manifest& m, const std::string& dir,
                                const DerivativesAsked& asked, DerivativeSources& sources) {
  std::string error = read_system_atoms(m, dir, sources.system);
  if (!error.empty())
    return Refusal{file_line(dir), error,
                   "the gradient is carried to the atoms of the monomers' own jobs"};
  std::vector<int64_t> atoms;
  for (const ManifestRow& row : m.rows) atoms.push_back(row.atoms);
  if (asked.gradient && !asked.gradients_file.empty() &&
      !read_derivatives(asked.gradients_file, Derivative::gradient, atoms, sources.gradients,
                        error))
    return Refusal{"", error, ""};
  if (asked.hessian && !asked.hessians_file.empty() &&
      !read_derivatives(asked.hessians_file, Derivative::hessian, atoms, sources.hessians, error))
    return Refusal{"", error, ""};
  return std::nullopt;
}

bool job_derivatives(const ManifestRow& row, const std::string& dir, const DerivativesAsked& asked,
                     const DerivativeSources& sources, JobDerivatives& out, std::string& why) {
  out = JobDerivatives{};
  why = job_line_targets(row, dir, sources.system, out.lines);
  if (!why.empty()) return false;
  if (asked.gradient) {
    if (asked.gradients_file.empty()) {
      why = "the gradient of a log is not read: give --gradients FILE";
      return false;
    }
    const auto found = sources.gradients.find(row.job);
    if (found == sources.gradients.end()) {
      why = "no gradient in " + c_name(asked.gradients_file);
      return false;
    }
    out.gradient = found->second.values;
  }
  if (asked.hessian) {
    if (asked.hessians_file.empty()) {
      why = "the Hessian of a log is not read: give --hessians FILE";
      return false;
    }
    const auto found = sources.hessians.find(row.job);
    if (found == sources.hessians.end()) {
      why = "no Hessian in " + c_name(asked.hessians_file);
      return false;
    }
    out.hessian = found->second.values;
  }
  return true;
}

Refused sum_derivatives(const std::vector<JobEnergy>& sum_jobs, Bsse bsse,
                        const std::vector<JobDerivatives>& jobs, const DerivativesAsked& asked,
                        int32_t atoms, std::vector<OrderEnergy>& orders) {
  std::vector<std::vector<int64_t>> coefficients;
  std::string error;
  if (!job_coefficients(sum_jobs, bsse, static_cast<int32_t>(orders.size()), coefficients, error))
    return Refusal{"", error, ""};
  if (asked.gradient) {
    const std::vector<std::vector<double>> g = sum_gradients(coefficients, jobs, atoms);
    for (std::size_t n = 0; n < orders.size(); ++n) orders[n].gradient = g[n];
  }
  if (asked.hessian) {
    const std::vector<std::vector<double>> h = sum_hessians(coefficients, jobs, atoms);
    for (std::size_t n = 0; n < orders.size(); ++n) orders[n].hessian = h[n];
  }
  for (const OrderEnergy& e : orders) {
    for (double v : e.gradient)
      if (!std::isfinite(v))
        return Refusal{"", "the gradient of order " + std::to_string(e.order) + " overflows", ""};
    for (double v : e.hessian)
      if (!std::isfinite(v))
        return Refusal{"", "the Hessian of order " + std::to_string(e.order) + " overflows", ""};
  }
  return std::nullopt;
}

}  // namespace quindrelax
