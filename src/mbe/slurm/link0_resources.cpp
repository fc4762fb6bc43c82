// The processors and memory a Gaussian input asks for in its Link 0 lines.
#include "mbe/slurm/link0_resources.h"

#include <cstddef>

#include "mbe/slurm/slurm_values.h"
#include "tool/text.h"

namespace quindrelax {

// Lines are read as Gaussian reads them, the CR of a CR LF file among
// their blanks.
std::vector<Link0Setting> link0_resources(std::string_view input) {
  std::vector<Link0Setting> settings;
  int64_t line_number = 0;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = without_blanks(input.substr(0, end), LINE_BLANKS);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() != '%') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key;
    for (const char c : without_blanks(line.substr(1, equals - 1), LINE_BLANKS))
      key += ascii_lower(c);
    const std::string_view value = without_blanks(line.substr(equals + 1), LINE_BLANKS);
    Link0Setting setting;
    setting.line = line_number;
    setting.text = std::string(line);
    if (key == "nprocshared" || key == "nproc") {
      setting.kind = Link0Kind::processors;
      setting.value = whole_integer<uint64_t>(value);
    } else if (key == "mem") {
      setting.kind = Link0Kind::memory;
      setting.value = gaussian_mem_bytes(value);
    } else {
      continue;
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

}  // namespace quindrelax
