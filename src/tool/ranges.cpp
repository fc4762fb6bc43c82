// Runs of numbers as ranges.
#include "tool/ranges.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace quindrelax {

std::string atom_ranges(std::span<const int32_t> numbers) {
  std::string text;
  std::size_t i = 0;
  while (i < numbers.size()) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j] != INT32_MAX && numbers[j + 1] == numbers[j] + 1)
      ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(numbers[i]);
    if (j > i) {
      text += '-';
      text += std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return text;
}

std::vector<int32_t> expanded_ranges(std::string_view text) {
  std::vector<int32_t> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    int32_t low = 0, high = 0;
    auto [q, ec] = std::from_chars(p, end, low);
    if (ec != std::errc()) break;
    high = low;
    if (q < end && *q == '-') {
      auto [r, ec2] = std::from_chars(q + 1, end, high);
      if (ec2 != std::errc()) break;
      q = r;
    }
    for (int64_t n = low; n <= high; ++n) numbers.push_back(static_cast<int32_t>(n));
    p = q;
    if (p < end && *p != ',') break;
    ++p;
  }
  return numbers;
}

}  // namespace quindrelax
