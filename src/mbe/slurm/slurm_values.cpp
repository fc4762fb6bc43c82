// Checks of the #SBATCH values, and memory sizes as Slurm and Gaussian
// write them.
#include "mbe/slurm/slurm_values.h"

#include <cstddef>

#include "tool/text.h"

namespace quindrelax {

namespace {

// Digits, then a unit; the number times the unit's bytes, or nothing when
// the digits are missing or the product does not fit.
std::optional<uint64_t> scaled(std::string_view digits, uint64_t unit) {
  if (!all_digits(digits)) return std::nullopt;
  const std::optional<uint64_t> given = whole_integer<uint64_t>(digits);
  if (!given) return std::nullopt;
  const uint64_t value = *given;
  if (value != 0 && unit > UINT64_MAX / value) return std::nullopt;
  return value * unit;
}

constexpr uint64_t KIB = 1024;

// The power of 1024 of a unit letter K, M, G, T; 0 for any other.
uint64_t letter_scale(char c) {
  switch (ascii_lower(c)) {
    case 'k':
      return KIB;
    case 'm':
      return KIB * KIB;
    case 'g':
      return KIB * KIB * KIB;
    case 't':
      return KIB * KIB * KIB * KIB;
    default:
      return 0;
  }
}

}  // namespace

bool slurm_name_ok(std::string_view text, bool list) {
  if (text.empty()) return false;
  bool part_empty = true;
  for (const char c : text) {
    if (list && c == ',') {
      if (part_empty) return false;
      part_empty = true;
      continue;
    }
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) ||
                       c == '_' || c == '-' || c == '.';
    if (!plain) return false;
    part_empty = false;
  }
  return !part_empty;
}

bool slurm_time_ok(std::string_view text) {
  if (equal_ignoring_case(text, "UNLIMITED") || equal_ignoring_case(text, "INFINITE")) {
    return true;
  }
  std::string_view clock = text;
  const std::size_t dash = text.find('-');
  const bool days = dash != std::string_view::npos;
  if (days) {
    if (!all_digits(text.substr(0, dash))) return false;
    clock = text.substr(dash + 1);
  }
  // One to three parts separated by colons, each digits.
  int parts = 0;
  for (;;) {
    const std::size_t colon = clock.find(':');
    if (!all_digits(clock.substr(0, colon))) return false;
    ++parts;
    if (colon == std::string_view::npos) break;
    clock = clock.substr(colon + 1);
  }
  return parts <= 3;
}

std::optional<int64_t> slurm_time_seconds(std::string_view text) {
  if (!slurm_time_ok(text)) return std::nullopt;
  if (equal_ignoring_case(text, "UNLIMITED") || equal_ignoring_case(text, "INFINITE")) return 0;
  constexpr int64_t LIMIT = int64_t{1} << 40;  // far beyond any limit, and no overflow
  auto number = [](std::string_view digits) -> std::optional<int64_t> {
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || value > LIMIT) {
      return std::nullopt;
    }
    return value;
  };
  int64_t days = 0;
  std::string_view clock = text;
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::optional<int64_t> d = number(text.substr(0, dash));
    if (!d) return std::nullopt;
    days = *d;
    clock = text.substr(dash + 1);
  }
  std::optional<int64_t> parts[3];
  int count = 0;
  for (;;) {
    const std::size_t colon = clock.find(':');
    parts[count++] = number(clock.substr(0, colon));
    if (!parts[count - 1]) return std::nullopt;
    if (colon == std::string_view::npos) break;
    clock = clock.substr(colon + 1);
  }
  // Without days: MM, MM:SS, HH:MM:SS. With days: D-HH, D-HH:MM, D-HH:MM:SS.
  int64_t hours = 0, minutes = 0, seconds = 0;
  if (dash == std::string_view::npos) {
    if (count == 1) minutes = *parts[0];
    if (count == 2) minutes = *parts[0], seconds = *parts[1];
    if (count == 3) hours = *parts[0], minutes = *parts[1], seconds = *parts[2];
  } else {
    hours = *parts[0];
    if (count >= 2) minutes = *parts[1];
    if (count == 3) seconds = *parts[2];
  }
  return ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
}

std::optional<uint64_t> slurm_mem_bytes(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const uint64_t unit = letter_scale(text.back());
  if (unit == 0) return scaled(text, KIB * KIB);
  return scaled(text.substr(0, text.size() - 1), unit);
}

std::optional<uint64_t> gaussian_mem_bytes(std::string_view text) {
  constexpr uint64_t WORD = 8;
  if (text.size() >= 2) {
    const char last = ascii_lower(text.back());
    const uint64_t scale = letter_scale(text[text.size() - 2]);
    if (scale != 0 && (last == 'b' || last == 'w')) {
      return scaled(text.substr(0, text.size() - 2), last == 'b' ? scale : scale * WORD);
    }
  }
  return scaled(text, WORD);
}

std::string format_size(uint64_t bytes) {
  static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (unit < 4 && bytes != 0 && bytes % KIB == 0) {
    bytes /= KIB;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}

}  // namespace quindrelax
