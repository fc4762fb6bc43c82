// PDB files: the ATOM and HETATM records of the first model, by their
// columns. The element is columns 77-78, else read from the atom name as
// the columns place it (a two-letter element starts in column 13); an atom
// at alternate locations keeps its first (or A); residue name, number,
// insertion code and chain are kept, and the formal charge of columns
// 79-80. CRYST1 is the cell when its space group is P 1 and it is no
// placeholder.
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "chem/elements.h"
#include "chem/structure.h"
#include "chem/structure_lines.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

std::string_view field(std::string_view line, std::size_t first, std::size_t last) {
  return without_blanks(columns(line, first, last), LINE_BLANKS);
}

bool record_is(std::string_view line, std::string_view name) {
  std::string padded(line.substr(0, 6));
  padded.resize(6, ' ');
  std::string want(name);
  want.resize(6, ' ');
  return padded == want;
}

// The element of an atom without element columns, from its name: columns
// 13-14 are the element's, right-justified ("CA" in 13-14 is calcium, " CA"
// the alpha carbon); a name that starts with a digit ("1HB") or that fills
// four columns of a standard residue ("HG21") is of the element of its
// first letter.
int element_from_name(std::string_view line, bool hetatm) {
  const std::string_view name = columns(line, 13, 16);
  if (name.empty()) return 0;
  const char c13 = name[0];
  const char c14 = name.size() > 1 ? name[1] : ' ';
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (c13 == ' ' || is_digit(c13)) {
    return letter(c14) ? element_number(std::string_view(&c14, 1)) : 0;
  }
  if (!letter(c13)) return 0;
  if (letter(c14) && hetatm) {
    const char two[2] = {c13, c14};
    if (const int z = element_number(std::string_view(two, 2)); z != 0) return z;
  }
  return element_number(std::string_view(&c13, 1));
}

// "2+", "1-", "+2", "-1", blank: the formal charge of columns 79-80.
std::optional<int> formal_charge(std::string_view text, bool& given) {
  given = false;
  if (text.empty()) return 0;
  given = true;
  if (text.size() == 2 && is_digit(text[0]) && (text[1] == '+' || text[1] == '-')) {
    return text[1] == '+' ? text[0] - '0' : -(text[0] - '0');
  }
  if (text.size() == 2 && is_digit(text[1]) && (text[0] == '+' || text[0] == '-')) {
    return text[0] == '+' ? text[1] - '0' : -(text[1] - '0');
  }
  if (text == "+" || text == "-") return text == "+" ? 1 : -1;
  if (text == "0") return 0;
  return std::nullopt;
}

// The three cell vectors of a, b, c and the angles alpha, beta, gamma in
// degrees: a along x, b in the xy plane.
bool cell_vectors(const double p[6], std::vector<Vector>& cell) {
  const double deg = std::numbers::pi / 180.0;
  const double ca = std::cos(p[3] * deg), cb = std::cos(p[4] * deg), cg = std::cos(p[5] * deg);
  double sg = std::sin(p[5] * deg);
  // Right angles exactly, as the cell is usually written.
  const auto exact = [&](double angle, double c) { return angle == 90.0 ? 0.0 : c; };
  const double cos_a = exact(p[3], ca), cos_b = exact(p[4], cb), cos_g = exact(p[5], cg);
  if (p[5] == 90.0) sg = 1.0;
  const double cx = cos_b, cy = (cos_a - cos_b * cos_g) / sg;
  const double cz2 = 1.0 - cx * cx - cy * cy;
  if (!(cz2 > 0) || !(sg > 0)) return false;
  cell = {Vector{p[0], 0.0, 0.0}, Vector{p[1] * cos_g, p[1] * sg, 0.0},
          Vector{p[2] * cx, p[2] * cy, p[2] * std::sqrt(cz2)}};
  return true;
}

bool read_cryst1(std::string_view name, std::string_view line, int64_t number, Structure& s,
                 StructureFailure& failure) {
  double p[6];
  static constexpr std::size_t FIELDS[6][2] = {{7, 15},  {16, 24}, {25, 33},
                                               {34, 40}, {41, 47}, {48, 54}};
  for (std::size_t k = 0; k < 6; ++k) {
    const std::optional<double> v = whole_real(field(line, FIELDS[k][0], FIELDS[k][1]));
    if (!v) {
      failure = {number,
                 "CRYST1 must hold a, b, c in columns 7-33 and the angles in columns "
                 "34-54, as numbers"};
      return false;
    }
    p[k] = *v;
  }
  const std::string group(field(line, 56, 66));
  if (p[0] == 1.0 && p[1] == 1.0 && p[2] == 1.0) {
    s.notes.push_back(file_place(name, number) +
                      "the cell of 1 x 1 x 1 angstrom is the placeholder of a structure "
                      "without one; the structure is read as a molecule");
    return true;
  }
  if (group != "P 1" && group != "P1" && !group.empty()) {
    s.notes.push_back(file_place(name, number) + "the cell of space group " + group +
                      " is not used: the file holds its asymmetric unit, whose copies the "
                      "symmetry makes; the structure is read as a molecule");
    return true;
  }
  std::vector<Vector> cell;
  if (!cell_vectors(p, cell)) {
    failure = {number, "the angles of CRYST1 make no cell"};
    return false;
  }
  s.cell = std::move(cell);
  return true;
}

}  // namespace

