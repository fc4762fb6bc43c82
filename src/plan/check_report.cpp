// The reports: one line per problem for people and for editors that jump to
// FILE:LINE, one JSON document for programs, and the status they stand for.
#include "plan/check_report.h"

#include <string>

#include "tool/ranges.h"
#include "tool/json.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

const Problem* run_error_of(const CheckResult& r) {
  for (const Problem& p : r.problems) {
    if (p.kind == ProblemKind::run_error) return &p;
  }
  return nullptr;
}

std::string fragment_line(const CheckedFragment& f) {
  std::string out = "fragment " + std::to_string(f.number) + ": " + std::to_string(f.atoms.size()) +
                    (f.atoms.size() == 1 ? " atom" : " atoms");
  if (!f.formula.empty()) out += ", " + f.formula;
  if (!f.atoms.empty()) out += ", " + atom_ranges(f.atoms);
  return out + "\n";
}

}  // namespace

int check_status(const CheckResult& r) {
  bool fatal = false;
  for (const Problem& p : r.problems) {
    fatal = fatal || effect_of(p) != ProblemEffect::warning;
  }
  if (fatal) return 2;
  return r.problems.empty() ? 0 : 1;
}

std::string check_text(const CheckResult& r) {
  std::string out;
  if (r.system_read) {
    out += "system " + c_name(r.system) + ": " + std::to_string(r.atom_count) +
           (r.atom_count == 1 ? " atom" : " atoms");
    if (r.count_read) {
      out += ", " + std::to_string(r.NFRAG) + (r.NFRAG == 1 ? " fragment" : " fragments");
    }
    out += "\n";
  }
  for (const CheckedFragment& f : r.fragments) out += fragment_line(f);
  for (const Problem& p : r.problems) out += problem_line(p) + "\n";
  const int status = check_status(r);
  const std::size_t n = r.problems.size();
  if (n == 0) {
    out += "no problems: the run would succeed.\n";
  } else {
    out += std::to_string(n) + (n == 1 ? " problem" : " problems");
    bool run_fails = false;
    for (const Problem& p : r.problems) run_fails = run_fails || is_fatal(p);
    if (run_fails) {
      const Problem* e = run_error_of(r);
      out += "; the run would fail";
      if (e != nullptr) out += " with error " + std::to_string(e->error);
      out += ".\n";
    } else if (status == 2) {
      bool unusable = false;
      for (const Problem& p : r.problems)
        unusable = unusable || effect_of(p) == ProblemEffect::unusable;
      out += unusable ? "; the run would succeed, but its fragment files would be unusable.\n"
                      : "; the run would succeed, but its bonds could not be searched.\n";
    } else {
      out += "; the run would succeed.\n";
    }
  }
  return out;
}

std::string check_json(const CheckResult& r) {
  std::string out = "{\"system\": ";
  if (r.system_read) {
    append_json_string(out, r.system);
  } else {
    out += "null";
  }
  // No atoms were counted where the system was not read.
  if (r.system_read) {
    append_json_field(out, "atoms", r.atom_count);
  } else {
    out += ", \"atoms\": null";
  }
  out += ", \"fragment_count\": ";
  out += r.count_read ? std::to_string(r.NFRAG) : "null";
  out += ", \"fragments\": [";
  bool first = true;
  for (const CheckedFragment& f : r.fragments) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"number\": " + std::to_string(f.number);
    append_json_field(out, "atom_count", static_cast<int64_t>(f.atoms.size()));
    append_json_field(out, "formula", f.formula);
    out += ", \"atoms\": ";
    append_json_numbers(out, f.atoms);
    append_json_field(out, "ranges", atom_ranges(f.atoms));
    append_json_field(out, "line", f.answer_line);
    out += "}";
  }
  out += first ? "]" : "\n]";
  out += ", \"problems\": [";
  first = true;
  for (const Problem& p : r.problems) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    append_problem_json(out, p);
  }
  out += first ? "]" : "\n]";
  append_json_field(out, "status", check_status(r));
  out += "}\n";
  return out;
}

}  // namespace quindrelax
