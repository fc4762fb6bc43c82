// Interruptions while a folder is being written: SIGINT (Ctrl-C), SIGTERM
// and SIGHUP are caught instead of ending the process at once, so that the
// writer can take away what it has written and then end as the signal would
// have ended it. A signal that was ignored when the catching began (nohup,
// a background job) stays ignored.
#pragma once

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

// "SIGINT" for a signal caught, for messages.
const char* interruption_name(int signal);

}  // namespace quindrelax
