// A count and its noun, agreeing in number: "1 atom", "19 atoms".
#pragma once

#include <cstdint>
#include <string>

namespace quindrelax {

inline std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace quindrelax
