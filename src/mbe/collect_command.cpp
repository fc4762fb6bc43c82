// quindrelax-mbe collect.
#include "mbe/cli.h"
#include "mbe/commands.h"

int collect_command(int /*argc*/, char** /*argv*/) {
  say_error("collect: not built yet");
  return 2;
}
