// The many-body sums, nocp and vmfc, compensated.
#include "mbe/collect/sums.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "mbe/sets/kept_sets.h"

namespace quindrelax {

namespace {

using Set = std::vector<int32_t>;

// The hartree in kJ/mol, rounded up: the largest factor of a figure printed.
constexpr double LARGEST_UNIT_PER_HARTREE = 2625.5;

// The largest set whose subsets are enumerated (2^16 of them).
constexpr size_t MAX_SET = 16;

// One term of the expansion: sign times a job's energy, and the size of the
// set U (nocp) or S (vmfc) it belongs to.
struct Term {
  int32_t size;
  double value;
  std::size_t job;  // the index of the job among those given
  int32_t sign;     // +1 or -1: value is sign times the job's energy
};

std::string set_text(const Set& set) {
  std::string text;
  for (int32_t m : set) {
    if (!text.empty()) text += ',';
    text += std::to_string(m);
  }
  return text;
}

int32_t sign_of(size_t outer, size_t inner) {
  return (outer - inner) % 2 == 0 ? 1 : -1;
}

// The term of the job of index job, energy energy, in a set of outer
// monomers, its real part inner monomers.
Term term_of(size_t outer, size_t inner, double energy, std::size_t job) {
  const int32_t sign = sign_of(outer, inner);
  return {static_cast<int32_t>(outer), sign > 0 ? energy : -energy, job, sign};
}

bool check_size(const JobEnergy& job, int32_t order, std::string& error) {
  if (job.fragments.empty() || job.basis.size() > MAX_SET ||
      job.basis.size() > static_cast<size_t>(order)) {
    error = "job " + std::to_string(job.job) + " holds monomers " + set_text(job.basis) +
            ", not a set of 1 to " + std::to_string(order) + " monomers";
    return false;
  }
  return true;
}

bool nocp_terms(const std::vector<JobEnergy>& jobs, int32_t order, std::vector<Term>& terms,
                std::string& error) {
  std::map<Set, std::pair<double, std::size_t>> kept;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const JobEnergy& job = jobs[j];
    if (!check_size(job, order, error)) return false;
    if (job.basis != job.fragments) {
      error = "job " + std::to_string(job.job) +
              " has ghost atoms, in an expansion without counterpoise";
      return false;
    }
    if (!kept.emplace(job.fragments, std::make_pair(job.energy, j)).second) {
      error = "monomers " + set_text(job.fragments) + " have a second job, job " +
              std::to_string(job.job);
      return false;
    }
  }
  for (const auto& [u, energy] : kept) {
    (void)energy;
    uint32_t all = (1u << u.size()) - 1;
    for (uint32_t mask = 1; mask <= all; ++mask) {
      Set s = subset_by_mask(u, mask);
      auto found = kept.find(s);
      if (found == kept.end()) {
        // The increment of U needs the energy of every subset.
        error = "no job holds monomers " + set_text(s) + ", a subset of " + set_text(u);
        return false;
      }
      terms.push_back(term_of(u.size(), s.size(), found->second.first, found->second.second));
    }
  }
  return true;
}

bool vmfc_terms(const std::vector<JobEnergy>& jobs, int32_t order, std::vector<Term>& terms,
                std::string& error) {
  std::map<std::pair<Set, Set>, std::pair<double, std::size_t>> energy_in_basis;
  std::map<Set, bool> bases;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const JobEnergy& job = jobs[j];
    if (!check_size(job, order, error)) return false;
    if (!energy_in_basis
             .emplace(std::make_pair(job.fragments, job.basis), std::make_pair(job.energy, j))
             .second) {
      error = "monomers " + set_text(job.fragments) + " in the basis of " + set_text(job.basis) +
              " have a second job, job " + std::to_string(job.job);
      return false;
    }
    bases[job.basis] = true;
  }
  for (const auto& [s, unused] : bases) {
    (void)unused;
    uint32_t all = (1u << s.size()) - 1;
    for (uint32_t mask = 1; mask <= all; ++mask) {
      Set t = subset_by_mask(s, mask);
      auto found = energy_in_basis.find({t, s});
      if (found == energy_in_basis.end()) {
        error = "no job holds monomers " + set_text(t) + " in the basis of " + set_text(s);
        return false;
      }
      terms.push_back(term_of(s.size(), t.size(), found->second.first, found->second.second));
    }
  }
  return true;
}

int32_t monomers_of(const std::vector<JobEnergy>& jobs) {
  int32_t monomers = 0;
  for (const JobEnergy& job : jobs)
    if (!job.basis.empty()) monomers = std::max(monomers, job.basis.back());
  return monomers;
}

