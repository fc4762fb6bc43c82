// Test support: turns fatal run errors into exceptions, so a test can assert
// the error number and the report line of a failure. The one way the tests
// and the fuzz targets catch a fatal stop (fixtures.h has it as a fixture).
#pragma once

#include <string>

#include "textio/errors.h"

namespace quindrelax {

struct FatalStop {
  int number;
  std::string report;  // the report line and its line feed
};

inline void throw_fatal_stop(int number, const std::string& report) {
  throw FatalStop{number, report};
}

// Runs f with fatal stops turned into exceptions and returns the stop it
// raised; number -1 when it raised none. The hook stays installed, so a test
// process never ends through a fatal stop it did not expect.
template <class F>
FatalStop fatal_stop_of(F&& f) {
  set_fatal_hook(throw_fatal_stop);
  try {
    f();
  } catch (const FatalStop& stop) {
    return stop;
  }
  return FatalStop{-1, ""};
}

}  // namespace quindrelax