bool read_pdb(std::string_view name, std::string_view text, Structure& s,
              StructureFailure& failure) {
  s.format = StructureFormat::pdb;
  LineReader lines(text);
  int64_t models = 0, alternates = 0, alternates_line = 0, named = 0, named_line = 0;
  bool in_first_model = true;
  // An atom at alternate locations: its chain, residue number, insertion
  // code and name.
  std::set<std::tuple<char, int32_t, char, std::string>> placed;
  char first_location = 0;
  while (lines.next()) {
    const std::string_view line = lines.line();
    const int64_t number = lines.number();
    if (record_is(line, "MODEL")) {
      ++models;
      continue;
    }
    if (record_is(line, "ENDMDL")) {
      in_first_model = false;
      continue;
    }
    if (record_is(line, "END")) break;
    if (record_is(line, "CRYST1")) {
      if (!read_cryst1(name, line, number, s, failure)) return false;
      continue;
    }
    const bool atom = record_is(line, "ATOM"), hetatm = record_is(line, "HETATM");
    if (!(atom || hetatm) || !in_first_model) continue;
    StructureAtom a;
    a.line = number;
    static constexpr std::size_t XYZ[3][2] = {{31, 38}, {39, 46}, {47, 54}};
    for (std::size_t d = 0; d < 3; ++d) {
      const std::optional<double> v = whole_real(field(line, XYZ[d][0], XYZ[d][1]), Plus::taken);
      if (!v) {
        failure = {number,
                   "x, y and z were expected as numbers in columns 31-38, 39-46 and "
                   "47-54 of the " +
                       std::string(atom ? "ATOM" : "HETATM") + " record"};
        return false;
      }
      a.xyz[d] = *v;
    }
    ResidueAtom r;
    r.atom_name = std::string(field(line, 13, 16));
    r.hetatm = hetatm;
    r.residue_name = std::string(field(line, 18, 20));
    r.chain = columns(line, 22, 22).empty() ? ' ' : line[21];
    r.insertion = columns(line, 27, 27).empty() ? ' ' : line[26];
    const std::string_view residue_number = field(line, 23, 26);
    if (const std::optional<int32_t> n = whole_integer<int32_t>(residue_number)) {
      r.residue_number = *n;
    } else if (!residue_number.empty()) {
      failure = {number, "the residue number was expected in columns 23-26"};
      return false;
    }
    const char location = columns(line, 17, 17).empty() ? ' ' : line[16];
    if (location != ' ') {
      const auto key = std::make_tuple(r.chain, r.residue_number, r.insertion, r.atom_name);
      if (first_location == 0) first_location = location;
      const bool kept = location == 'A' || (location == first_location && !placed.contains(key));
      if (!kept || placed.contains(key)) {
        if (alternates++ == 0) alternates_line = number;
        continue;
      }
      placed.insert(key);
    }
    const std::string_view element = field(line, 77, 78);
    if (!element.empty()) {
      a.Z = element_number(element);
      if (a.Z == 0) {
        failure = {number,
                   "\"" + std::string(element) + "\" in columns 77-78 is no element symbol"};
        return false;
      }
    } else {
      a.Z = element_from_name(line, hetatm);
      if (a.Z == 0) {
        failure = {number, "no element: columns 77-78 are blank and the atom name \"" +
                               r.atom_name + "\" in columns 13-16 names none"};
        return false;
      }
      if (named++ == 0) named_line = number;
    }
    bool given = false;
    const std::optional<int> q = formal_charge(field(line, 79, 80), given);
    if (!q) {
      failure = {number, "a formal charge such as 1+ or 2- was expected in columns 79-80"};
      return false;
    }
    r.has_formal_charge = given;
    r.formal_charge = *q;
    a.symbol = std::string(element_symbol(a.Z));
    s.atoms.push_back(std::move(a));
    s.residues.push_back(std::move(r));
  }
  if (s.atoms.empty()) {
    failure = {0, "no ATOM or HETATM record with coordinates"};
    return false;
  }
  if (alternates > 0) {
    s.notes.push_back(file_place(name, alternates_line) + std::to_string(alternates) +
                      (alternates == 1 ? " atom line at an alternate location is"
                                       : " atom lines at alternate locations are") +
                      " passed over: each atom keeps its first location (or A)");
  }
  if (named > 0) {
    s.notes.push_back(file_place(name, named_line) + "columns 77-78 name no element for " +
                      std::to_string(named) + (named == 1 ? " atom" : " atoms") +
                      ": the elements are read from the atom names (columns 13-16)");
  }
  if (models > 1) {
    s.notes.push_back(file_place(name) + "the file holds " + std::to_string(models) +
                      " models; the first is read");
  }
  return true;
}

}  // namespace quindrelax
