// The processors and memory a Gaussian input asks for in its Link 0 lines.
#include "mbe/slurm/link0_resources.h"

#include <charconv>
#include <cstddef>

#include "mbe/slurm/slurm_values.h"

namespace quindrelax {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<uint64_t> count(std::string_view digits) {
  uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<Link0Setting> link0_resources(std::string_view input) {
  std::vector<Link0Setting> settings;
  int64_t line_number = 0;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = trimmed(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() != '%') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key;
    for (const char c : trimmed(line.substr(1, equals - 1))) key += lower(c);
    const std::string_view value = trimmed(line.substr(equals + 1));
    Link0Setting setting;
    setting.line = line_number;
    setting.text = std::string(line);
    if (key == "nprocshared" || key == "nproc") {
      setting.kind = Link0Kind::processors;
      setting.value = count(value);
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
