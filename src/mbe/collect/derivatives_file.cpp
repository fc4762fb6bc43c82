// A file of job gradients or Hessians: "job N" and its rows.
#include "mbe/collect/derivatives_file.h"

#include <optional>

#include "mbe/folder/bounded_read.h"
#include "mbe/folder/gaussian_log.h"
#include "tool/plural.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr char COMMENT = '#';
constexpr std::string_view JOB_WORD = "job";
// A Hessian row of a job of 20,000 atom lines at 30 characters a value.
constexpr std::size_t LONGEST_ROW = 2 * 1024 * 1024;

struct DerivativesParser {
  std::string_view path;
  Derivative kind;
  const std::vector<int64_t>& atoms;
  std::map<int32_t, GivenDerivative>& given;
  std::string& error;
  int64_t number = 0;
  int32_t job = 0;  // the job whose rows come, 0 before the first
  std::size_t rows = 0;

  bool fail(int64_t line, const std::string& what) {
    error = file_place(path, line) + what;
    return false;
  }

  std::size_t width() const {
    const auto n = static_cast<std::size_t>(atoms[static_cast<std::size_t>(job - 1)]);
    return kind == Derivative::gradient ? 3 : 3 * n;
  }
  std::size_t rows_needed() const {
    const auto n = static_cast<std::size_t>(atoms[static_cast<std::size_t>(job - 1)]);
    return kind == Derivative::gradient ? n : 3 * n;
  }
  std::string what_rows() const {
    return kind == Derivative::gradient ? "rows gx gy gz, one per atom line of its job file"
                                        : "rows of its Hessian, 3 per atom line of its job file";
  }

  // The job before the next has all its rows.
  bool close() {
    if (job == 0 || rows == rows_needed()) return true;
    return fail(given[job].line, "job " + std::to_string(job) + " has " +
                                     plural(static_cast<int64_t>(rows), "row", "rows") +
                                     ", not the " + std::to_string(rows_needed()) + " " +
                                     what_rows());
  }

  bool feed(std::string_view line) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::size_t hash = line.find(COMMENT); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return true;
    if (w.front() == JOB_WORD) {
      if (!close()) return false;
      int32_t n = 0;
      const std::optional<int32_t> read =
          w.size() == 2 ? whole_integer<int32_t>(w[1]) : std::optional<int32_t>();
      if (!read) return fail(number, "expected \"job N\", a job number after the word job");
      n = *read;
      if (n < 1 || static_cast<std::size_t>(n) > atoms.size())
        return fail(number, "job " + std::string(w[1]) + " is not in jobs.tsv (jobs 1 to " +
                                std::to_string(atoms.size()) + ")");
      const auto [at, inserted] = given.emplace(n, GivenDerivative{{}, number});
      if (!inserted)
        return fail(number, "job " + std::to_string(n) + " is given twice (first on line " +
                                std::to_string(at->second.line) + ")");
      job = n;
      rows = 0;
      at->second.values.reserve(rows_needed() * width());
      return true;
    }
    if (job == 0) return fail(number, "a row before the first \"job N\" line");
    if (w.size() != width())
      return fail(number, "job " + std::to_string(job) + ": " + std::to_string(w.size()) +
                              " values, not the " + std::to_string(width()) + " of its " +
                              what_rows());
    if (++rows > rows_needed())
      return fail(number, "job " + std::to_string(job) + " has more than the " +
                              std::to_string(rows_needed()) + " " + what_rows());
    std::vector<double>& values = given[job].values;
    for (std::string_view word : w) {
      double value = 0;
      if (read_gaussian_number(word, value) != NumberText::number)
        return fail(number, c_quoted(word) + " is not a finite number");
      values.push_back(value);
    }
    return true;
  }
};

}  // namespace

bool parse_derivatives(std::string_view text, std::string_view path, Derivative kind,
                       const std::vector<int64_t>& atoms, std::map<int32_t, GivenDerivative>& given,
                       std::string& error) {
  given.clear();
  DerivativesParser parser{path, kind, atoms, given, error};
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!parser.feed(line)) return false;
  }
  return parser.close();
}

bool read_derivatives(const std::string& path, Derivative kind, const std::vector<int64_t>& atoms,
                      std::map<int32_t, GivenDerivative>& given, std::string& error) {
  given.clear();
  DerivativesParser parser{path, kind, atoms, given, error};
  bool parsed = true;
  LineCounts counts;
  std::string why;
  if (!read_lines(
          path, LONGEST_ROW,
          [&](std::string_view line) {
            parser.number = counts.lines - 1;  // the lines skipped counted too
            return parsed = parser.feed(line);
          },
          counts, why)) {
    error = c_name(path) + ": cannot be read: " + why;
    return false;
  }
  if (!parsed) return false;
  if (counts.skipped > 0) {
    error = c_name(path) + ": " + std::to_string(counts.skipped) + " line" +
            (counts.skipped == 1 ? "" : "s") + " longer than " + std::to_string(LONGEST_ROW) +
            " characters";
    return false;
  }
  return parser.close();
}

}  // namespace quindrelax
