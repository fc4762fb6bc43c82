// quindrelax-mbe status.
#include "mbe/cli.h"
#include "mbe/commands.h"

int status_command(int /*argc*/, char** /*argv*/) {
  say_error("status: not built yet");
  return 2;
}
