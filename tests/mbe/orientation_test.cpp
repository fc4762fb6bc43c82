// The rotation between the standard and the input orientation: a known
// rotation recovered, and the real checkpoint of a frequency job against
// the forces of its log.
#include "mbe/collect/orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chem/route_units.h"
#include "mbe/folder/formatted_checkpoint.h"
#include "mbe/folder/log_forces.h"

using namespace quindrelax;

namespace {

const std::filesystem::path DATA = std::filesystem::path(QUINDRELAX_SOURCE_DIR) / "tests/data";

// The rotation by angle about the unit axis (Rodrigues).
std::array<double, 9> rotation(std::array<double, 3> u, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return {t * u[0] * u[0] + c,        t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1],
          t * u[0] * u[1] + s * u[2], t * u[1] * u[1] + c,        t * u[1] * u[2] - s * u[0],
          t * u[0] * u[2] - s * u[1], t * u[1] * u[2] + s * u[0], t * u[2] * u[2] + c};
}

std::vector<double> rotated(const std::array<double, 9>& r, const std::vector<double>& xyz,
                            std::array<double, 3> shift) {
  std::vector<double> out;
  for (std::size_t i = 0; i < xyz.size(); i += 3)
    for (std::size_t a = 0; a < 3; ++a)
      out.push_back(shift[a] + r[3 * a] * xyz[i] + r[3 * a + 1] * xyz[i + 1] +
                    r[3 * a + 2] * xyz[i + 2]);
  return out;
}

TEST(Orientation, RecoversARotationAndCarriesDerivativesBack) {
  const std::vector<double> input = {0, 0, 0.2, 1.5, 0, -0.9, -1.4, 0.1, -0.8, 3.1, 2.2, 0.4};
  const double s = 1 / std::sqrt(14.0);
  const std::array<double, 9> r = rotation({1 * s, -2 * s, 3 * s}, 2.1);
  const std::vector<double> standard = rotated(r, input, {0.3, -1.1, 2.0});
  const Orientation o = fit_orientation(input, standard);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(o.rotation[i], r[i], 1e-12) << i;
  EXPECT_LT(o.residual, 1e-12);
  // A gradient g of the input orientation is R g in the standard one.
  const std::vector<double> g = {0.1, -0.2, 0.3, 0.0, 0.5, -0.4, 1.0, 2.0, -3.0, 0.7, 0.0, 0.1};
  const std::vector<double> back = gradient_in_input(o, rotated(r, g, {0, 0, 0}));
  for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(back[i], g[i], 1e-12) << i;
  // A Hessian: H' = R H R^T block by block; here H = v v^T.
  const std::size_t n = g.size();
  std::vector<double> h(n * n), v = rotated(r, g, {0, 0, 0});
  std::vector<double> h_standard(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      h[i * n + j] = g[i] * g[j];
      h_standard[i * n + j] = v[i] * v[j];
    }
  const std::vector<double> h_back = hessian_in_input(o, h_standard);
  for (std::size_t i = 0; i < n * n; ++i) EXPECT_NEAR(h_back[i], h[i], 1e-12) << i;
  // Places that no rotation carries onto each other leave a residual.
  std::vector<double> moved = standard;
  moved[0] += 0.01;
  EXPECT_GT(fit_orientation(input, moved).residual, 0.005);
}

// The coordinates of the last "Input orientation" table of a log, bohr.
std::vector<double> input_orientation(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::vector<double> xyz;
  int skip = -1;
  while (std::getline(f, line)) {
    if (line.find("Input orientation:") != std::string::npos) {
      xyz.clear();
      skip = 4;
      continue;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    if (skip == 0) {
      if (line.find("-----") != std::string::npos) {
        skip = -1;
        continue;
      }
      std::istringstream row(line);
      int centre = 0, z = 0, type = 0;
      double x = 0, y = 0, w = 0;
      row >> centre >> z >> type >> x >> y >> w;
      xyz.insert(xyz.end(), {x / BOHR_IN_ANGSTROM, y / BOHR_IN_ANGSTROM, w / BOHR_IN_ANGSTROM});
    }
  }
  return xyz;
}

TEST(Orientation, TheCheckpointOfAFrequencyJobAgainstItsLogsForces) {
  // Divinylbenzene's frequencies (Gaussian 16): the checkpoint's gradient
  // in the standard orientation, carried to the input one, is minus the
  // log's forces (9 decimals; the checkpoint 9 digits). (The Gaussian 09
  // pair of tests/data is not: its checkpoint's atoms lie 1e-5 bohr from
  // its log's, its gradient 9e-6 hartree/bohr from the log's forces.)
  for (const std::string version : {"g16"}) {
    const std::string log =
        (DATA / "gaussian-logs" / ("cclib_" + version + "_dvb_ir.out")).string();
    FormattedCheckpoint fchk;
    std::string error;
    ASSERT_TRUE(read_formatted_checkpoint_file(
        (DATA / "gaussian-fchk" / ("cclib_" + version + "_dvb_ir.fchk")).string(), fchk, error))
        << error;
    LogForces forces;
    ASSERT_TRUE(read_log_forces_file(log, forces, error)) << error;
    ASSERT_TRUE(forces.found) << forces.fault;
    const std::vector<double> input = input_orientation(log);
    ASSERT_EQ(input.size(), fchk.coordinates.size());
    const Orientation o = fit_orientation(input, fchk.coordinates);
    EXPECT_LT(o.residual, 3e-6) << version;  // the log's 6 decimals of angstrom
    const std::vector<double> g = gradient_in_input(o, fchk.gradient);
    ASSERT_EQ(g.size(), forces.forces.size());
    double largest = 0, largest_force = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
      largest = std::max(largest, std::fabs(g[i] + forces.forces[i]));
      largest_force = std::max(largest_force, std::fabs(forces.forces[i]));
    }
    EXPECT_LT(largest, 2e-9) << version;
    EXPECT_GT(largest_force, 1e-5) << version;  // forces that are not all zero
  }
}

}  // namespace
