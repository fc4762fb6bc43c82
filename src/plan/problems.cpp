// The report line of a problem, shared by the check report and by suggest.
#include "plan/problems.h"

#include "plan/json.h"

std::string problem_line(const Problem& p) {
  std::string out;
  if (!p.file.empty()) {
    out += p.file;
    if (p.line > 0) out += ":" + std::to_string(p.line);
    out += ": ";
  }
  out += p.kind;
  std::string where;
  if (p.fragment > 0) where = "fragment " + std::to_string(p.fragment);
  if (!p.atoms.empty()) {
    if (!where.empty()) where += ", ";
    where += (p.atoms.find_first_of(",-") == std::string::npos ? "atom " : "atoms ") + p.atoms;
  }
  if (!where.empty()) out += " (" + where + ")";
  out += ": " + p.message;
  return out;
}

void append_problem_json(std::string& out, const Problem& p) {
  out += "{\"kind\": ";
  append_json_string(out, p.kind);
  if (!p.file.empty()) append_json_field(out, "file", p.file);
  if (p.line > 0) append_json_field(out, "line", p.line);
  if (p.fragment > 0) append_json_field(out, "fragment", p.fragment);
  if (!p.atoms.empty()) append_json_field(out, "atoms", p.atoms);
  if (p.kind == "run_error") {
    append_json_field(out, "error", p.error);
    append_json_field(out, "report", p.report);
  }
  out += p.fatal ? ", \"fatal\": true" : ", \"fatal\": false";
  append_json_field(out, "message", p.message);
  out += "}";
}
