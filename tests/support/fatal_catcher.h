// Test support: fatal run errors as RunStop values (textio/errors.h), so a
// test can assert the error number and the whole report of a failure. The
// one way the tests and the fuzz targets catch a fatal stop, the same the
// companions use (fixtures.h has it as a fixture).
#pragma once

#include <string>

#include "textio/errors.h"

namespace quindrelax {

// Runs f with fatal stops turned into exceptions and returns the stop it
// raised; number -1 when it raised none. The hook stays installed, so a test
// process never ends through a fatal stop it did not expect.
template <class F>
RunStop fatal_stop_of(F&& f) {
  report_run_errors_as_values();
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  return RunStop{-1, ""};
}

}  // namespace quindrelax
