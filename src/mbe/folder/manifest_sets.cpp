// Checking the sets of a manifest.
#include "mbe/folder/manifest_sets.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"
#include "mbe/sets/levels.h"
#include "tool/plural.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

using Set = std::vector<int32_t>;

// The line of a job's row: the first line, the header row, then the rows
// in the order of the jobs.
std::size_t row_line(int32_t job) {
  return static_cast<std::size_t>(job) + 2;
}

std::string at_row(std::string_view path, int32_t job, const std::string& what) {
  return file_place(path, static_cast<int64_t>(row_line(job))) + what;
}

// The rows of a folder of levels: each a job of an expansion of the first
// line at its level's orders (or of the supersystem), each computation
// (real monomers, basis, level) once, and the supersystem's whole system
// there. That every subset a level's terms need has its job is held by the
// sums, which refuse a missing one by name.
std::string levels_problem_of(const Manifest& m, std::string_view path,
                              const std::vector<Bsse>& list, const std::string& again) {
  int32_t monomers = 0;
  for (const ManifestRow& r : m.rows) monomers = std::max(monomers, r.basis.back());
  std::map<std::string, LevelOrders> orders;
  for (const ManifestLevel& l : m.levels) orders[l.name] = l.orders;
  // The set of every monomer is a kept set of a level when a job of it
  // holds it real.
  std::set<std::string> whole_kept;
  for (const ManifestRow& r : m.rows)
    if (r.fragments.size() == static_cast<std::size_t>(monomers) && r.level != m.supersystem)
      whole_kept.insert(r.level);
  std::map<std::tuple<Set, Set, std::string>, int32_t> jobs;
  bool whole_system = false;
  for (const ManifestRow& r : m.rows) {
    const bool supersystem = !m.supersystem.empty() && r.level == m.supersystem;
    const bool of_some =
        supersystem
            ? supersystem_has_job(m.order, monomers, r.fragments.size(), r.basis.size())
            : std::any_of(list.begin(), list.end(), [&](Bsse b) {
                return level_has_job(b, orders.at(r.level), monomers, whole_kept.contains(r.level),
                                     r.fragments.size(), r.basis.size());
              });
    if (!of_some)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) + " holds monomers " +
                        format_monomer_list(r.fragments) + " in the basis of " +
                        format_monomer_list(r.basis) + ", a job of no expansion of bsse=" + m.bsse +
                        " at its level " + r.level + again);
    if (supersystem && r.fragments.size() == static_cast<std::size_t>(monomers))
      whole_system = true;
    const auto [at, inserted] = jobs.emplace(std::make_tuple(r.fragments, r.basis, r.level), r.job);
    if (!inserted)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) + " repeats job " + std::to_string(at->second) +
                        " (monomers " + format_monomer_list(r.fragments) + " in the basis of " +
                        format_monomer_list(r.basis) + " at the level " + r.level + ")");
  }
  if (!m.supersystem.empty() && !whole_system)
    return c_name(path) + ":1: no job holds the whole system at the supersystem's level " +
           m.supersystem + again;
  if (m.cutoff != "none") return {};
  // Without cutoffs every combination of the monomers is kept: each level
  // has the jobs its terms need of them, each once, so counting them is
  // enough. More sets than rows cannot all have their jobs.
  KeptSets every;
  if (!find_kept_sets(monomers, m.order, Cutoffs{}, {}, static_cast<int64_t>(m.rows.size()), every))
    return c_name(path) + ":1: the " + plural(monomers, "monomer makes ", "monomers make ") +
           "more sets than the manifest has rows (cutoff=none keeps them all)" + again;
  std::vector<std::string> names;
  for (const ManifestLevel& l : m.levels) names.push_back(l.name);
  if (!m.supersystem.empty()) names.push_back(m.supersystem);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t due =
        i < m.levels.size()
            ? list_level_jobs(every, list, m.levels[i].orders, static_cast<uint8_t>(i)).size()
            : list_supersystem_jobs(every, m.order, static_cast<uint8_t>(i)).size();
    const auto held = static_cast<std::size_t>(std::count_if(
        m.rows.begin(), m.rows.end(), [&](const ManifestRow& r) { return r.level == names[i]; }));
    if (held != due)
      return c_name(path) + ":1: the level " + names[i] + " has " +
             plural(static_cast<int64_t>(held), "job", "jobs") + ", where its orders need " +
             std::to_string(due) + " of " + plural(monomers, "monomer", "monomers") +
             " (cutoff=none keeps every set)" + again;
  }
  return {};
}

}  // namespace

