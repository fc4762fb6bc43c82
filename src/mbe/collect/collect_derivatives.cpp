// collect --gradient and --hessian.
#include "mbe/collect/collect_derivatives.h"

#include <cmath>
#include <utility>

#include "chem/route_units.h"
#include "mbe/collect/orientation.h"
#include "mbe/folder/bounded_read.h"
#include "mbe/folder/formatted_checkpoint.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/log_forces.h"
#include "mbe/folder/manifest_geometry.h"
#include "mbe/folder/monomer_atoms.h"
#include "mbe/folder/route_energy.h"
#include "tool/text.h"

namespace quindrelax {

Refused read_derivative_sources(const Manifest& m, const std::string& dir,
                                const DerivativesAsked& asked, DerivativeSources& sources) {
  bool missing_record = false;
  std::string error = read_system_atoms(m, dir, sources.system, missing_record);
  if (missing_record)
    return Refusal{file_line(dir),
                   "no " + std::string(MONOMERS_NAME) +
                       ": the folder was written before write recorded which atoms of the "
                       "system file each monomer holds, and without it the gradient's rows "
                       "cannot be given to the system's atoms (the monomers' order is not the "
                       "system file's)",
                   "write the folder again (quindrelax-mbe write, the same answers and "
                   "template: its job files are the same) and move the logs and checkpoints "
                   "into it; collect without --gradient and --hessian sums its energies as "
                   "it is"};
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

namespace {

// A checkpoint's atoms within this of the job file's are the job's: the job
// file has 8 decimals, the checkpoint 9 significant digits (bohr), so that
// the same atoms differ by 1e-7 bohr at most at 10 bohr from the origin;
// the atoms of a checkpoint of another geometry differ by more.
double same_place(const std::vector<double>& xyz) {
  double largest = 0;
  for (double x : xyz) largest = std::fmax(largest, std::fabs(x));
  return 1e-6 + 1e-8 * largest;
}

bool exists(const std::string& path) {
  std::string why;
  return is_regular_file(path, why);
}

// The log of the job: its .log, else its .out.
std::string log_of(const std::string& dir, const ManifestRow& row) {
  const std::string log = path_in(dir, job_stem(row) + ".log");
  return exists(log) ? log : path_in(dir, job_stem(row) + ".out");
}

// The job's route (its last step's) computes the derivative asked.
bool route_computes(const std::string& dir, const ManifestRow& row, Derivative kind,
                    std::string& why) {
  const std::string path = path_in(dir, row.file);
  std::string text;
  if (!read_regular_file(path, LARGEST_JOB_FILE, text, why)) {
    why = c_name(path) + ": cannot be read for its route: " + why;
    return false;
  }
  if (const std::string moving = route_moving_atoms(text); !moving.empty()) {
    // The sum needs every job at the system's geometry.
    why = c_name(path) + ": the route " + single_quoted(moving) + std::string(MOVES_ATOMS) +
          "; a gradient of the expansion needs Force (or Freq) at the job's own atoms";
    return false;
  }
  const std::string route = last_route(text);
  const bool computes =
      kind == Derivative::gradient ? route_computes_gradient(route) : route_computes_hessian(route);
  if (!computes)
    why = c_name(path) + ": the route " + single_quoted(route) +
          (kind == Derivative::gradient ? " computes no gradient (no Force or Freq)"
                                        : " computes no Hessian (no Freq)");
  return computes;
}

// The gradient of the last Forces table of the log: -forces, a row per
// atom line.
bool gradient_of_log(const std::string& dir, const ManifestRow& row, std::vector<double>& out,
                     std::string& why) {
  const std::string path = log_of(dir, row);
  LogForces forces;
  if (!read_log_forces_file(path, forces, why)) {
    why = c_name(path) + ": cannot be read for its forces: " + why;
    return false;
  }
  if (!forces.fault.empty()) {
    why = file_place(path) + forces.fault;
    return false;
  }
  if (!forces.found) {
    why = file_place(path) + "no Forces (Hartrees/Bohr) table in the last job step";
    return false;
  }
  const auto rows = static_cast<int64_t>(forces.atomic_numbers.size());
  if (rows != row.atoms) {
    why = file_place(path) + "the forces table of line " + std::to_string(forces.line) + " has " +
          std::to_string(rows) + " rows for the job's " + std::to_string(row.atoms) +
          " atom lines" +
          (row.fragments != row.basis && rows < row.atoms
               ? ": none for its ghost centres, whose basis functions move with them"
               : "");
    return false;
  }
  out.clear();
  for (double f : forces.forces) out.push_back(-f);
  return true;
}

// The gradient and Hessian of the job's formatted checkpoint, carried from
// the standard orientation to the input one (the job file's).
bool derivatives_of_checkpoint(const std::string& dir, const ManifestRow& row,
                               const std::string& path, const DerivativesAsked& asked,
                               JobDerivatives& out, std::string& why) {
  FormattedCheckpoint fchk;
  CheckpointParts parts;
  parts.gradient = asked.gradient;
  parts.force_constants = asked.hessian;
  if (!read_formatted_checkpoint_file(path, fchk, why, parts)) return false;
  if (!fchk.atoms || *fchk.atoms != row.atoms ||
      fchk.coordinates.size() != 3 * static_cast<std::size_t>(row.atoms)) {
    why = c_name(path) + ": " + (fchk.atoms ? std::to_string(*fchk.atoms) : std::string("no")) +
          " atoms, not the job's " + std::to_string(row.atoms) +
          " atom lines (a checkpoint of another job, or ghost centres left out)";
    return false;
  }
  std::vector<double> input;
  if (!read_job_atoms(path_in(dir, row.file), input) || input.size() != fchk.coordinates.size()) {
    why = c_name(path_in(dir, row.file)) + ": its atom lines cannot be read";
    return false;
  }
  for (double& x : input) x /= BOHR_IN_ANGSTROM;
  const Orientation o = fit_orientation(input, fchk.coordinates);
  if (o.residual > same_place(fchk.coordinates)) {
    why = c_name(path) + ": its atoms are not those of " + c_name(path_in(dir, row.file)) +
          " in any orientation (an atom " + fixed_text(o.residual, 6) +
          " bohr away): a checkpoint of another job";
    return false;
  }
  if (asked.gradient) {
    if (fchk.gradient.empty()) {
      why = c_name(path) + ": no Cartesian Gradient";
      return false;
    }
    out.gradient = gradient_in_input(o, fchk.gradient);
  }
  if (asked.hessian) {
    if (fchk.force_constants.empty()) {
      why = c_name(path) + ": no Cartesian Force Constants";
      return false;
    }
    const std::size_t size = 3 * static_cast<std::size_t>(row.atoms);
    std::vector<double> full(size * size);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i)
      for (std::size_t j = 0; j <= i; ++j)
        full[i * size + j] = full[j * size + i] = fchk.force_constants[k++];
    out.hessian = hessian_in_input(o, full);
  }
  return true;
}

}  // namespace

std::string reason_of(const ManifestRow& row, const std::string& why) {
  // "mbe/job_0003.log: no Forces ..." groups with the other jobs' as
  // "no Forces ..."; a file of another name ("g.txt") is kept.
  const std::size_t colon = why.find(": ");
  if (colon != std::string::npos && why.substr(0, colon).find(job_stem(row)) != std::string::npos)
    return why.substr(colon + 2);
  return why;
}

bool job_derivatives(const ManifestRow& row, const std::string& dir, const DerivativesAsked& asked,
                     DerivativeSources& sources, JobDerivatives& out, std::string& why) {
  out = JobDerivatives{};
  why = job_line_targets(row, dir, sources.system, out.lines);
  if (!why.empty()) return false;
  const bool gradient_of_files = asked.gradient && asked.gradients_file.empty();
  const bool hessian_of_files = asked.hessian && asked.hessians_file.empty();
  if (gradient_of_files && !route_computes(dir, row, Derivative::gradient, why)) return false;
  if (hessian_of_files && !route_computes(dir, row, Derivative::hessian, why)) return false;
  const std::string checkpoint = path_in(dir, job_stem(row) + ".fchk");
  if ((gradient_of_files || hessian_of_files) && exists(checkpoint)) {
    DerivativesAsked from_checkpoint;
    from_checkpoint.gradient = gradient_of_files;
    from_checkpoint.hessian = hessian_of_files;
    if (!derivatives_of_checkpoint(dir, row, checkpoint, from_checkpoint, out, why)) return false;
  } else if (hessian_of_files) {
    why = "no formatted checkpoint " + c_name(checkpoint) +
          ": the Hessian is read from one (formchk), or give --hessians FILE";
    return false;
  } else if (gradient_of_files && !gradient_of_log(dir, row, out.gradient, why)) {
    return false;
  }
  if (asked.gradient && !asked.gradients_file.empty()) {
    const auto found = sources.gradients.find(row.job);
    if (found == sources.gradients.end()) {
      why = "no gradient in " + c_name(asked.gradients_file);
      return false;
    }
    out.gradient = std::move(found->second.values);
  }
  if (asked.hessian && !asked.hessians_file.empty()) {
    const auto found = sources.hessians.find(row.job);
    if (found == sources.hessians.end()) {
      why = "no Hessian in " + c_name(asked.hessians_file);
      return false;
    }
    out.hessian = std::move(found->second.values);
  }
  return true;
}

Refused sum_derivatives(const std::vector<std::vector<int64_t>>& coefficients,
                        const std::vector<JobDerivatives>& jobs, const DerivativesAsked& asked,
                        int32_t atoms, std::vector<OrderEnergy>& orders) {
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

void in_system_order(const SystemAtoms& system, std::vector<OrderEnergy>& orders,
                     std::vector<std::string>& labels) {
  const std::vector<int32_t> order = system_order(system);
  const std::size_t n = order.size();
  labels.clear();
  std::vector<int32_t> numbers;
  for (int32_t a : order) {
    labels.push_back(system.labels[static_cast<std::size_t>(a)]);
    numbers.push_back(system.number[static_cast<std::size_t>(a)]);
  }
  for (OrderEnergy& e : orders) {
    if (e.gradient.empty() && e.hessian.empty()) continue;
    e.atoms = numbers;
    if (e.gradient.size() == 3 * n) {
      std::vector<double> g(3 * n);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c)
          g[3 * i + c] = e.gradient[3 * static_cast<std::size_t>(order[i]) + c];
      e.gradient = std::move(g);
    }
    if (e.hessian.size() == 9 * n * n) {
      const std::size_t w = 3 * n;
      std::vector<double> h(w * w);
      for (std::size_t i = 0; i < w; ++i) {
        const std::size_t from_i = 3 * static_cast<std::size_t>(order[i / 3]) + i % 3;
        for (std::size_t j = 0; j < w; ++j)
          h[i * w + j] = e.hessian[from_i * w + 3 * static_cast<std::size_t>(order[j / 3]) + j % 3];
      }
      e.hessian = std::move(h);
    }
  }
}

}  // namespace quindrelax
