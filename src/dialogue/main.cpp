// Entry point: the start-up settings, the dialogue, the normal end.
#include "dialogue/dialogue.h"
#include "textio/errors.h"

int main(int argc, char** argv) {
  start_up(argc, argv);
  run_dialogue();
  normal_end();
}
