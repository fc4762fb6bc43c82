// The forces of a Gaussian log: the last "Forces (Hartrees/Bohr)" table of
// its last job step, one row per centre (ghost centres too when Gaussian
// prints them) in the input orientation. Read on its own, over the log's
// text, only when a gradient is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

struct LogForces {
  bool found = false;                   // the last step has a table
  std::vector<int32_t> atomic_numbers;  // per row, as the table gives them (0 for a ghost)
  std::vector<double> forces;           // -dE/dx, -dE/dy, -dE/dz per row, hartree/bohr
  int64_t line = 0;                     // where the table begins, from 1
  std::string fault;                    // a table cut short or a row that is none, or empty
};

// Reads the forces of a log's text (lines end in LF or CR LF). A step ends
// at a termination line ("Normal termination" or "Error termination"); a
// table of an earlier step does not count for the last.
LogForces read_log_forces(std::string_view text);

// The same for the log file at path, line by line; false with why when it
// cannot be read.
bool read_log_forces_file(const std::string& path, LogForces& forces, std::string& why);

// Whether a route computes the first derivatives at its geometry (a Force,
// Opt or Freq keyword, any options after it) and the second (Freq).
bool route_computes_gradient(std::string_view route);
bool route_computes_hessian(std::string_view route);

}  // namespace quindrelax
