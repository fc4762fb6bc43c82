// Where a replay of the run stands, for the place of a run error: the file
// and line it belongs to, and the fragment it concerns.
#pragma once

#include <cstdint>
#include <string>

namespace quindrelax {

// How the answers on standard input are named in messages.
inline constexpr const char* ANSWERS = "<stdin>";

struct Where {
  std::string file;      // ANSWERS, the whole-system file or the template
  int64_t line = 0;      // from 1; 0 when no line of the file is meant
  int32_t fragment = 0;  // 0 when no fragment is meant
};

}  // namespace quindrelax
