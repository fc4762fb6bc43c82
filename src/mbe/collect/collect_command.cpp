// quindrelax-mbe collect: the energy of every job of a folder, from its
// Gaussian output or from a file of energies, summed into the many-body
// energies of each order; every job that failed named, one line each.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool/cli.h"
#include "mbe/collect/collect_options.h"
#include "mbe/collect/collect_report.h"
#include "mbe/collect/failure_groups.h"
#include "mbe/collect/read_folder.h"
#include "mbe/commands.h"
#include "mbe/collect/energies_file.h"
#include "mbe/folder/folder_names.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/bounded_read.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/route_energy.h"
#include "tool/plural.h"
#include "tool/refusal.h"
#include "mbe/collect/plot_svg.h"
#include "mbe/collect/sums.h"
#include "mbe/sets/levels.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// The picture of the orders, written whole or not at all.
Refused write_plot(const std::string& path, const std::string& svg) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return Refusal{file_line(path), std::string("cannot be written: ") + std::strerror(errno), ""};
  }
  const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return Refusal{file_line(path), "cannot be written whole", ""};
  }
  return std::nullopt;
}

// The kind of energy that the route of the last step of job 1's file asks
// for (every job file is a copy of one template): a refusal that says to
// give --energy where the route does not decide it.
Refused kind_of_route(const std::string& dir, const ManifestRow& row, std::string& kind,
                      std::string& method) {
  const std::string path = path_in(dir, row.file);
  std::string text, why;
  if (!read_regular_file(path, LARGEST_JOB_FILE, text, why))
    return Refusal{file_line(path), "cannot be read: " + why,
                   "the kind of energy comes from its route; or say --energy KEY"};
  const std::string route = last_route(text);
  const RouteEnergy e = route_energy(route);
  if (e.kind.empty())
    return Refusal{
        file_line(path),
        "the route " + single_quoted(route) + " does not decide the energy to read: " + e.why,
        "say --energy KEY (scf, mp2, ccsd(t), ... or a key of the summary archive)"};
  kind = e.kind;
  method = e.method;
  return std::nullopt;
}

// The kind of energy of the route of job 1's file, or empty when it cannot
// be read or does not decide one: with --energy, whether the kind asked is
// the route's (the checkpoints' "Total Energy" holds that one).
std::string route_kind(const std::string& dir, const Manifest& m) {
  std::string text, why;
  if (!read_regular_file(path_in(dir, m.rows.front().file), LARGEST_JOB_FILE, text, why)) return {};
  return route_energy(last_route(text)).kind;
}

// Why the job of row is not at the system's geometry (its job file's route
// moves the atoms), or empty; a job file that cannot be read is left to
// the reading of its log.
std::string moved_atoms_why(const std::string& dir, const ManifestRow& row,
                            const std::string& route) {
  if (route.empty()) return {};
  return c_name(path_in(dir, row.file)) + ": the route " + single_quoted(route) +
         std::string(MOVES_ATOMS);
}

std::string moved_atoms(const std::string& dir, const ManifestRow& row) {
  std::string text, why;
  if (!read_regular_file(path_in(dir, row.file), LARGEST_JOB_FILE, text, why)) return {};
  return moved_atoms_why(dir, row, route_moving_atoms(text));
}

Summed summed(const Manifest& m, const CollectOptions& o, int64_t from_checkpoints) {
  // Of levels, each level's kind by its template ("mp2.gjf: mp2, hf.gjf: scf").
  const std::string kind = m.levels.empty() ? o.kind : o.method;
  return {o.dir,      o.bsse,          m.order, o.energies.empty() ? kind : std::string(),
          o.energies, from_checkpoints};
}

