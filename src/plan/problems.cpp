// The report line of a problem, shared by the check report and by suggest.
#include "plan/problems.h"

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
