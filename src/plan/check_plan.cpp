// The problems of the plan itself, once the definitions are known:
// overlaps, repeats, empty fragments, atoms in no fragment or outside the
// system, bonds cut; and the formula of every fragment.
#include "plan/check_plan.h"

#include <algorithm>
#include <map>

#include "tool/ranges.h"
#include "chem/formula.h"

namespace quindrelax {

// Overlaps, empty fragments, atoms in no fragment, atoms outside the system,
// bonds cut.
void plan_problems(CheckResult& r, const WholeSystem& system, const std::vector<Bond>& bonds) {
  const int32_t n = r.atom_count;
  std::vector<int32_t> owner(static_cast<std::size_t>(n) + 1, 0);
  // The fragment that listed the atom last: a second time in the same
  // fragment is a repeat, whichever fragment holds the atom first.
  std::vector<int32_t> listed_by(static_cast<std::size_t>(n) + 1, 0);
  for (const CheckedFragment& f : r.fragments) {
    std::vector<int32_t> outside, repeated, shared;
    std::map<int32_t, bool> shared_with;
    for (int32_t a : f.atoms) {
      if (a < 1 || a > n) {
        outside.push_back(a);
        continue;
      }
      int32_t& listed = listed_by[static_cast<std::size_t>(a)];
      if (listed == f.number) {
        repeated.push_back(a);
        continue;
      }
      listed = f.number;
      int32_t& o = owner[static_cast<std::size_t>(a)];
      if (o == 0) {
        o = f.number;
      } else {
        shared.push_back(a);
        shared_with[o] = true;
      }
    }
    auto add = [&](ProblemKind kind, std::vector<int32_t>& atoms, std::string message) {
      std::sort(atoms.begin(), atoms.end());
      atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
      Problem p = make_problem(kind, ANSWERS, f.answer_line, std::move(message));
      p.fragment = f.number;
      p.atoms = atom_ranges(atoms);
      r.problems.push_back(std::move(p));
    };
    if (!outside.empty()) {
      add(ProblemKind::beyond_atoms, outside,
          "atom numbers outside 1 to " + std::to_string(n) +
              ": at the first of them the run stops with error 408, after the files before it.");
    }
    if (!repeated.empty()) {
      add(ProblemKind::repeated_atom, repeated, "listed more than once in the fragment.");
    }
    if (!shared.empty()) {
      std::string others;
      for (const auto& [g, unused] : shared_with) {
        others += (others.empty() ? "" : ", ") + std::to_string(g);
      }
      add(ProblemKind::overlap, shared,
          "also in fragment" + std::string(shared_with.size() > 1 ? "s " : " ") + others + ".");
    }
  }
  // Fragments without atoms (an empty answer, a range written high to low,
  // the shortcut "a 0"): the run writes their files without atom lines.
  std::vector<int32_t> empty;
  for (const CheckedFragment& f : r.fragments) {
    if (f.atoms.empty()) empty.push_back(f.number);
  }
  if (!empty.empty()) {
    const CheckedFragment& first = r.fragments[static_cast<std::size_t>(empty[0] - 1)];
    std::string message;
    if (empty.size() == 1) {
      message = "the fragment has no atoms; its file gets no atom lines.";
    } else {
      std::string shown;
      for (std::size_t q = 0; q < empty.size() && q < 4; ++q) {
        shown += (q ? ", " : "") + std::to_string(empty[q]);
      }
      if (empty.size() > 4) shown += " and " + std::to_string(empty.size() - 4) + " more";
      message = std::to_string(empty.size()) + " fragments (" + shown +
                ") have no atoms; their files get no atom lines.";
    }
    Problem p =
        make_problem(ProblemKind::empty_fragment, ANSWERS, first.answer_line, std::move(message));
    p.fragment = first.number;
    r.problems.push_back(std::move(p));
  }
  // Fragments that hold translation vectors, or no real atom at all (only
  // Tv lines, ghosts or dummies): the run writes their files as the lists
  // say, but Gaussian reads a Tv line as a periodic cell of the fragment.
  for (const CheckedFragment& f : r.fragments) {
    std::vector<int32_t> vectors;
    bool real = false;
    for (int32_t a : f.atoms) {
      if (a < 1 || a > n) continue;
      const LabelReading::Kind k = system.elements[static_cast<std::size_t>(a - 1)].kind;
      if (k == LabelReading::translation) vectors.push_back(a);
      if (k == LabelReading::element || k == LabelReading::unknown) real = true;
    }
    std::sort(vectors.begin(), vectors.end());
    vectors.erase(std::unique(vectors.begin(), vectors.end()), vectors.end());
    const std::string lines = vectors.size() == 1 ? "the Tv line" : "the Tv lines";
    if (!real && !f.atoms.empty() &&
        std::all_of(f.atoms.begin(), f.atoms.end(), [&](int32_t a) { return a >= 1 && a <= n; })) {
      Problem p =
          make_problem(ProblemKind::no_real_atom, ANSWERS, f.answer_line,
                       std::string("the fragment holds no real atom (") +
                           (vectors.empty() ? std::string("only ghosts and dummies")
                            : vectors.size() == f.atoms.size()
                                ? "only " + lines + " of the periodic cell"
                                : "only " + lines + " of the periodic cell, ghosts and dummies") +
                           "): its file has no atom for Gaussian to compute.");
      p.fragment = f.number;
      p.atoms = atom_ranges(f.atoms);
      r.problems.push_back(std::move(p));
    } else if (real && !vectors.empty()) {
      Problem p = make_problem(
          ProblemKind::translation_in_fragment, ANSWERS, f.answer_line,
          "the fragment holds " + lines +
              " of the periodic cell: Gaussian reads its file as a periodic system of the "
              "fragment's atoms alone; leave " +
              (vectors.size() == 1 ? "it" : "them") + " out of the list.");
      p.fragment = f.number;
      p.atoms = atom_ranges(vectors);
      r.problems.push_back(std::move(p));
    }
  }
  std::vector<int32_t> none;
  // The translation vectors of a periodic cell are no atoms to assign.
  for (int32_t a = 1; a <= n; ++a) {
    if (owner[static_cast<std::size_t>(a)] == 0 && !is_translation(system, a)) none.push_back(a);
  }
  if (!none.empty()) {
    Problem p = make_problem(ProblemKind::unassigned, r.system, atom_line(system, none[0]),
                             std::to_string(none.size()) + " atom" +
                                 (none.size() > 1 ? "s are" : " is") + " in no fragment.");
    p.atoms = atom_ranges(none);
    r.problems.push_back(std::move(p));
  }
  // Bonds between atoms of two fragments, by pair of fragments.
  std::map<std::pair<int32_t, int32_t>, std::vector<Bond>> cut;
  for (const Bond& b : bonds) {
    const int32_t f = owner[static_cast<std::size_t>(b.i) + 1];
    const int32_t g = owner[static_cast<std::size_t>(b.j) + 1];
    if (f != 0 && g != 0 && f != g) cut[{std::min(f, g), std::max(f, g)}].push_back(b);
  }
  for (auto& [pair, list] : cut) {
    // Each bond from the atom of the fragment named to the atom of the
    // other, written "atom 2 to atom 3": "2-3" would read as a range.
    std::vector<int32_t> atoms;
    std::vector<std::pair<int32_t, int32_t>> named;
    for (const Bond& b : list) {
      const bool here = owner[static_cast<std::size_t>(b.i) + 1] == pair.first;
      named.emplace_back(here ? b.i + 1 : b.j + 1, here ? b.j + 1 : b.i + 1);
      atoms.push_back(b.i + 1);
      atoms.push_back(b.j + 1);
    }
    std::sort(named.begin(), named.end());
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    std::string shown;
    for (std::size_t q = 0; q < named.size() && q < 4; ++q) {
      shown += (q ? ", atom " : "atom ") + std::to_string(named[q].first) + " to atom " +
               std::to_string(named[q].second);
    }
    if (named.size() > 4) shown += " and " + std::to_string(named.size() - 4) + " more";
    Problem p = make_problem(ProblemKind::broken_molecule, ANSWERS,
                             r.fragments[static_cast<std::size_t>(pair.first - 1)].answer_line,
                             "the fragment cuts " + std::to_string(named.size()) + " bond" +
                                 (named.size() > 1 ? "s" : "") + " to fragment " +
                                 std::to_string(pair.second) + " (" + shown + ").");
    p.fragment = pair.first;
    p.other_fragment = pair.second;
    p.atoms = atom_ranges(atoms);
    p.bonds = std::move(named);
    r.problems.push_back(std::move(p));
  }
}

void set_formulas(CheckResult& r, const WholeSystem& system) {
  for (CheckedFragment& f : r.fragments) f.formula = formula_of(system, f.atoms);
}

}  // namespace quindrelax
