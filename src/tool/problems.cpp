// The report line of a problem, shared by the check report and by suggest.
#include "tool/problems.h"

#include "tool/ranges.h"
#include "tool/json.h"
#include "tool/text.h"

namespace quindrelax {

std::string problem_line(const Problem& p) {
  std::string out;
  if (!p.file.empty()) out += file_place(p.file, p.line);
  out += kind_name(p.kind);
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
  append_json_string(out, kind_name(p.kind));
  if (!p.file.empty()) append_json_field(out, "file", p.file);
  if (p.line > 0) append_json_field(out, "line", p.line);
  if (p.fragment > 0) append_json_field(out, "fragment", p.fragment);
  if (!p.atoms.empty()) {
    append_json_field(out, "atoms", p.atoms);
    out += ", \"atom_numbers\": ";
    append_json_numbers(out, expanded_ranges(p.atoms));
  }
  if (p.other_fragment > 0) append_json_field(out, "other_fragment", p.other_fragment);
  if (!p.bonds.empty()) {
    out += ", \"bonds\": [";
    for (std::size_t k = 0; k < p.bonds.size(); ++k) {
      out += k == 0 ? "[" : ", [";
      out += std::to_string(p.bonds[k].first) + ", " + std::to_string(p.bonds[k].second) + "]";
    }
    out += "]";
  }
  if (p.kind == ProblemKind::run_error) {
    append_json_field(out, "error", p.error);
    append_json_field(out, "report", p.report);
  }
  out += is_fatal(p) || p.ends_tool ? ", \"fatal\": true" : ", \"fatal\": false";
  append_json_field(out, "message", p.message);
  out += "}";
}

}  // namespace quindrelax
