// quindrelax-mbe write.
#include "mbe/cli.h"
#include "mbe/commands.h"

int write_command(int /*argc*/, char** /*argv*/) {
  say_error("write: not built yet");
  return 2;
}
