// The PDB file of a split.
#include "plan/fragments_pdb.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "tool/text.h"

namespace quindrelax {

namespace {

// "%8.3f" of a coordinate: the columns hold -999.999 to 9999.999.
bool fits_columns(double v) {
  return std::isfinite(v) && v > -999.9995 && v < 9999.9995;
}

double length(const Vector& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double angle(const Vector& a, const Vector& b) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (length(a) * length(b));
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / std::numbers::pi;
}

}  // namespace

std::vector<Bond> bonds_between(const std::vector<std::vector<int32_t>>& fragments,
                                int32_t atom_count, const std::vector<Bond>& bonds) {
  std::vector<int32_t> fragment(static_cast<std::size_t>(atom_count), 0);
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    for (int32_t a : fragments[k]) {
      if (a >= 1 && a <= atom_count && fragment[static_cast<std::size_t>(a - 1)] == 0) {
        fragment[static_cast<std::size_t>(a - 1)] = static_cast<int32_t>(k) + 1;
      }
    }
  }
  std::vector<Bond> out;
  for (const Bond& b : bonds) {
    const int32_t fi = fragment[static_cast<std::size_t>(b.i)];
    const int32_t fj = fragment[static_cast<std::size_t>(b.j)];
    if (fi != fj || fi == 0) out.push_back(b);
  }
  return out;
}

std::string fragments_pdb(const WholeSystem& s, const std::vector<std::vector<int32_t>>& fragments,
                          const std::vector<Bond>& cuts, std::string& why) {
  const int32_t count = s.atoms.atom_count;
  std::vector<double> scaled;
  const std::span<const double> xyz = angstrom_coordinates(s, scaled);
  std::vector<int32_t> fragment(static_cast<std::size_t>(count), 0);
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    for (int32_t a : fragments[k]) {
      if (a >= 1 && a <= count && fragment[static_cast<std::size_t>(a - 1)] == 0) {
        fragment[static_cast<std::size_t>(a - 1)] = static_cast<int32_t>(k) + 1;
      }
    }
  }
  // A name with a control character (a line feed would end the record
  // inside the file) is written with C escapes, as a message shows it.
  const std::string shown_name =
      has_control_character(s.name) ? c_name(s.name, 40) : s.name.substr(0, 40);
  std::string out =
      "REMARK   1 THE FRAGMENTS OF " + shown_name + ": RESIDUE NUMBER AND B-FACTOR = FRAGMENT\n";
  std::vector<Vector> cell;
  for (int32_t n = 1; n <= count; ++n) {
    if (!is_translation(s, n)) continue;
    const double* v = &xyz[3 * static_cast<std::size_t>(n - 1)];
    cell.push_back({v[0], v[1], v[2]});
  }
  char line[128];
  if (cell.size() == 3) {
    std::snprintf(line, sizeof line, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f P 1           1\n",
                  length(cell[0]), length(cell[1]), length(cell[2]), angle(cell[1], cell[2]),
                  angle(cell[0], cell[2]), angle(cell[0], cell[1]));
    out += line;
  }
  // Serial numbers of the atoms written, by atom (0: not written).
  std::vector<int32_t> serial(static_cast<std::size_t>(count), 0);
  int32_t written = 0;
  for (int32_t n = 1; n <= count; ++n) {
    if (is_translation(s, n)) continue;
    if (++written > LAST_PDB_ATOM) {
      why = "a PDB file numbers at most " + std::to_string(LAST_PDB_ATOM) + " atoms";
      return {};
    }
    serial[static_cast<std::size_t>(n - 1)] = written;
    const double* p = &xyz[3 * static_cast<std::size_t>(n - 1)];
    for (int d = 0; d < 3; ++d) {
      if (fits_columns(p[d])) continue;
      why = "a coordinate of atom " + std::to_string(n) +
            " does not fit the eight columns of a PDB file";
      return {};
    }
    const LabelReading& r = s.elements[static_cast<std::size_t>(n - 1)];
    const std::string symbol =
        r.kind == LabelReading::element ? std::string(element_symbol(r.Z)) : std::string("X");
    std::string upper = symbol;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int32_t k = fragment[static_cast<std::size_t>(n - 1)];
    const char chain = k == 0 ? ' ' : static_cast<char>('A' + (k - 1) % 26);
    // A one-letter element's name starts in column 14, a two-letter one's
    // in 13, as the format places them.
    const std::string name = upper.size() == 1 ? " " + upper : upper;
    // The B-factor's six columns hold the fragment's whole number: with a
    // decimal below 10000, without one from there (" 10000"), so that the
    // columns after it stay where they belong.
    std::snprintf(line, sizeof line,
                  k < 10000
                      ? "ATOM  %5d %-4s FRG %c%4d    %8.3f%8.3f%8.3f%6.2f%6.1f          %2s\n"
                      : "ATOM  %5d %-4s FRG %c%4d    %8.3f%8.3f%8.3f%6.2f%6.0f          %2s\n",
                  written, name.c_str(), chain, k % 10000, p[0], p[1], p[2], 1.0,
                  static_cast<double>(k), upper.c_str());
    out += line;
  }
  for (const Bond& b : cuts) {
    const int32_t i = serial[static_cast<std::size_t>(b.i)],
                  j = serial[static_cast<std::size_t>(b.j)];
    if (i == 0 || j == 0) continue;
    std::snprintf(line, sizeof line, "CONECT%5d%5d\nCONECT%5d%5d\n", i, j, j, i);
    out += line;
  }
  out += "END\n";
  return out;
}

}  // namespace quindrelax