// with_alone: the monomers alone are terms (a level that begins at order 1).
bool cp_terms(const std::vector<JobEnergy>& jobs, int32_t order, std::vector<Term>& terms,
              std::string& error, bool with_alone = true) {
  const int32_t monomers = monomers_of(jobs);
  std::map<int32_t, std::pair<double, std::size_t>> alone;
  std::map<Set, std::pair<double, std::size_t>> in_whole;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const JobEnergy& job = jobs[j];
    const std::string name = "job " + std::to_string(job.job);
    if (job.fragments.empty() || job.fragments.size() > MAX_SET ||
        job.fragments.size() > static_cast<size_t>(order)) {
      error = name + " holds monomers " + set_text(job.fragments) + ", not a set of 1 to " +
              std::to_string(order) + " monomers";
      return false;
    }
    const bool own = job.fragments.size() == 1 && job.basis == job.fragments;
    const bool whole = order >= 2 && job.basis.size() == static_cast<size_t>(monomers);
    if (!own && !whole) {
      error = name + " holds monomers " + set_text(job.fragments) + " in the basis of " +
              set_text(job.basis) +
              ", neither a monomer alone nor a set in the basis of every monomer (cp)";
      return false;
    }
    if (own && !alone.emplace(job.fragments.front(), std::make_pair(job.energy, j)).second) {
      error = "monomer " + set_text(job.fragments) + " alone has a second job, " + name;
      return false;
    }
    if (whole && !in_whole.emplace(job.fragments, std::make_pair(job.energy, j)).second) {
      error = "monomers " + set_text(job.fragments) +
              " in the basis of every monomer have a second job, " + name;
      return false;
    }
  }
  for (int32_t m = 1; m <= monomers && with_alone; ++m) {
    const auto found = alone.find(m);
    if (found == alone.end()) {
      error = "no job holds monomer " + std::to_string(m) + " alone";
      return false;
    }
    terms.push_back({1, found->second.first, found->second.second, 1});
  }
  for (const auto& [s, energy] : in_whole) {
    (void)energy;
    if (s.size() < 2) continue;
    const uint32_t all = (1u << s.size()) - 1;
    for (uint32_t mask = 1; mask <= all; ++mask) {
      const Set t = subset_by_mask(s, mask);
      const auto found = in_whole.find(t);
      if (found == in_whole.end()) {
        error = "no job holds monomers " + set_text(t) + " in the basis of every monomer";
        return false;
      }
      terms.push_back(term_of(s.size(), t.size(), found->second.first, found->second.second));
    }
  }
  return true;
}

double sum_of_sizes(const std::vector<Term>& terms, int32_t low, int32_t high) {
  CompensatedSum sum;
  for (const Term& term : terms)
    if (term.size >= low && term.size <= high) sum.add(term.value);
  return sum.value();
}

// The terms of each level (the supersystem's last) and the whole system's
// energy, for level_weights to compose.
struct LevelTerms {
  std::vector<std::vector<Term>> of_level;
  std::vector<LevelOrders> orders;
  double whole = 0;
  std::size_t whole_job = 0;  // its index among the jobs
};

// Adds sign times weight times T_level(order) to sum: the terms of the
// level's sets of its sizes up to order, or of the supersystem (first 0)
// above its last order the whole system's energy.
void add_weighted(const LevelTerms& t, const LevelWeight& w, double sign, CompensatedSum& sum) {
  const double factor = sign * w.weight;
  const LevelOrders o = t.orders[w.level];
  if (o.first == 0 && w.order > o.last) {
    sum.add(factor * t.whole);
    return;
  }
  const int32_t first = std::max(1, o.first);
  for (const Term& term : t.of_level[w.level])
    if (term.size >= first && term.size <= w.order) sum.add(factor * term.value);
}

}  // namespace

void CompensatedSum::add(double term) {
  double t = sum + term;
  if (!std::isfinite(t) || !std::isfinite(term)) overflowed = true;
  if (std::fabs(sum) >= std::fabs(term))
    compensation += (sum - t) + term;
  else
    compensation += (term - t) + sum;
  sum = t;
  if (!std::isfinite(compensation)) overflowed = true;
}

double CompensatedSum::value() const {
  const double v = sum + compensation;
  return overflowed || !std::isfinite(v) ? std::nan("") : v;
}

bool many_body_energies(const std::vector<JobEnergy>& jobs, bool vmfc, int32_t order,
                        std::vector<OrderEnergy>& energies, std::string& error) {
  return many_body_energies(jobs, vmfc ? Bsse::vmfc : Bsse::nocp, order, energies, error);
}

