// Ranges and formulas.
#include "plan/atom_lists.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "plan/elements.h"

std::string atom_ranges(std::span<const int32_t> numbers) {
  std::string text;
  std::size_t i = 0;
  while (i < numbers.size()) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j] != INT32_MAX && numbers[j + 1] == numbers[j] + 1) ++j;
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

std::string hill_formula(std::span<const int64_t> counts_by_Z) {
  auto count = [&](int Z) {
    return static_cast<std::size_t>(Z) < counts_by_Z.size() ? counts_by_Z[static_cast<std::size_t>(Z)] : 0;
  };
  std::vector<int> order;
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    if (count(Z) > 0) order.push_back(Z);
  }
  const bool carbon = count(6) > 0;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (carbon) {
      // C, then H, then the rest alphabetically.
      auto rank = [](int Z) { return Z == 6 ? 0 : Z == 1 ? 1 : 2; };
      if (rank(a) != rank(b)) return rank(a) < rank(b);
    }
    return element_symbol(a) < element_symbol(b);
  });
  std::string text;
  for (int Z : order) {
    text += element_symbol(Z);
    if (count(Z) > 1) text += std::to_string(count(Z));
  }
  return text;
}
