// The rotation between two orientations of one molecule: Gaussian's
// standard orientation (a checkpoint's) and the input orientation (the job
// file's and the log's forces), found from the atoms' places in both.
#pragma once

#include <array>
#include <vector>

namespace quindrelax {

// standard = R (input - c_input) + c_standard, R row by row.
struct Orientation {
  std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double residual = 0;  // the largest distance of an atom from its fitted place
};

// The proper rotation that best carries the input places onto the standard
// ones (x y z per atom, both of n atoms, n >= 1), by Horn's quaternion fit
// of the centred places.
Orientation fit_orientation(const std::vector<double>& input, const std::vector<double>& standard);

// A gradient of the standard orientation in the input one: R^T g per atom.
std::vector<double> gradient_in_input(const Orientation& o, const std::vector<double>& gradient);

// A Hessian of the standard orientation (3n x 3n row by row) in the input
// one: R^T H R on each 3 x 3 block.
std::vector<double> hessian_in_input(const Orientation& o, const std::vector<double>& hessian);

}  // namespace quindrelax
