// The system's atoms of a job folder and the targets of each job's lines.
#include "mbe/collect/job_atom_map.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <algorithm>
#include <array>
#include <map>

#include "chem/caps.h"
#include "chem/elements.h"
#include "mbe/folder/bounded_read.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/monomer_atoms.h"
#include "mbe/folder/manifest_geometry.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// Coordinates are written with 8 decimals (in angstrom or bohr): a cap's
// place and X-H length read back are within this of those write computed.
constexpr double CAP_MARGIN = 1e-5;

double distance(const double* a, const double* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

std::string job_name(const ManifestRow& row) {
  return "job " + std::to_string(row.job);
}

}  // namespace

std::string read_system_atoms(const Manifest& m, const std::string& dir, SystemAtoms& out,
                              bool& missing_record) {
  out = SystemAtoms{};
  missing_record = false;
  const std::string record_path = path_in(dir, std::string(MONOMERS_NAME));
  std::string text, why;
  if (!is_regular_file(record_path, why)) {
    missing_record = true;
    return c_name(record_path) + ": " + why;
  }
  if (!read_regular_file(record_path, LARGEST_JOB_FILE, text, why))
    return c_name(record_path) + ": cannot be read: " + why;
  MonomerRecord record;
  if (std::string problem = parse_monomers(text, record_path, record); !problem.empty())
    return problem;
  int32_t monomers = 0;
  for (const ManifestRow& r : m.rows) monomers = std::max(monomers, r.basis.back());
  if (static_cast<std::size_t>(monomers) != record.atoms.size())
    return c_name(record_path) + ": " + std::to_string(record.atoms.size()) +
           " monomers, but jobs.tsv's jobs hold " + std::to_string(monomers) +
           ": the record of another folder";
  out.system_atoms = record.system_atoms;
  std::map<int32_t, const ManifestRow*> alone;
  for (const ManifestRow& r : m.rows)
    if (r.basis.size() == 1 && r.fragments == r.basis) alone.emplace(r.basis.front(), &r);
  for (int32_t k = 1; k <= monomers; ++k) {
    const auto found = alone.find(k);
    if (found == alone.end()) return "no job holds monomer " + std::to_string(k) + " alone";
    const ManifestRow& r = *found->second;
    const int64_t count = r.atoms - std::max<int64_t>(r.caps, 0);
    std::vector<double> xyz;
    std::vector<std::string> labels;
    const std::string path = path_in(dir, r.file);
    if (!read_job_atoms(path, xyz, &labels) || static_cast<int64_t>(labels.size()) != r.atoms)
      return c_name(path) + " (monomer " + std::to_string(k) +
             " alone): its atom lines cannot be read as jobs.tsv counts them (" +
             std::to_string(r.atoms) + ")";
    const std::vector<int32_t>& numbers = record.atoms[static_cast<std::size_t>(k - 1)];
    if (static_cast<int64_t>(numbers.size()) != count)
      return c_name(record_path) + ": monomer " + std::to_string(k) + " has " +
             std::to_string(numbers.size()) + " atoms, but its job " + c_name(path) + " " +
             std::to_string(count) + ": the record of another folder";
    out.number.insert(out.number.end(), numbers.begin(), numbers.end());
    out.first.push_back(out.atoms);
    out.count.push_back(static_cast<int32_t>(count));
    out.atoms += static_cast<int32_t>(count);
    out.labels.insert(out.labels.end(), labels.begin(), labels.begin() + count);
    out.xyz.insert(out.xyz.end(), xyz.begin(), xyz.begin() + 3 * count);
  }
  return {};
}

std::vector<int32_t> system_order(const SystemAtoms& system) {
  std::vector<int32_t> order(system.number.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return system.number[static_cast<std::size_t>(a)] < system.number[static_cast<std::size_t>(b)];
  });
  return order;
}

std::string job_line_targets(const ManifestRow& row, const std::string& dir,
                             const SystemAtoms& system, std::vector<LineTarget>& out) {
  out.clear();
  std::vector<bool> real(static_cast<std::size_t>(system.atoms), false);
  for (int32_t m : row.basis) {
    const auto k = static_cast<std::size_t>(m - 1);
    if (k >= system.count.size()) return job_name(row) + " holds monomer " + std::to_string(m);
    bool is_real = false;
    for (int32_t f : row.fragments) is_real = is_real || f == m;
    for (int32_t a = 0; a < system.count[k]; ++a) {
      out.push_back({system.first[k] + a, 1, -1, 0});
      real[static_cast<std::size_t>(system.first[k] + a)] = is_real;
    }
  }
  const int64_t caps = std::max<int64_t>(row.caps, 0);
  if (static_cast<int64_t>(out.size()) + caps != row.atoms)
    return job_name(row) + " has " + std::to_string(row.atoms) + " atoms in jobs.tsv, not the " +
           std::to_string(out.size()) + " of its monomers and its " + std::to_string(caps) +
           " caps";
  if (caps == 0) return {};
  std::vector<double> xyz;
  const std::string path = path_in(dir, row.file);
  if (!read_job_atoms(path, xyz) || static_cast<int64_t>(xyz.size()) != 3 * row.atoms)
    return c_name(path) + ": its atom lines cannot be read for the places of its caps";
  for (int64_t c = 0; c < caps; ++c) {
    const double* p = &xyz[3 * (out.size())];
    int32_t x = -1, y = -1;
    double g = 0, nearest = std::numeric_limits<double>::infinity();
    for (int32_t a = 0; a < system.atoms; ++a) {
      if (!real[static_cast<std::size_t>(a)]) continue;
      const double* xa = &system.xyz[3 * static_cast<std::size_t>(a)];
      const LabelReading element = read_label(system.labels[static_cast<std::size_t>(a)]);
      if (element.kind != LabelReading::element) continue;
      const double length = cap_bond_length(element.Z);
      if (std::fabs(distance(p, xa) - length) > CAP_MARGIN) continue;
      for (int32_t b = 0; b < system.atoms; ++b) {
        if (real[static_cast<std::size_t>(b)]) continue;
        const double* yb = &system.xyz[3 * static_cast<std::size_t>(b)];
        const double d = distance(xa, yb);
        if (!(d > 0) || d >= nearest) continue;
        const std::array<double, 3> placed = cap_position(xa, yb, length / d);
        if (distance(placed.data(), p) > CAP_MARGIN) continue;
        x = a, y = b, g = length / d, nearest = d;
      }
    }
    if (x < 0)
      return c_name(path) + ": cap " + std::to_string(c + 1) + " (atom line " +
             std::to_string(out.size() + 1) +
             ") caps no bond from a real atom to an atom of another monomer (a bond to an "
             "atom of no monomer, or to a periodic image): its gradient cannot be carried "
             "back";
    out.push_back({x, 1 - g, y, g});
  }
  return {};
}

}  // namespace quindrelax