std::string what_was_summed(const Manifest& m, const CollectOptions& o, int64_t from_checkpoints) {
  std::string from = !o.energies.empty() ? "energies of " + c_name(o.energies)
                     : !m.levels.empty()
                         ? "energies of the logs by each level's route (" + c_name(o.method) + ")"
                         : o.kind + " energies of the logs" +
                               (o.method.empty() ? "" : " (the route's " + o.method + ")");
  if (!m.levels.empty()) {
    from += ", levels=";
    for (std::size_t i = 0; i < m.levels.size(); ++i) {
      if (i > 0) from += ',';
      from += level_orders_text(m.levels[i].orders);
      from += ':';
      from += c_name(m.levels[i].name);
    }
    if (!m.supersystem.empty()) from += ", supersystem=" + c_name(m.supersystem);
  }
  if (from_checkpoints > 0)
    from += ", " + std::to_string(from_checkpoints) + " of them from formatted checkpoints";
  return "quindrelax-mbe collect " + c_name(o.dir) + ": " + std::to_string(m.rows.size()) +
         " jobs, " + from + ", bsse=" + o.bsse + (o.bsse == m.bsse ? "" : " (of " + m.bsse + ")") +
         ", order=" + std::to_string(m.order);
}

}  // namespace

int collect_command(int argc, char** argv) {
  CollectOptions o;
  if (int status = parse_collect_options(argc, argv, o); status >= 0) return status;

  Manifest manifest;
  if (const Refused r = read_job_folder(o.dir, manifest)) return refuse(*r);
  std::vector<Bsse> expansions;
  parse_bsse_list(manifest.bsse, expansions);  // read_job_folder has held it
  if (o.bsse.empty()) o.bsse = std::string(bsse_word(expansions.front()));
  Bsse bsse{};
  bsse_of_word(o.bsse, bsse);
  if (std::find(expansions.begin(), expansions.end(), bsse) == expansions.end())
    return refuse({file_line(path_in(o.dir, MANIFEST_NAME)),
                   "holds the jobs of bsse=" + manifest.bsse + ", not those of " + o.bsse,
                   "say --bsse with one of them"});
  // A folder of levels: each job of a level, its index (the supersystem's
  // the number of levels), and the kind of energy each level's route asks.
  const bool leveled = !manifest.levels.empty();
  std::map<std::string, std::size_t> level_index;
  for (std::size_t i = 0; i < manifest.levels.size(); ++i) level_index[manifest.levels[i].name] = i;
  if (!manifest.supersystem.empty()) level_index[manifest.supersystem] = manifest.levels.size();
  std::vector<std::string> level_kinds(level_index.size());
  if (leveled) {
    if (o.kind_given)
      return refuse({file_line(path_in(o.dir, MANIFEST_NAME)),
                     "holds jobs of " + std::to_string(level_index.size()) +
                         " methods, whose energies one --energy cannot name",
                     "leave out --energy: each level's route decides its energy"});
    if (o.energies.empty()) {
      // In the order of the levels, the supersystem last.
      std::vector<std::string> names;
      for (const ManifestLevel& l : manifest.levels) names.push_back(l.name);
      if (!manifest.supersystem.empty()) names.push_back(manifest.supersystem);
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const auto row = std::find_if(manifest.rows.begin(), manifest.rows.end(),
                                      [&](const ManifestRow& r) { return r.level == name; });
        if (row == manifest.rows.end()) continue;
        std::string method;
        if (const Refused r = kind_of_route(o.dir, *row, level_kinds[i], method)) return refuse(*r);
        o.method += (o.method.empty() ? "" : ", ") + name + ": " + level_kinds[i];
      }
    }
  } else if (o.energies.empty() && !o.kind_given) {
    if (const Refused r = kind_of_route(o.dir, manifest.rows.front(), o.kind, o.method))
      return refuse(*r);
  }
  std::map<int32_t, GivenEnergy> given;
  std::string error;
  if (!o.energies.empty() &&
      !read_energies(o.energies, static_cast<int32_t>(manifest.rows.size()), given, error)) {
    return refuse({"", error, ""});
  }

  // Where a job has a formatted checkpoint, its energy is read there.
  // The names of the folder, listed once: every job's outputs, claim and
  // checkpoint are found there, none looked for.
  FolderNames names;
  bool any_checkpoint = false;
  bool highest = !o.kind_given;
  if (o.energies.empty()) {
    names = list_folder(o.dir);
    if (!names.listed)
      return refuse({file_line(o.dir), "cannot be listed: " + names.why,
                     "its formatted checkpoints (.fchk) are looked for there"});
    for (const auto& [name, kind] : names.kinds)
      if (name.ends_with(CHECKPOINT_SUFFIX)) any_checkpoint = true;
    if (any_checkpoint && o.kind_given) highest = route_kind(o.dir, manifest) == o.kind;
  }
  const bool required = o.energies.empty() && folder_makes_checkpoints(o.dir, names);
  int64_t from_checkpoints = 0;

  DerivativeSources derivative_sources;
  if (o.derivatives.any()) {
    if (const Refused r =
            read_derivative_sources(manifest, o.dir, o.derivatives, derivative_sources))
      return refuse(*r);
  }
  std::vector<JobDerivatives> derivatives;

  std::vector<JobEnergy> sum_jobs;
  std::vector<CollectedJob> collected;
  std::vector<FailedJob> failures;
  // --partial: the jobs not collected yet (running, not started), by the
  // size of their set.
  std::vector<std::vector<int32_t>> pending(static_cast<std::size_t>(manifest.order) + 1);
  int32_t monomers = 0;
  for (const ManifestRow& row : manifest.rows) monomers = std::max(monomers, row.basis.back());
  // The set of every monomer is kept when a job holds it real.
  const bool whole_kept =
      std::any_of(manifest.rows.begin(), manifest.rows.end(), [&](const ManifestRow& r) {
        return r.fragments.size() == static_cast<std::size_t>(monomers);
      });
  // The smallest order whose sum needs the job: its set's size, for cp that
  // of its real monomers (a monomer in the basis of every monomer is first
  // needed by the pairs).
  const auto needed_from = [&](const std::vector<int32_t>& fragments,
                               const std::vector<int32_t>& basis) {
    if (bsse != Bsse::cp || basis == fragments) return basis.size();
    return std::max<std::size_t>(2, fragments.size());
  };
  std::vector<LevelOrders> level_orders;
  for (const ManifestLevel& l : manifest.levels) level_orders.push_back(l.orders);
  const bool supersystem = !manifest.supersystem.empty();
  pending.resize(static_cast<std::size_t>(std::max(manifest.order, monomers)) + 1);
  // Of a folder of levels, the smallest order whose total needs the job: at
  // a level of orders a to b, the order of the smallest set of a or more
  // monomers its terms are part of (nocp: the set's size, at least a; vmfc:
  // its basis's; cp: 1 for a monomer alone, else as without levels, at
  // least a); the supersystem's jobs only the order of every monomer.
  const auto needed = [&](const std::vector<int32_t>& fragments, const std::vector<int32_t>& basis,
                          std::size_t level) -> std::size_t {
    if (!leveled) return needed_from(fragments, basis);
    if (level >= level_orders.size()) return static_cast<std::size_t>(monomers);
    const auto first = static_cast<std::size_t>(level_orders[level].first);
    if (bsse == Bsse::vmfc) return basis.size();
    if (bsse == Bsse::cp && fragments.size() == 1 && basis == fragments) return 1;
    return std::max(first, needed_from(fragments, basis));
  };
  // Of a folder of levels, the set of every monomer is a kept set of a level
  // when a job of it holds it real.
  std::vector<bool> whole_of_level(level_index.size(), false);
  for (const ManifestRow& row : manifest.rows)
    if (leveled && row.level != manifest.supersystem &&
        row.fragments.size() == static_cast<std::size_t>(monomers))
      whole_of_level[level_index[row.level]] = true;
  const auto of_summed = [&](const ManifestRow& row) {
    if (!leveled)
      return expansions.size() == 1 || expansion_has_job(bsse, manifest.order, monomers, whole_kept,
                                                         row.fragments.size(), row.basis.size());
    const std::size_t i = level_index[row.level];
    return leveled_expansion_has_job(bsse, level_orders, i, monomers, whole_of_level[i],
                                     row.fragments.size(), row.basis.size());
  };
  for (const ManifestRow& row : manifest.rows) {
    // Of a folder of several expansions, the jobs of the one summed.
    if (!of_summed(row)) continue;
    if (!o.energies.empty()) {
      auto found = given.find(row.job);
      if (found == given.end()) {
        failures.push_back(
            {row.job, "not in " + c_name(o.energies), "not in " + c_name(o.energies)});
        continue;
      }
      collected.push_back(
          {row.job, found->second.energy, o.energies + ":" + std::to_string(found->second.line)});
    } else {
      const bool has_checkpoint =
          any_checkpoint &&
          entry_kind(names, job_stem(row) + std::string(CHECKPOINT_SUFFIX)) != EntryKind::none;
      JobOutcome outcome = read_job_outcome(o.dir, names, row,
                                            leveled ? level_kinds[level_index[row.level]] : o.kind,
                                            {has_checkpoint, highest, required});
      // A job whose route moves the atoms ended at another geometry: its
      // energy is not one of the expansion's, whatever its log says. The
      // input of a job done was read for its steps already; that of any
      // other is read here.
      if (std::string why = outcome.state == JobState::done
                                ? moved_atoms_why(o.dir, row, outcome.moving_route)
                                : moved_atoms(o.dir, row);
          !why.empty()) {
        failures.push_back({row.job, why, reason_of(row, why)});
        continue;
      }
      if (o.partial &&
          (outcome.state == JobState::running || outcome.state == JobState::not_started)) {
        pending[needed(row.fragments, row.basis, leveled ? level_index[row.level] : 0)].push_back(
            row.job);
        continue;
      }
      if (outcome.state != JobState::done) {
        failures.push_back({row.job, outcome.why, outcome.reason});
        continue;
      }
      if (!outcome.checkpoint.empty()) ++from_checkpoints;
      collected.push_back({row.job, outcome.energy,
                           outcome.checkpoint.empty() ? outcome.source : outcome.checkpoint});
    }
    if (o.derivatives.any()) {
      JobDerivatives d;
      std::string why;
      if (!job_derivatives(row, o.dir, o.derivatives, derivative_sources, d, why)) {
        collected.pop_back();
        failures.push_back({row.job, why, reason_of(row, why)});
        continue;
      }
      derivatives.push_back(std::move(d));
    }
    sum_jobs.push_back({row.job, row.fragments, row.basis, collected.back().energy,
                        leveled ? level_index[row.level] : 0});
  }

  if (!failures.empty()) {
    std::vector<JobFailure> told;
    for (const FailedJob& f : failures) told.push_back({f.job, f.why, f.reason});
    for (const std::string& line : failure_lines(told, o.all_failures)) say_error(line);
    say_error(std::to_string(failures.size()) + " of " + std::to_string(manifest.rows.size()) +
              " jobs failed: no totals");
    if (o.json)
      write_out(stdout,
                format_json(summed(manifest, o, from_checkpoints), {}, collected, failures));
    return finish(2);
  }

  // The orders whose jobs are all collected: below the smallest set size
  // with a job still to come.
  int32_t complete = manifest.order;
  int32_t full = manifest.order;
  std::vector<LeftOut> left_out;
  if (!leveled) {
    for (int32_t n = 1; n <= manifest.order; ++n) {
      if (pending[static_cast<std::size_t>(n)].empty()) continue;
      if (complete == manifest.order) complete = n - 1;
    }
    for (int32_t n = complete + 1; n <= manifest.order; ++n)
      left_out.push_back({n, pending[static_cast<std::size_t>(n)]});
  } else {
    // The orders reported, the supersystem's after the levels': every job
    // waits for one of them.
    const std::vector<int32_t> reported = level_report_orders(level_orders, supersystem, monomers);
    full = reported.back();
    complete = 0;
    for (const int32_t n : reported) {
      if (!pending[static_cast<std::size_t>(n)].empty()) break;
      complete = n;
    }
    for (const int32_t n : reported)
      if (n > complete) left_out.push_back({n, pending[static_cast<std::size_t>(n)]});
  }
  // The levels of the orders summed: each cut at the last order complete,
  // the supersystem only with the order of every monomer.
  std::vector<LevelOrders> summed_levels;
  for (const LevelOrders& l : level_orders)
    if (l.first <= complete) summed_levels.push_back({l.first, std::min(l.last, complete)});
  const bool summed_supersystem = supersystem && complete == monomers;
  if (complete < full) {
    std::vector<JobEnergy> kept;
    std::vector<JobDerivatives> kept_derivatives;
    for (std::size_t j = 0; j < sum_jobs.size(); ++j) {
      if (needed(sum_jobs[j].fragments, sum_jobs[j].basis, sum_jobs[j].level) >
          static_cast<std::size_t>(complete))
        continue;
      kept.push_back(std::move(sum_jobs[j]));
      if (o.derivatives.any()) kept_derivatives.push_back(std::move(derivatives[j]));
    }
    sum_jobs = std::move(kept);
    derivatives = std::move(kept_derivatives);
  }

  std::vector<OrderEnergy> orders;
  const bool sums_made =
      complete < 1 || (leveled ? multilevel_energies(sum_jobs, bsse, summed_levels,
                                                     summed_supersystem, orders, error)
                               : many_body_energies(sum_jobs, bsse, complete, orders, error));
  if (!sums_made) {
    refuse({file_line(path_in(o.dir, MANIFEST_NAME)), error, ""});
    // The document is JSON still, and says why it holds no orders.
    if (o.json)
      write_out(stdout,
                format_json(summed(manifest, o, from_checkpoints), {}, collected, failures, error));
    return finish(2);
  }
  std::vector<std::string> labels;  // of the derivatives' rows
  if (o.derivatives.any() && !orders.empty()) {
    // Each job's coefficient in the total of each order reported, of one
    // method or composed over the levels.
    std::vector<std::vector<int64_t>> coefficients;
    const bool weighed = leveled ? multilevel_coefficients(sum_jobs, bsse, summed_levels,
                                                           summed_supersystem, coefficients, error)
                                 : job_coefficients(sum_jobs, bsse, complete, coefficients, error);
    if (!weighed) return refuse({file_line(path_in(o.dir, MANIFEST_NAME)), error, ""});
    if (const Refused r = sum_derivatives(coefficients, derivatives, o.derivatives,
                                          derivative_sources.system.atoms, orders)) {
      refuse(*r);
      if (o.json)
        write_out(stdout, format_json(summed(manifest, o, from_checkpoints), {}, collected,
                                      failures, r->what));
      return finish(2);
    }
    in_system_order(derivative_sources.system, orders, labels);
  }
  if (!o.plot.empty() && !orders.empty()) {
    if (Refused r = write_plot(o.plot, energy_plot_svg(orders, o.dir, o.bsse))) {
      return refuse(*r);
    }
  }
  for (const LeftOut& l : left_out) {
    const std::size_t waiting = l.jobs.size();
    say_error("order " + std::to_string(l.order) + " left out: " +
              (waiting == 0 ? std::string("it needs the orders below it")
                            : plural(static_cast<int64_t>(waiting), "job", "jobs") + " (" +
                                  job_ranges(l.jobs) + ") not collected yet"));
  }
  Summed what = summed(manifest, o, from_checkpoints);
  if (o.derivatives.any()) what.system_atoms = derivative_sources.system.system_atoms;
  write_out(stdout,
            o.json ? format_json(what, orders, collected, failures, "", left_out)
            : orders.empty()
                ? std::string()
                : format_table(orders, what_was_summed(manifest, o, from_checkpoints)) +
                      format_gradients(orders, labels, derivative_sources.system.system_atoms));
  return finish(left_out.empty() ? 0 : 1);
}

}  // namespace quindrelax
