// A file of job energies: job number and energy per line.
#include "mbe/collect/energies_file.h"

#include <vector>

#include "mbe/folder/gaussian_log.h"
#include "tool/whole_file.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr char COMMENT = '#';

bool fail(std::string& error, std::string_view path, int64_t line, const std::string& what) {
  error = file_place(path, line) + what;
  return false;
}

}  // namespace

bool parse_energies(std::string_view text, std::string_view path, int32_t last_job,
                    std::map<int32_t, GivenEnergy>& energies, std::string& error) {
  energies.clear();
  int64_t number = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (size_t hash = line.find(COMMENT); hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (w.size() != 2)
      return fail(error, path, number,
                  "expected two columns, a job number and its energy in hartree");
    const std::optional<int32_t> given_job = whole_integer<int32_t>(w[0]);
    if (!given_job) return fail(error, path, number, c_quoted(w[0]) + " is not a job number");
    const int32_t job = *given_job;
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
  }
  return true;
}

bool read_energies(const std::string& path, int32_t last_job,
                   std::map<int32_t, GivenEnergy>& energies, std::string& error) {
  std::string text, why;
  if (!read_whole_file(path, text, why)) {
    error = file_place(path) + "cannot be read: " + why;
    return false;
  }
  return parse_energies(text, path, last_job, energies, error);
}

}  // namespace quindrelax
