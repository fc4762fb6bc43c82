// A file of job energies from elsewhere (another program, a script): lines
// of two columns, the job number and its energy in hartree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quindrelax {

struct GivenEnergy {
  double energy = 0;
  int64_t line = 0;  // where the file gives it
};

// Reads the text of an energies file: per line a job number from 1 to
// last_job and an energy (an exact conversion; E or D exponents), separated
// by blanks or tabs; "#" begins a comment, blank lines are passed over. A
// job given twice, a number outside the manifest or a malformed line is an
// error "PATH:LINE: what is wrong".
bool parse_energies(std::string_view text, std::string_view path, int32_t last_job,
                    std::map<int32_t, GivenEnergy>& energies, std::string& error);

// parse_energies of the file at path; "PATH: cannot be read: REASON".
bool read_energies(const std::string& path, int32_t last_job,
                   std::map<int32_t, GivenEnergy>& energies, std::string& error);

}  // namespace quindrelax
