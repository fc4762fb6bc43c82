// Interruptions while a folder is being written: every signal whose default
// action ends the process and that can be caught (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE,
// SIGPOLL, SIGPWR, the real-time signals) is caught instead of
// ending the process at once, so that the writer can take away what it has
// written and then end as the signal would have ended it. A signal that was
// ignored when the catching began (nohup, a background job) stays ignored.
#pragma once

#include <string>

namespace quindrelax {

// Starts catching the signals: each caught one is only noted.
void catch_interruptions();

// The signal caught since catch_interruptions, or 0.
int interruption();

// Gives the signals back their earlier actions; a signal caught meanwhile is
// then raised again, so that the process ends as it would have. Returns the
// exit status to end with should the process outlive it (128 + the signal),
// or 0 when none was caught.
int end_interruptions();

// "SIGINT" for a signal caught, for messages ("SIGRTMIN+3").
std::string interruption_name(int signal);

}  // namespace quindrelax
