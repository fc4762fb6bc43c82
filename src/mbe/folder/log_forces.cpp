// The last forces table of a Gaussian log.
#include "mbe/folder/log_forces.h"

#include "mbe/folder/bounded_read.h"
#include "mbe/folder/gaussian_log.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view TABLE_TITLE = "Forces (Hartrees/Bohr)";
constexpr std::string_view NORMAL_END = "Normal termination of Gaussian";
constexpr std::string_view ERROR_END = "Error termination";

bool is_rule(std::string_view line) {
  const std::string_view w = without_blanks(line);
  return w.size() >= 10 && w.find_first_not_of('-') == std::string_view::npos;
}

// The table's lines after its title: the column heads, a rule, the rows,
// a rule.
struct ForcesReader {
  enum { outside, heads, first_rule, rows } at = outside;
  LogForces last;     // the last complete table of the step being read
  LogForces reading;  // the table being read
  int64_t number = 0;

  void feed(std::string_view line) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find(NORMAL_END) != std::string_view::npos ||
        line.find(ERROR_END) != std::string_view::npos) {
      // The step ends here: what follows is the next step's.
      step_ended = true;
      at = outside;
      return;
    }
    if (step_ended && !only_blanks(line)) {
      step_ended = false;
      last = LogForces{};
    }
    switch (at) {
      case outside:
        if (line.find(TABLE_TITLE) != std::string_view::npos) {
          reading = LogForces{};
          reading.line = number;
          at = heads;
        }
        return;
      case heads:
        at = first_rule;
        return;
      case first_rule:
        at = is_rule(line) ? rows : outside;
        if (at == outside) cut("no rule under the heads of the table");
        return;
      case rows:
        if (is_rule(line)) {
          reading.found = true;
          last = reading;
          at = outside;
          return;
        }
        row(line);
        return;
    }
  }

  void cut(const std::string& why) {
    reading.fault = "the forces table of line " + std::to_string(reading.line) + ": " + why;
    last = reading;
  }

  void row(std::string_view line) {
    const std::vector<std::string_view> w = words(line);
    const auto centre = w.size() == 5 ? whole_integer<int32_t>(w[0]) : std::nullopt;
    const auto z = w.size() == 5 ? whole_integer<int32_t>(w[1]) : std::nullopt;
    double f[3] = {};
    bool numbers =
        centre && z && *centre == static_cast<int32_t>(reading.atomic_numbers.size()) + 1;
    for (int d = 0; numbers && d < 3; ++d)
      numbers =
          read_gaussian_number(w[2 + static_cast<std::size_t>(d)], f[d]) == NumberText::number;
    if (!numbers) {
      cut("line " + std::to_string(number) + " is no row of it: " + c_quoted(line));
      at = outside;
      return;
    }
    reading.atomic_numbers.push_back(*z);
    reading.forces.insert(reading.forces.end(), {f[0], f[1], f[2]});
  }

  LogForces result() {
    if (at != outside) cut("the log ends inside it");
    return last;
  }

  bool step_ended = false;
};

// Whether a keyword of the route is one of names: each word's name before
// "=", "(" or ":", in any case.
bool route_has(std::string_view route, std::initializer_list<std::string_view> names) {
  for (std::string_view word : words(route, LINE_BLANKS)) {
    const std::string_view name = word.substr(0, word.find_first_of("=(:"));
    for (std::string_view n : names)
      if (equal_ignoring_case(name, n)) return true;
  }
  return false;
}

}  // namespace

LogForces read_log_forces(std::string_view text) {
  ForcesReader reader;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    reader.feed(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return reader.result();
}

bool read_log_forces_file(const std::string& path, LogForces& forces, std::string& why) {
  ForcesReader reader;
  LineCounts counts;
  if (!read_lines(
          path, LONGEST_LOG_LINE,
          [&](std::string_view line) {
            reader.number = counts.lines - 1;  // this line is counted already
            reader.feed(line);
            return true;
          },
          counts, why))
    return false;
  forces = reader.result();
  return true;
}

bool route_computes_gradient(std::string_view route) {
  return route_has(route, {"force", "forces", "opt", "freq", "frequency"});
}

bool route_computes_hessian(std::string_view route) {
  return route_has(route, {"freq", "frequency"});
}

}  // namespace quindrelax
