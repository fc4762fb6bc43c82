// The kept sets of a manifest from the atoms of its monomers' job files.
#include "mbe/folder/manifest_geometry.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <vector>

#include "chem/charge_line.h"
#include "chem/route_units.h"
#include "mbe/folder/bounded_read.h"
#include "mbe/folder/job_state.h"
#include "mbe/sets/kept_sets.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

using Set = std::vector<int32_t>;

// Coordinates are written with 8 decimals: a distance read back is within
// this of the one write compared with its cutoff.
constexpr double MARGIN = 1e-6;

bool number(std::string_view word, double& value) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

// "3.3,4" into the cutoff of each size 2 .. order.
bool read_cutoffs(std::string_view text, int32_t order, Cutoffs& cut) {
  cut.any = true;
  std::vector<double> given;
  while (true) {
    const std::size_t comma = text.find(',');
    double r = 0;
    if (!number(text.substr(0, comma), r) || !(r > 0)) return false;
    given.push_back(r);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (static_cast<int32_t>(given.size()) > std::max(order - 1, 1)) return false;
  for (int k = 2; k <= LARGEST_ORDER; ++k)
    cut.of_size[static_cast<std::size_t>(k)] =
        given[std::min(static_cast<std::size_t>(k - 2), given.size() - 1)];
  return true;
}

// The sets the cutoffs keep, with every subset, as sorted lists.
bool kept_family(int32_t count, int32_t order, const Cutoffs& cut, const std::vector<double>& xyz,
                 const Monomers& monomers, std::set<Set>& family) {
  double reach = 0;
  for (int k = 2; k <= order; ++k)
    reach = std::max(reach, cut.of_size[static_cast<std::size_t>(k)]);
  PairSearch search;
  const std::vector<MonomerPair> pairs = close_monomer_pairs(xyz, monomers, reach, search);
  if (search.too_dense) return false;
  KeptSets kept;
  const int64_t limit = 100'000'000;
  if (!find_kept_sets(count, order, cut, pairs, limit, kept) || !close_under_subsets(kept, limit))
    return false;
  for (int k = 1; k <= order; ++k) {
    const std::vector<int32_t>& flat = kept.of_size[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < flat.size(); i += static_cast<std::size_t>(k))
      family.insert(Set(flat.begin() + static_cast<std::ptrdiff_t>(i),
                        flat.begin() + static_cast<std::ptrdiff_t>(i) + k));
  }
  return true;
}

}  // namespace

bool read_job_atoms(const std::string& path, std::vector<double>& xyz,
                    std::vector<std::string>* labels) {
  std::string text, why;
  if (!read_regular_file(path, LARGEST_JOB_FILE, text, why)) return false;
  const JobSteps steps = read_job_steps(text);
  if (steps.steps.empty() || steps.steps.front().charge_line == 0) return false;
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }
  const JobStep& step = steps.steps.front();
  std::string route;
  for (auto i = static_cast<std::size_t>(step.route_line - 1);
       i < lines.size() && !only_blanks(lines[i]); ++i)
    route += std::string(lines[i]) + " ";
  const double unit = route_in_bohr(route) ? BOHR_IN_ANGSTROM : 1.0;
  for (auto i = static_cast<std::size_t>(step.charge_line); i < lines.size(); ++i) {
    if (only_blanks(lines[i])) break;
    const std::vector<std::string_view> w = words(lines[i]);
    double x = 0, y = 0, z = 0;
    if (w.size() < 4 || !number(w[w.size() - 3], x) || !number(w[w.size() - 2], y) ||
        !number(w[w.size() - 1], z))
      return false;
    xyz.insert(xyz.end(), {x * unit, y * unit, z * unit});
    if (labels != nullptr) labels->emplace_back(w.front());
  }
  return true;
}

std::string manifest_geometry_problem(const Manifest& m, const std::string& dir,
                                      std::string_view path) {
  if (m.cutoff == "none" || m.caps || m.order < 2) return {};
  Cutoffs cut;
  if (!read_cutoffs(m.cutoff, m.order, cut))
    return c_name(path) + ":1: cutoff=" + m.cutoff + " is not a list of at most " +
           std::to_string(std::max(m.order - 1, 1)) +
           " positive distances (order=" + std::to_string(m.order) + ")";
  // The job of each monomer alone, and the first job of each set.
  std::map<int32_t, const ManifestRow*> alone;
  std::map<Set, int32_t> first_job;
  int32_t count = 0;
  for (const ManifestRow& r : m.rows) count = std::max(count, r.basis.back());
  for (const ManifestRow& r : m.rows) {
    // The whole system of a supersystem is no set the cutoffs keep.
    if (!m.supersystem.empty() && r.level == m.supersystem &&
        r.basis.size() > static_cast<std::size_t>(m.order))
      continue;
    if (r.basis.size() == 1) alone.emplace(r.basis[0], &r);
    // The set of a job is its basis; of a job of cp in the basis of every
    // monomer, its real monomers (the set the cutoffs kept).
    const bool in_whole_basis =
        r.basis.size() == static_cast<std::size_t>(count) && r.fragments != r.basis;
    first_job.emplace(in_whole_basis ? r.fragments : r.basis, r.job);
  }
  // The atoms of monomer k as its own job file gives them.
  std::vector<double> xyz;
  Monomers monomers;
  int32_t atom = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const auto found = alone.find(k);
    if (found == alone.end()) return {};  // the sets check names the missing monomer
    const std::size_t before = xyz.size();
    if (!read_job_atoms(path_in(dir, found->second->file), xyz)) return {};
    for (std::size_t i = before; i < xyz.size(); i += 3) monomers.atoms.push_back(++atom);
    monomers.start.push_back(monomers.atoms.size());
  }
  // Within the cutoffs less the margin: these sets must be there; within
  // them and the margin: no other set may be.
  Cutoffs tight = cut, loose = cut;
  for (int k = 2; k <= LARGEST_ORDER; ++k) {
    tight.of_size[static_cast<std::size_t>(k)] -= MARGIN;
    loose.of_size[static_cast<std::size_t>(k)] += MARGIN;
  }
  std::set<Set> required, allowed;
  if (!kept_family(count, m.order, tight, xyz, monomers, required) ||
      !kept_family(count, m.order, loose, xyz, monomers, allowed))
    return {};
  const std::string again = "; write the jobs again, or restore jobs.tsv as write made it";
  for (const Set& s : required) {
    if (!first_job.contains(s))
      return c_name(path) + ":1: the monomers " + format_monomer_list(s) +
             " lie within cutoff=" + m.cutoff +
             " by the atoms of their job files, but no job holds them (rows removed, or the "
             "first line edited)" +
             again;
  }
  for (const auto& [s, job] : first_job) {
    if (!allowed.contains(s))
      return c_name(path) + ":" + std::to_string(job + 2) + ": job " + std::to_string(job) +
             " holds the monomers " + format_monomer_list(s) +
             ", which are not within cutoff=" + m.cutoff +
             " by the atoms of their job files (the first line edited?)" + again;
  }
  return {};
}

}  // namespace quindrelax
