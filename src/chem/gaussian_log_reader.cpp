// Gaussian logs: the geometry of the last "Input orientation" table (or
// "Z-Matrix orientation", the same frame), else of the last "Standard
// orientation"; the labels from the atomic numbers (0 a ghost atom Bq, -2
// a translation vector); and the charge and multiplicity echo of the job
// step the table belongs to.
#include <optional>
#include <string>
#include <vector>

#include "chem/elements.h"
#include "chem/structure.h"
#include "chem/structure_lines.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

bool is_title(std::string_view line, std::string_view title) {
  return without_blanks(line, LINE_BLANKS) == title;
}

bool is_rule(std::string_view line) {
  const std::string_view t = without_blanks(line, LINE_BLANKS);
  return t.size() >= 10 && t.find_first_not_of('-') == std::string_view::npos;
}

// " Charge =  0 Multiplicity = 1": the pair, or nothing.
bool read_echo(std::string_view line, int& charge, int& multiplicity) {
  const std::vector<std::string_view> w = words(line, LINE_BLANKS);
  if (w.size() < 6 || w[0] != "Charge" || w[1] != "=" || w[3] != "Multiplicity" || w[4] != "=")
    return false;
  const std::optional<int> c = whole_integer<int>(w[2], Plus::taken);
  const std::optional<int> m = whole_integer<int>(w[5]);
  if (!c || !m) return false;
  charge = *c;
  multiplicity = *m;
  return true;
}

}  // namespace

bool read_gaussian_log(std::string_view name, std::string_view text, Structure& s,
                       StructureFailure& failure) {
  (void)name;
  s.format = StructureFormat::gaussian_log;
  // The lines where the last tables of each kind begin, and the echo before
  // each.
  int64_t input_table = 0, standard_table = 0;
  int64_t echo_line = 0, input_echo = 0, standard_echo = 0;
  std::vector<std::string_view> all;
  for (LineReader lines(text); lines.next();) {
    const std::string_view line = lines.line();
    all.push_back(line);
    int c = 0, m = 0;
    if (read_echo(line, c, m)) echo_line = lines.number();
    if (is_title(line, "Input orientation:") || is_title(line, "Z-Matrix orientation:")) {
      input_table = lines.number();
      input_echo = echo_line;
    } else if (is_title(line, "Standard orientation:")) {
      standard_table = lines.number();
      standard_echo = echo_line;
    }
  }
  const int64_t table = input_table != 0 ? input_table : standard_table;
  const int64_t echo = input_table != 0 ? input_echo : standard_echo;
  if (table == 0) {
    failure = {0,
               "no \"Input orientation\" or \"Standard orientation\" table: the log holds no "
               "Cartesian geometry (a job that stopped before its first, or no Gaussian "
               "log)"};
    return false;
  }
  if (echo != 0) {
    s.charge_stated = read_echo(all[static_cast<std::size_t>(echo - 1)], s.charge, s.multiplicity);
    s.charge_line = echo;
  }
  // The title, a rule, two lines of headings, a rule, the rows, a rule.
  const auto count = static_cast<int64_t>(all.size());
  int64_t n = table + 4;
  if (n > count || !is_rule(all[static_cast<std::size_t>(table)]) ||
      !is_rule(all[static_cast<std::size_t>(n - 1)])) {
    failure = {std::min(n, count),
               "the headings of the orientation table were expected: a rule, "
               "two lines of headings, a rule"};
    return false;
  }
  for (++n;; ++n) {
    if (n > count) {
      failure = {count,
                 "the orientation table ends without its closing rule (the log is cut "
                 "short)"};
      return false;
    }
    const std::string_view line = all[static_cast<std::size_t>(n - 1)];
    if (is_rule(line)) break;
    const std::vector<std::string_view> w = words(line, LINE_BLANKS);
    std::optional<int> z;
    std::optional<double> v[3];
    if (w.size() == 5 || w.size() == 6) {
      z = whole_integer<int>(w[1], Plus::taken);
      for (std::size_t d = 0; d < 3; ++d) v[d] = whole_real(w[w.size() - 3 + d], Plus::taken);
    }
    if (!z || !v[0] || !v[1] || !v[2] || *z < -2 || *z > LAST_ELEMENT) {
      failure = {n,
                 "a row of the orientation table was expected: the center, its atomic "
                 "number, its type and x, y, z"};
      return false;
    }
    if (*z == -2) {
      s.cell.push_back({*v[0], *v[1], *v[2]});
      continue;
    }
    StructureAtom a;
    a.line = n;
    a.Z = std::max(*z, 0);
    a.symbol = *z > 0 ? std::string(element_symbol(*z)) : *z == 0 ? "Bq" : "X";
    for (std::size_t d = 0; d < 3; ++d) a.xyz[d] = *v[d];
    s.atoms.push_back(std::move(a));
  }
  if (s.atoms.empty()) {
    failure = {table, "the orientation table holds no atoms"};
    return false;
  }
  return true;
}

}  // namespace quindrelax
