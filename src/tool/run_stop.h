// Run errors of the library as values: with the hook installed, a fatal stop
// closes the open files and throws a RunStop instead of ending the process,
// so the tool can say which error a run would end with and go on.
#pragma once

#include <string>

#include "textio/errors.h"

namespace quindrelax {

struct RunStop {
  int number;
  std::string report;  // the first line of the report, without its line feed
};

inline void throw_run_stop(int number, const std::string& report) {
  throw RunStop{number, report.substr(0, report.find('\n'))};
}

inline void report_run_errors_as_values() {
  set_fatal_hook(throw_run_stop);
}

}  // namespace quindrelax
