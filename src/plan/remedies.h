// A sentence of cause and remedy for the run errors users meet, by error
// number, unit and the file the run was reading. The same sentences stand in
// the tables of errors of README.md and quindrelax(1).
#pragma once

#include <span>
#include <string_view>

namespace quindrelax {

// What the run was reading when it stopped.
enum class RunInput { any, answers, system_file };

struct Remedy {
  int error;
  int unit;  // the unit of the report; 0 any (error 408 names none)
  RunInput input;
  const char* where;     // the unit and input in words, for the tables
  const char* sentence;  // cause and remedy, one sentence from a small letter
};

// Every remedy, in the order of the tables.
std::span<const Remedy> remedies();

// The unit a report line names (", unit 10,"); 0 when it names none.
int report_unit(std::string_view report);

// The sentence for a run error; empty when there is none.
std::string_view remedy_for(int error, int unit, RunInput input);

}  // namespace quindrelax
