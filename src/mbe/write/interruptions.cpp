// The interruptions through the C library's signal(), which has the handler
// stay installed and interrupted system calls restart, so that the writing
// goes on to the next check of the flag.
#include "mbe/write/interruptions.h"

#include <csignal>
#include <string>
#include <vector>

namespace quindrelax {

namespace {

using Handler = void (*)(int);

// Every signal whose default action ends the process and that a process
// may catch and go on from: sent by a user, a terminal, a scheduler (Slurm
// sends SIGTERM, SIGUSR1 or SIGXCPU before a time limit), a timer or a
// closed pipe. The faults of the process itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT) are not: after one, nothing it would do
// next can be trusted. SIGXFSZ is ignored by the program from its start, so
// that a file-size limit is a write that fails (and a folder taken away).
struct Caught {
  int signal;
  const char* name;
};

const Caught NAMED[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"},
#ifdef SIGHUP
    {SIGHUP, "SIGHUP"},
#endif
#ifdef SIGQUIT
    {SIGQUIT, "SIGQUIT"},
#endif
#ifdef SIGUSR1
    {SIGUSR1, "SIGUSR1"},
#endif
#ifdef SIGUSR2
    {SIGUSR2, "SIGUSR2"},
#endif
#ifdef SIGALRM
    {SIGALRM, "SIGALRM"},
#endif
#ifdef SIGVTALRM
    {SIGVTALRM, "SIGVTALRM"},
#endif
#ifdef SIGPROF
    {SIGPROF, "SIGPROF"},
#endif
#ifdef SIGXCPU
    {SIGXCPU, "SIGXCPU"},
#endif
#ifdef SIGPIPE
    {SIGPIPE, "SIGPIPE"},
#endif
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

struct Slot {
  int signal;
  Handler earlier;
};

volatile std::sig_atomic_t caught = 0;
std::vector<Slot> slots;
bool catching = false;

extern "C" void note_signal(int signal) {
  caught = signal;
}

// The signals caught: the named ones and, where there are any, the
// real-time signals, whose default action ends the process too.
std::vector<int> caught_signals() {
  std::vector<int> signals;
  for (const Caught& c : NAMED) signals.push_back(c.signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
#endif
  return signals;
}

}  // namespace

void catch_interruptions() {
  caught = 0;
  slots.clear();
  for (const int s : caught_signals()) {
    const Handler earlier = std::signal(s, note_signal);
    if (earlier == SIG_ERR) continue;
    if (earlier == SIG_IGN) std::signal(s, SIG_IGN);
    slots.push_back({s, earlier});
  }
  catching = true;
}

int interruption() {
  return caught;
}

int end_interruptions() {
  if (!catching) return 0;
  for (const Slot& s : slots) std::signal(s.signal, s.earlier);
  slots.clear();
  catching = false;
  const int signal = caught;
  if (signal == 0) return 0;
  // The default action of the signal, whatever the earlier one was: the
  // process was asked to end, and ends as a process ended by it does.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  return 128 + signal;
}

std::string interruption_name(int signal) {
  for (const Caught& c : NAMED)
    if (c.signal == signal) return c.name;
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    return signal == SIGRTMIN ? std::string("SIGRTMIN")
                              : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
#endif
  return "signal " + std::to_string(signal);
}

}  // namespace quindrelax