std::string manifest_sets_problem(const Manifest& m, std::string_view path, std::string* note) {
  const std::string again = "; write the jobs again, or restore jobs.tsv as write made it";
  if (m.declared_rows < 0 || m.declared_digest.empty()) {
    if (note != nullptr)
      *note = file_place(path) +
              "has no rows= and digest= on its first line (written by an earlier "
              "version): an edit of it cannot be told";
  } else if (m.declared_rows != static_cast<int64_t>(m.rows.size())) {
    return file_place(path, static_cast<int64_t>(m.rows.size() + 3)) +
           std::to_string(m.rows.size()) +
           " rows, where the first line says rows=" + std::to_string(m.declared_rows) +
           " (cut short, or edited)" + again;
  } else if (m.declared_digest != m.rows_digest) {
    return file_place(path, 1) + "the rows are not those of digest=" + m.declared_digest +
           " (edited: they give " + m.rows_digest + ")" + again;
  }
  std::vector<Bsse> list;
  if (!parse_bsse_list(m.bsse, list))
    return file_place(path, 1) + "bsse=" + m.bsse + " names no expansion" + again;
  if (!m.levels.empty()) return levels_problem_of(m, path, list, again);
  const auto has = [&](Bsse b) { return std::find(list.begin(), list.end(), b) != list.end(); };
  const bool vmfc = has(Bsse::vmfc), nocp = has(Bsse::nocp), cp = has(Bsse::cp);
  const bool alone = list.size() == 1;
  int32_t monomers = 0;
  for (const ManifestRow& r : m.rows) monomers = std::max(monomers, r.basis.back());
  // The set of every monomer is kept when a job holds it real.
  const bool whole_kept = std::any_of(m.rows.begin(), m.rows.end(), [&](const ManifestRow& r) {
    return r.fragments.size() == static_cast<std::size_t>(monomers);
  });
  // The job of each (real monomers, basis), and the first job of each
  // basis of at most order monomers (the kept sets of nocp and vmfc).
  std::map<std::pair<Set, Set>, int32_t> jobs;
  std::map<Set, int32_t> bases;
  // cp: the sets in the basis of every monomer.
  std::map<Set, int32_t> whole;
  for (const ManifestRow& r : m.rows) {
    const bool of_some = std::any_of(list.begin(), list.end(), [&](Bsse b) {
      return expansion_has_job(b, m.order, monomers, whole_kept, r.fragments.size(),
                               r.basis.size());
    });
    const bool too_large = r.fragments.size() > static_cast<std::size_t>(LARGEST_ORDER) ||
                           (r.basis.size() > static_cast<std::size_t>(LARGEST_ORDER) &&
                            r.basis.size() != static_cast<std::size_t>(monomers));
    if ((!cp && r.basis.size() > static_cast<std::size_t>(m.order)) || too_large)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) + " holds monomers " +
                        format_monomer_list(r.basis) + ", more than the order " +
                        std::to_string(m.order) + " of the first line");
    if (alone && nocp && r.fragments != r.basis)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) +
                        " has ghost atoms, in an expansion without counterpoise (bsse=nocp)");
    if (!of_some)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) + " holds monomers " +
                        format_monomer_list(r.fragments) + " in the basis of " +
                        format_monomer_list(r.basis) + ", a job of no expansion of bsse=" + m.bsse +
                        " to order " + std::to_string(m.order));
    const auto [at, inserted] = jobs.emplace(std::make_pair(r.fragments, r.basis), r.job);
    if (!inserted)
      return at_row(path, r.job,
                    "job " + std::to_string(r.job) + " repeats job " + std::to_string(at->second) +
                        " (monomers " + format_monomer_list(r.fragments) + " in the basis of " +
                        format_monomer_list(r.basis) + ")");
    if (r.basis.size() <= static_cast<std::size_t>(m.order) &&
        (r.basis.size() < static_cast<std::size_t>(monomers) || whole_kept))
      bases.emplace(r.basis, r.job);
    if (cp && m.order >= 2 && r.basis.size() == static_cast<std::size_t>(monomers))
      whole.emplace(r.fragments, r.job);
  }
  for (const auto& [basis, job] : nocp || vmfc ? bases : std::map<Set, int32_t>{}) {
    const uint32_t all = (1U << basis.size()) - 1;
    for (uint32_t mask = 1; mask <= all; ++mask) {
      const Set part = subset_by_mask(basis, mask);
      // vmfc: every part in the basis of the set; both kinds: every subset
      // a set of its own (its job with its own atoms only).
      if (vmfc && !jobs.contains({part, basis}))
        return at_row(path, job,
                      "no job holds monomers " + format_monomer_list(part) + " in the basis of " +
                          format_monomer_list(basis) + " (job " + std::to_string(job) +
                          "'s basis): a vmfc set needs every part of it in its basis");
      if (mask != all && !jobs.contains({part, part}))
        return at_row(path, job,
                      "job " + std::to_string(job) + " holds the set " +
                          format_monomer_list(basis) + ", but no job holds its subset " +
                          format_monomer_list(part) +
                          ": the increment of a set needs every subset (a manifest of an "
                          "earlier version, or edited)" +
                          again);
    }
  }
  if (cp) {
    Set everyone;
    for (int32_t k = 1; k <= monomers; ++k) everyone.push_back(k);
    for (int32_t k = 1; k <= monomers; ++k) {
      const Set one{k};
      if (!jobs.contains({one, one}))
        return c_name(path) + ":1: no job holds monomer " + std::to_string(k) +
               " alone, which the total energies of cp need" + again;
      if (m.order >= 2 && !whole.contains(one))
        return c_name(path) + ":1: no job holds monomer " + std::to_string(k) +
               " in the basis of every monomer, which cp needs" + again;
    }
    for (const auto& [set, job] : whole) {
      const uint32_t all = (1U << set.size()) - 1;
      for (uint32_t mask = 1; mask < all; ++mask) {
        const Set part = subset_by_mask(set, mask);
        if (!whole.contains(part))
          return at_row(path, job,
                        "job " + std::to_string(job) + " holds the set " +
                            format_monomer_list(set) +
                            " in the basis of every monomer, but no job holds its subset " +
                            format_monomer_list(part) + " in that basis" + again);
      }
    }
  }
  if (m.cutoff == "none") {
    // Without cutoffs every combination of the monomers up to the order;
    // each set is there once, so counting them is enough.
    std::vector<int64_t> of_size(static_cast<std::size_t>(m.order) + 1, 0);
    for (const auto& [set, job] : nocp || vmfc || m.order < 2 ? bases : whole)
      if (set.size() <= static_cast<std::size_t>(m.order)) ++of_size[set.size()];
    for (int32_t k = 1; k <= m.order; ++k) {
      const int64_t due =
          choose_up_to(monomers, static_cast<int>(k), static_cast<int64_t>(m.rows.size()));
      if (of_size[static_cast<std::size_t>(k)] != due)
        return c_name(path) + ":1: the " + plural(monomers, "monomer makes ", "monomers make ") +
               (due > static_cast<int64_t>(m.rows.size())
                    ? "more sets of " + std::to_string(k) + " than it has rows"
                    : plural(due, "set", "sets") + " of " + std::to_string(k)) +
               " (cutoff=none keeps them all), the rows hold " +
               std::to_string(of_size[static_cast<std::size_t>(k)]) + again;
    }
  }
  return {};
}

}  // namespace quindrelax