std::vector<JobEnergy> jobs_of_expansion(const std::vector<JobEnergy>& jobs, Bsse bsse,
                                         int32_t order) {
  const int32_t monomers = monomers_of(jobs);
  // The set of every monomer is kept when a job holds it real.
  const bool whole = std::any_of(jobs.begin(), jobs.end(), [&](const JobEnergy& job) {
    return job.fragments.size() == static_cast<std::size_t>(monomers);
  });
  std::vector<JobEnergy> kept;
  for (const JobEnergy& job : jobs)
    if (expansion_has_job(bsse, order, monomers, whole, job.fragments.size(), job.basis.size()))
      kept.push_back(job);
  return kept;
}

namespace {

// The terms of every set of the expansion, each a signed energy of a job.
bool expansion_terms(const std::vector<JobEnergy>& jobs, Bsse bsse, int32_t order,
                     std::vector<Term>& terms, std::string& error) {
  for (const JobEnergy& job : jobs) {
    if (!std::isfinite(job.energy)) {
      error = "the energy of job " + std::to_string(job.job) + " is not a finite number";
      return false;
    }
  }
  if (order < 1) {
    error = "the expansion has no order";
    return false;
  }
  return bsse == Bsse::vmfc ? vmfc_terms(jobs, order, terms, error)
         : bsse == Bsse::cp ? cp_terms(jobs, order, terms, error)
                            : nocp_terms(jobs, order, terms, error);
}

}  // namespace

bool job_coefficients(const std::vector<JobEnergy>& jobs, Bsse bsse, int32_t order,
                      std::vector<std::vector<int64_t>>& coefficients, std::string& error) {
  std::vector<Term> terms;
  coefficients.clear();
  if (!expansion_terms(jobs, bsse, order, terms, error)) return false;
  // c_j(n) counts the signs of job j's terms in the sets of up to n
  // monomers: those of size n, then the sum of the orders below.
  coefficients.assign(static_cast<std::size_t>(order), std::vector<int64_t>(jobs.size(), 0));
  for (const Term& term : terms)
    coefficients[static_cast<std::size_t>(term.size - 1)][term.job] += term.sign;
  for (std::size_t n = 1; n < coefficients.size(); ++n)
    for (std::size_t j = 0; j < jobs.size(); ++j) coefficients[n][j] += coefficients[n - 1][j];
  return true;
}

bool many_body_energies(const std::vector<JobEnergy>& jobs, Bsse bsse, int32_t order,
                        std::vector<OrderEnergy>& energies, std::string& error) {
  std::vector<Term> terms;
  energies.clear();
  if (!expansion_terms(jobs, bsse, order, terms, error)) return false;
  for (int32_t n = 1; n <= order; ++n) {
    OrderEnergy e;
    e.order = n;
    e.total = sum_of_sizes(terms, 1, n);
    e.increment = sum_of_sizes(terms, n, n);
    e.interaction = sum_of_sizes(terms, 2, n);
    // The interaction energy in kJ/mol is the largest figure printed.
    if (!std::isfinite(e.total) || !std::isfinite(e.increment) ||
        !std::isfinite(e.interaction * LARGEST_UNIT_PER_HARTREE)) {
      error = "the sums of order " + std::to_string(n) +
              " overflow: energies this large are not energies of jobs";
      return false;
    }
    energies.push_back(e);
  }
  return true;
}

}  // namespace quindrelax

