// The dialogue driver: the whole program as the user meets it, from the
// banner to the final pause. It owns every piece of data of the run.
#pragma once

#include <cstddef>

namespace quindrelax {

// The two buffers of the run: the line buffer holds the typed path, every
// line of the whole-system file and of the template, and each fragment
// file's name; the definition buffer one typed fragment definition. A longer
// line is cut to them.
inline constexpr std::size_t LINE_BUFFER_LENGTH = 200;
inline constexpr std::size_t DEFINITION_BUFFER_LENGTH = 2000;

// Runs the dialogue once; returns after the final pause (the normal end
// follows). Every other ending leaves from inside.
void run_dialogue();

}  // namespace quindrelax
