// quindrelax-mbe slurm.
#include "mbe/cli.h"
#include "mbe/commands.h"

int slurm_command(int /*argc*/, char** /*argv*/) {
  say_error("slurm: not built yet");
  return 2;
}