namespace quindrelax {

std::vector<JobEnergy> jobs_of_levels(const std::vector<JobEnergy>& jobs, Bsse bsse,
                                      std::span<const LevelOrders> levels) {
  const int32_t monomers = monomers_of(jobs);
  std::vector<bool> whole(levels.size() + 1, false);
  for (const JobEnergy& job : jobs)
    if (job.level < levels.size() && job.fragments.size() == static_cast<std::size_t>(monomers))
      whole[job.level] = true;
  std::vector<JobEnergy> kept;
  for (const JobEnergy& job : jobs)
    if (job.level <= levels.size() &&
        leveled_expansion_has_job(bsse, levels, job.level, monomers, whole[job.level],
                                  job.fragments.size(), job.basis.size()))
      kept.push_back(job);
  return kept;
}

namespace {

// The terms of each level of jobs, each term's job its index in jobs.
bool level_terms(const std::vector<JobEnergy>& jobs, Bsse bsse, std::span<const LevelOrders> levels,
                 bool supersystem, LevelTerms& t, std::string& error) {
  for (const JobEnergy& job : jobs) {
    if (!std::isfinite(job.energy)) {
      error = "the energy of job " + std::to_string(job.job) + " is not a finite number";
      return false;
    }
  }
  if (levels.empty()) {
    error = "the expansion has no level";
    return false;
  }
  const int32_t monomers = monomers_of(jobs);
  const int32_t top = levels.back().last;
  t.orders.assign(levels.begin(), levels.end());
  // The supersystem as a level of its own, marked by a first order of 0:
  // its terms are nocp's through top, and the whole system apart.
  if (supersystem) t.orders.push_back({0, top});
  t.of_level.resize(t.orders.size());
  bool whole_found = false;
  for (std::size_t i = 0; i < t.orders.size(); ++i) {
    std::vector<JobEnergy> own;
    std::vector<std::size_t> index;  // of each of own among jobs
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const JobEnergy& job = jobs[j];
      if (job.level != i) continue;
      if (t.orders[i].first == 0 && job.fragments.size() == static_cast<std::size_t>(monomers) &&
          job.basis == job.fragments && monomers > top) {
        t.whole = job.energy;
        t.whole_job = j;
        whole_found = true;
        continue;
      }
      own.push_back(job);
      index.push_back(j);
    }
    const bool ss = t.orders[i].first == 0;
    const Bsse kind = ss ? Bsse::nocp : bsse;
    const bool found = kind == Bsse::vmfc ? vmfc_terms(own, t.orders[i].last, t.of_level[i], error)
                       : kind == Bsse::cp ? cp_terms(own, t.orders[i].last, t.of_level[i], error,
                                                     t.orders[i].first == 1)
                                          : nocp_terms(own, t.orders[i].last, t.of_level[i], error);
    for (Term& term : t.of_level[i]) term.job = index[term.job];
    if (!found) {
      error = (ss ? std::string("the supersystem: ")
                  : "the level of orders " + level_orders_text(t.orders[i]) + ": ") +
              error;
      return false;
    }
  }
  if (supersystem && !whole_found) {
    error = "no job holds the whole system at the supersystem's method";
    return false;
  }
  return true;
}

}  // namespace

bool multilevel_coefficients(const std::vector<JobEnergy>& jobs, Bsse bsse,
                             std::span<const LevelOrders> levels, bool supersystem,
                             std::vector<std::vector<int64_t>>& coefficients, std::string& error) {
  coefficients.clear();
  LevelTerms t;
  if (!level_terms(jobs, bsse, levels, supersystem, t, error)) return false;
  const int32_t monomers = monomers_of(jobs);
  for (const int32_t n : level_report_orders(levels, supersystem, monomers)) {
    std::vector<int64_t> c(jobs.size(), 0);
    for (const LevelWeight& w : level_weights(levels, supersystem, monomers, n)) {
      const LevelOrders o = t.orders[w.level];
      if (o.first == 0 && w.order > o.last) {
        c[t.whole_job] += w.weight;
        continue;
      }
      const int32_t first = std::max(1, o.first);
      for (const Term& term : t.of_level[w.level])
        if (term.size >= first && term.size <= w.order) c[term.job] += term.sign * w.weight;
    }
    coefficients.push_back(std::move(c));
  }
  return true;
}

bool multilevel_energies(const std::vector<JobEnergy>& jobs, Bsse bsse,
                         std::span<const LevelOrders> levels, bool supersystem,
                         std::vector<OrderEnergy>& energies, std::string& error) {
  energies.clear();
  LevelTerms t;
  if (!level_terms(jobs, bsse, levels, supersystem, t, error)) return false;
  const int32_t monomers = monomers_of(jobs);
  const std::vector<int32_t> orders = level_report_orders(levels, supersystem, monomers);
  const auto sum_of = [&](int32_t n, int32_t minus) {
    CompensatedSum sum;
    for (const LevelWeight& w : level_weights(levels, supersystem, monomers, n))
      add_weighted(t, w, 1.0, sum);
    if (minus > 0)
      for (const LevelWeight& w : level_weights(levels, supersystem, monomers, minus))
        add_weighted(t, w, -1.0, sum);
    return sum.value();
  };
  int32_t before = 0;
  for (const int32_t n : orders) {
    OrderEnergy e;
    e.order = n;
    e.total = sum_of(n, 0);
    e.increment = sum_of(n, before);
    e.interaction = sum_of(n, 1);
    before = n;
    if (!std::isfinite(e.total) || !std::isfinite(e.increment) ||
        !std::isfinite(e.interaction * LARGEST_UNIT_PER_HARTREE)) {
      error = "the sums of order " + std::to_string(n) +
              " overflow: energies this large are not energies of jobs";
      return false;
    }
    energies.push_back(e);
  }
  return true;
}

}  // namespace quindrelax
