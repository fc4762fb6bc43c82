// The dialogue driver: the whole program as the user meets it, from the
// banner to the final pause. It owns every piece of data of the run.
#pragma once

namespace quindrelax {

// Runs the dialogue once; returns after the final pause (the normal end
// follows). Every other ending leaves from inside.
void run_dialogue();

}  // namespace quindrelax
