// The two buffers of the run, which the dialogue owns and every stage and
// companion sizes its lines by.
#pragma once

#include <cstddef>

namespace quindrelax {

// The line buffer holds the typed path, every line of the whole-system file
// and of the template, and each fragment file's name; the definition buffer
// one typed fragment definition. A longer line is cut to them.
inline constexpr std::size_t LINE_BUFFER_LENGTH = 200;
inline constexpr std::size_t DEFINITION_BUFFER_LENGTH = 2000;

}  // namespace quindrelax
