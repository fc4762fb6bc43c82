// A file of job gradients or Hessians from elsewhere (another program, a
// script): for each job a line "job N", then its rows of numbers: for a
// gradient one row "gx gy gz" per atom line of its job file, in that
// order; for a Hessian 3n rows of 3n values (n its atom lines), in hartree
// and bohr.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

enum class Derivative { gradient, hessian };

struct GivenDerivative {
  std::vector<double> values;  // row by row
  int64_t line = 0;            // of its "job N" line
};

// Reads the text of such a file: atoms[j - 1] the atom lines of job j
// (jobs 1 to atoms.size()); "#" begins a comment, blank lines are passed
// over, numbers as Gaussian prints them (E or D exponents). A job given
// twice or outside the manifest, a row before the first job line, a row
// of another width or a job of more or fewer rows than its atoms need is
// an error "PATH:LINE: what is wrong".
bool parse_derivatives(std::string_view text, std::string_view path, Derivative kind,
                       const std::vector<int64_t>& atoms, std::map<int32_t, GivenDerivative>& given,
                       std::string& error);

// parse_derivatives of the file at path; "PATH: cannot be read: REASON".
bool read_derivatives(const std::string& path, Derivative kind, const std::vector<int64_t>& atoms,
                      std::map<int32_t, GivenDerivative>& given, std::string& error);

}  // namespace quindrelax
