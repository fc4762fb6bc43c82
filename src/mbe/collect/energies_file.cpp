// A file of job energies: job number and energy per line.
#include "mbe/collect/energies_file.h"

#include <vector>

#include "mbe/folder/gaussian_log.h"
#include "mbe/folder/bounded_read.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr char COMMENT = '#';

bool fail(std::string& error, std::string_view path, int64_t line, const std::string& what) {
  error = file_place(path, line) + what;
  return false;
}

}  // namespace

namespace {

// The reading of an energies file, one line at a time.
struct EnergiesParser {
  std::string_view path;
  int32_t last_job;
  std::map<int32_t, GivenEnergy>& energies;
  std::string& error;
  int64_t number = 0;

  bool feed(std::string_view line) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (size_t hash = line.find(COMMENT); hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::vector<std::string_view> w = words(line);
    if (w.empty()) return true;
    if (w.size() != 2)
      return fail(error, path, number,
                  "expected two columns, a job number and its energy in hartree");
    int32_t job = 0;
    auto [end, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), job);
    if (ec != std::errc() || end != w[0].data() + w[0].size())
      return fail(error, path, number, c_quoted(w[0]) + " is not a job number");
    if (job < 1 || job > last_job)
      return fail(error, path, number,
                  "job " + std::string(w[0]) + " is not in jobs.tsv (jobs 1 to " +
                      std::to_string(last_job) + ")");
    double energy = 0;
    const NumberText read = read_gaussian_number(w[1], energy);
    if (read == NumberText::not_a_number)
      return fail(error, path, number, c_quoted(w[1]) + " is not an energy");
    if (read == NumberText::beyond_range)
      return fail(error, path, number,
                  c_quoted(w[1]) + " is beyond the range of a double, not an energy");
    auto [at, inserted] = energies.emplace(job, GivenEnergy{energy, number});
    if (!inserted)
      return fail(error, path, number,
                  "job " + std::to_string(job) + " is given twice (first on line " +
                      std::to_string(at->second.line) + ")");
    return true;
  }
};

// A line of a job number and an energy is a few dozen characters.
constexpr std::size_t LONGEST_ENERGIES_LINE = 4096;

}  // namespace

bool parse_energies(std::string_view text, std::string_view path, int32_t last_job,
                    std::map<int32_t, GivenEnergy>& energies, std::string& error) {
  energies.clear();
  EnergiesParser parser{path, last_job, energies, error};
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!parser.feed(line)) return false;
  }
  return true;
}

bool read_energies(const std::string& path, int32_t last_job,
                   std::map<int32_t, GivenEnergy>& energies, std::string& error) {
  energies.clear();
  EnergiesParser parser{path, last_job, energies, error};
  bool parsed = true;
  LineCounts counts;
  std::string why;
  if (!read_lines(
          path, LONGEST_ENERGIES_LINE,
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
            (counts.skipped == 1 ? "" : "s") + " longer than " +
            std::to_string(LONGEST_ENERGIES_LINE) +
            " characters, not lines of a job number and its energy";
    return false;
  }
  return true;
}

}  // namespace quindrelax
