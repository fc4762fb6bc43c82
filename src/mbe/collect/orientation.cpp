// The rotation between the standard and the input orientation.
#include "mbe/collect/orientation.h"

#include <cmath>
#include <cstddef>

namespace quindrelax {

namespace {

using Matrix4 = std::array<std::array<double, 4>, 4>;

// The eigenvector of the largest eigenvalue of a symmetric 4 x 4 matrix, by
// Jacobi's rotations.
std::array<double, 4> largest_eigenvector(Matrix4 a) {
  Matrix4 v{};
  for (int i = 0; i < 4; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (int p = 0; p < 4; ++p) {
      for (int q = p + 1; q < 4; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 4; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 4; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 4; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (a[i][i] > a[best][best]) best = i;
  return {v[0][best], v[1][best], v[2][best], v[3][best]};
}

std::array<double, 3> centre(const std::vector<double>& xyz) {
  std::array<double, 3> c{};
  const std::size_t n = xyz.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t d = 0; d < 3; ++d) c[d] += xyz[3 * i + d] / static_cast<double>(n);
  return c;
}

}  // namespace

Orientation fit_orientation(const std::vector<double>& input, const std::vector<double>& standard) {
  const std::array<double, 3> ci = centre(input), cs = centre(standard);
  const std::size_t n = input.size() / 3;
  // S[a][b] = sum over atoms of x_a (input) y_b (standard), centred.
  double s[3][3] = {};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b)
        s[a][b] += (input[3 * i + a] - ci[a]) * (standard[3 * i + b] - cs[b]);
  const Matrix4 k = {{
      {s[0][0] + s[1][1] + s[2][2], s[1][2] - s[2][1], s[2][0] - s[0][2], s[0][1] - s[1][0]},
      {s[1][2] - s[2][1], s[0][0] - s[1][1] - s[2][2], s[0][1] + s[1][0], s[2][0] + s[0][2]},
      {s[2][0] - s[0][2], s[0][1] + s[1][0], -s[0][0] + s[1][1] - s[2][2], s[1][2] + s[2][1]},
      {s[0][1] - s[1][0], s[2][0] + s[0][2], s[1][2] + s[2][1], -s[0][0] - s[1][1] + s[2][2]},
  }};
  const std::array<double, 4> q = largest_eigenvector(k);
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  Orientation o;
  o.rotation = {
      w * w + x * x - y * y - z * z, 2 * (x * y - w * z),           2 * (x * z + w * y),
      2 * (x * y + w * z),           w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
      2 * (x * z - w * y),           2 * (y * z + w * x),           w * w - x * x - y * y + z * z};
  for (std::size_t i = 0; i < n; ++i) {
    double d2 = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      double placed = cs[a];
      for (std::size_t b = 0; b < 3; ++b)
        placed += o.rotation[3 * a + b] * (input[3 * i + b] - ci[b]);
      d2 += (placed - standard[3 * i + a]) * (placed - standard[3 * i + a]);
    }
    o.residual = std::fmax(o.residual, std::sqrt(d2));
  }
  return o;
}

std::vector<double> gradient_in_input(const Orientation& o, const std::vector<double>& gradient) {
  std::vector<double> out(gradient.size(), 0);
  for (std::size_t i = 0; i + 2 < gradient.size(); i += 3)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t a = 0; a < 3; ++a) out[i + b] += o.rotation[3 * a + b] * gradient[i + a];
  return out;
}

std::vector<double> hessian_in_input(const Orientation& o, const std::vector<double>& hessian) {
  std::size_t size = 0;
  while (size * size < hessian.size()) ++size;
  std::vector<double> out(hessian.size(), 0);
  const auto& r = o.rotation;
  for (std::size_t bi = 0; bi < size; bi += 3)
    for (std::size_t bj = 0; bj < size; bj += 3)
      for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t q = 0; q < 3; ++q) {
          double v = 0;
          for (std::size_t a = 0; a < 3; ++a)
            for (std::size_t b = 0; b < 3; ++b)
              v += r[3 * a + p] * hessian[(bi + a) * size + bj + b] * r[3 * b + q];
          out[(bi + p) * size + bj + q] = v;
        }
  return out;
}

}  // namespace quindrelax
