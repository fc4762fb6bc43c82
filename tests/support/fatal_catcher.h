// Test support: turns fatal run errors into exceptions, so a test can assert
// the error number and the report line of a failure.
#pragma once

#include <string>

#include "textio/textio.h"

struct FatalStop {
  int number;
  std::string report;  // the report line and its line feed
};

inline void throw_fatal_stop(int number, const std::string& report) {
  throw FatalStop{number, report};
}

// Installs the throwing hook for the lifetime of a test fixture or scope.
struct CatchFatalStops {
  CatchFatalStops() { set_fatal_hook(throw_fatal_stop); }
  ~CatchFatalStops() { set_fatal_hook(nullptr); }
};

// Runs f and returns the fatal stop it raised; number -1 when it raised none.
template <class F>
FatalStop fatal_stop_of(F&& f) {
  CatchFatalStops scope;
  try {
    f();
  } catch (const FatalStop& stop) {
    return stop;
  }
  return FatalStop{-1, ""};
}
