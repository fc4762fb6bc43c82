// The interruptions through the C library's signal(), which has the handler
// stay installed and interrupted system calls restart, so that the writing
// goes on to the next check of the flag.
#include "mbe/write/interruptions.h"

#include <csignal>

namespace quindrelax {

namespace {

using Handler = void (*)(int);

constexpr int CAUGHT[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};
constexpr int COUNT = static_cast<int>(sizeof CAUGHT / sizeof CAUGHT[0]);

volatile std::sig_atomic_t caught = 0;
Handler earlier[COUNT] = {};
bool catching = false;

extern "C" void note_signal(int signal) {
  caught = signal;
}

}  // namespace

void catch_interruptions() {
  caught = 0;
  for (int i = 0; i < COUNT; ++i) {
    earlier[i] = std::signal(CAUGHT[i], note_signal);
    if (earlier[i] == SIG_IGN) std::signal(CAUGHT[i], SIG_IGN);
  }
  catching = true;
}

int interruption() {
  return caught;
}

int end_interruptions() {
  if (!catching) return 0;
  for (int i = 0; i < COUNT; ++i) {
    if (earlier[i] != SIG_ERR) std::signal(CAUGHT[i], earlier[i]);
  }
  catching = false;
  const int signal = caught;
  if (signal == 0) return 0;
  // The default action of the signal, whatever the earlier one was: the
  // process was asked to end, and ends as a process ended by it does.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  return 128 + signal;
}

const char* interruption_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      return "a signal";
  }
}

}  // namespace quindrelax
