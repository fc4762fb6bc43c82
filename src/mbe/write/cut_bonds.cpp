// The bonds the monomers cut.
#include "mbe/write/cut_bonds.h"

#include <charconv>
#include <cmath>

#include "chem/caps.h"
#include "chem/system.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// Finds the bonds whose atoms lie in different monomers, places a cap for the monomer on each
// side, and words these bonds for the user. find_cut_bonds maps atoms to their monomers, compares
// the two owners of a bond, and stores one record per side that belongs to a monomer. A bond
// between two monomers therefore has two records, and cut_bond_lines has to fold them into one
// line again. Periodic cells are handled by measuring to the nearest image of the partner atom.
constexpr std::size_t LISTED_BONDS = 10;

std::string distance_text(double d) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 3);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

// The image of y nearest to x: y itself, or y moved by the translation
// vectors of the cell (each -1, 0 or 1 times).
std::array<double, 3> nearest_image(const double* x, const double* y,
                                    const std::vector<Vector>& cell) {
  std::array<double, 3> best{y[0], y[1], y[2]};
  auto squared = [&](const std::array<double, 3>& p) {
    return (p[0] - x[0]) * (p[0] - x[0]) + (p[1] - x[1]) * (p[1] - x[1]) +
           (p[2] - x[2]) * (p[2] - x[2]);
  };
  // Three choices per vector give 27 combinations for three vectors, and just y itself without a
  // cell.
  int combinations = 1;
  for (std::size_t v = 0; v < cell.size(); ++v) combinations *= 3;
  for (int c = 0; c < combinations; ++c) {
    std::array<double, 3> p{y[0], y[1], y[2]};
    int k = c;
    for (const Vector& v : cell) {
      // The base-3 digits of c are the shifts plus 1. With two vectors, c = 5 gives 5 % 3 - 1 = 1
      // and then 1 % 3 - 1 = 0: the first vector is added once, the second not at all.
      const int times = k % 3 - 1;
      k /= 3;
      for (int d = 0; d < 3; ++d)
        p[static_cast<std::size_t>(d)] += times * v[static_cast<std::size_t>(d)];
    }
    if (squared(p) < squared(best)) best = p;
  }
  return best;
}

}  // namespace

Refused find_cut_bonds(MbeInput& input, double tolerance, const AtomRules& rules, CutBonds& cut) {
  cut = CutBonds{};
  WholeSystem& s = input.system;
  Problems problems;
  inspect_atoms(s, rules, problems);
  const std::vector<Bond> bonds = system_bonds(s, tolerance, problems);
  // Other kinds of problem do not stop the search and are not reported from here.
  for (const Problem& p : problems) {
    if (p.kind == ProblemKind::too_dense) {
      return Refusal{file_line(s.name, p.line),
                     p.message + " The bonds the fragments cut cannot be found",
                     "correct the coordinates"};
    }
  }
  const int32_t count = monomer_count(input.monomers);
  // Indexed by atom number from 1, with 0 for an atom in no monomer; hence the extra element.
  std::vector<int32_t> owner(static_cast<std::size_t>(s.atoms.atom_count) + 1, 0);
  for (int32_t k = 1; k <= count; ++k) {
    for (int32_t n : monomer_atoms(input.monomers, k)) owner[static_cast<std::size_t>(n)] = k;
  }
  cut.of_monomer.assign(static_cast<std::size_t>(count), {});
  AtomTable& atoms = s.atoms;
  for (const Bond& b : bonds) {
    const int32_t i = b.i + 1, j = b.j + 1;
    const int32_t oi = owner[static_cast<std::size_t>(i)], oj = owner[static_cast<std::size_t>(j)];
    if (oi == oj) continue;  // within a monomer, or between atoms of none
    ++cut.cut;
    for (const auto& [x, y, from, to] :
         {std::array<int32_t, 4>{i, j, oi, oj}, std::array<int32_t, 4>{j, i, oj, oi}}) {
      // No cap is made for a side outside the monomers, so a bond from fragment 1 to such an atom
      // adds 1 to cut.cut and one record.
      if (from == 0) continue;
      CutBond c;
      c.x = x;
      c.y = y;
      c.from = from;
      c.to = to;
      const double* px = atom_coordinates(atoms, x);
      const std::array<double, 3> py = nearest_image(px, atom_coordinates(atoms, y), s.cell);
      // The coordinates stay in the unit of the file; length_unit turns just the distance into
      // angstrom.
      const double d = s.length_unit * std::sqrt((py[0] - px[0]) * (py[0] - px[0]) +
                                                 (py[1] - px[1]) * (py[1] - px[1]) +
                                                 (py[2] - px[2]) * (py[2] - px[2]));
      c.distance = d;
      const int Z = s.elements[static_cast<std::size_t>(x - 1)].Z;
      // The cap lies on the line from the kept atom to the image of its partner, so a bond across
      // the cell's edge gets its cap on the near side.
      c.cap = cap_position(px, py.data(), cap_fraction(Z, d));
      // The size before the push is the index the new record will have, so this line must come
      // first.
      cut.of_monomer[static_cast<std::size_t>(from - 1)].push_back(cut.bonds.size());
      cut.bonds.push_back(c);
    }
  }
  return std::nullopt;
}

std::vector<std::string> cut_bond_lines(const MbeInput& input, const CutBonds& cut) {
  std::vector<std::string> lines;
  const WholeSystem& s = input.system;
  auto atom_text = [&](int32_t n, int32_t monomer) {
    const LabelReading& r = s.elements[static_cast<std::size_t>(n - 1)];
    return "atom " + std::to_string(n) + " (" + std::string(element_symbol(r.Z)) + ") of " +
           (monomer == 0 ? std::string("no fragment") : "fragment " + std::to_string(monomer));
  };
  std::size_t told = 0;
  for (const CutBond& b : cut.bonds) {
    // Each bond once: from its lower atom, or from the side in a monomer.
    if (b.to != 0 && b.x > b.y) continue;
    // Counting goes on past the limit so that the last line can tell the rest: 13 bonds give ten
    // lines and "and 3 more".
    if (++told > LISTED_BONDS) continue;
    lines.push_back("  " + atom_text(b.x, b.from) + " and " + atom_text(b.y, b.to) + ", " +
                    distance_text(b.distance) + " angstrom apart");
  }
  if (told > LISTED_BONDS)
    lines.push_back("  and " + std::to_string(told - LISTED_BONDS) + " more");
  return lines;
}

}  // namespace quindrelax
