// The reports: one line per problem for people and for editors that jump to
// FILE:LINE, one JSON document for programs, and the status they stand for.
#include "plan/check_report.h"

#include <string>

#include "plan/atom_lists.h"
#include "plan/json.h"

namespace {

const Problem* run_error_of(const CheckResult& r) {
  for (const Problem& p : r.problems) {
    if (p.kind == "run_error") return &p;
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

void field(std::string& out, const char* name, std::string_view text) {
  out += ", \"";
  out += name;
  out += "\": ";
  append_json_string(out, text);
}

void field(std::string& out, const char* name, int64_t value) {
  out += ", \"";
  out += name;
  out += "\": " + std::to_string(value);
}

}  // namespace

int check_status(const CheckResult& r) {
  bool fatal = false;
  for (const Problem& p : r.problems) fatal = fatal || p.fatal || bonds_not_searched(p);
  if (fatal) return 2;
  return r.problems.empty() ? 0 : 1;
}

std::string check_text(const CheckResult& r) {
  std::string out;
  if (r.system_read) {
    out += "system " + r.system + ": " + std::to_string(r.atom_count) +
           (r.atom_count == 1 ? " atom" : " atoms");
    if (r.definitions_complete) {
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
    for (const Problem& p : r.problems) run_fails = run_fails || p.fatal;
    if (run_fails) {
      const Problem* e = run_error_of(r);
      out += "; the run would fail";
      if (e != nullptr) out += " with error " + std::to_string(e->error);
      out += ".\n";
    } else if (status == 2) {
      out += "; the run would succeed, but its bonds could not be searched.\n";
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
  field(out, "atoms", r.atom_count);
  out += ", \"fragment_count\": ";
  out += r.definitions_complete ? std::to_string(r.NFRAG) : "null";
  out += ", \"fragments\": [";
  bool first = true;
  for (const CheckedFragment& f : r.fragments) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"number\": " + std::to_string(f.number);
    field(out, "atom_count", static_cast<int64_t>(f.atoms.size()));
    field(out, "formula", f.formula);
    field(out, "ranges", atom_ranges(f.atoms));
    field(out, "line", f.answer_line);
    out += "}";
  }
  out += first ? "]" : "\n]";
  out += ", \"problems\": [";
  first = true;
  for (const Problem& p : r.problems) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"kind\": ";
    append_json_string(out, p.kind);
    if (!p.file.empty()) field(out, "file", p.file);
    if (p.line > 0) field(out, "line", p.line);
    if (p.fragment > 0) field(out, "fragment", p.fragment);
    if (!p.atoms.empty()) field(out, "atoms", p.atoms);
    if (p.kind == "run_error") {
      field(out, "error", p.error);
      field(out, "report", p.report);
    }
    out += p.fatal ? ", \"fatal\": true" : ", \"fatal\": false";
    field(out, "message", p.message);
    out += "}";
  }
  out += first ? "]" : "\n]";
  field(out, "status", check_status(r));
  out += "}\n";
  return out;
}
