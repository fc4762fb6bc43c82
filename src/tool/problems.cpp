// The report line of a problem, shared by the check report and by suggest.
#include "tool/problems.h"

#include "tool/ranges.h"
#include "tool/json.h"

namespace quindrelax {

namespace {

bool control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    default:
      break;
  }
  if (control(c)) {
    const auto u = static_cast<unsigned char>(c);
    out += '\\';
    out += static_cast<char>('0' + (u >> 6));
    out += static_cast<char>('0' + ((u >> 3) & 7));
    out += static_cast<char>('0' + (u & 7));
    return;
  }
  out += c;
}

}  // namespace

std::string c_quoted(std::string_view text, std::size_t limit) {
  std::string out = "\"";
  for (char c : text.substr(0, limit)) append_escaped(out, c);
  if (text.size() > limit) out += "...";
  return out + "\"";
}

std::string c_name(std::string_view name) {
  for (char c : name) {
    if (control(c)) return c_quoted(name, name.size());
  }
  return std::string(name);
}

std::string problem_line(const Problem& p) {
  std::string out;
  if (!p.file.empty()) {
    out += c_name(p.file);
    if (p.line > 0) out += ":" + std::to_string(p.line);
    out += ": ";
  }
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
  out += is_fatal(p) ? ", \"fatal\": true" : ", \"fatal\": false";
  append_json_field(out, "message", p.message);
  out += "}";
}

}  // namespace quindrelax
