// Reading the whole-system file and inspecting its atom lines.
#include "chem/system.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <span>

#include "dialogue/buffers.h"
#include "chem/route_units.h"
#include "generate/atom_line.h"
#include "tool/ranges.h"
#include "tool/plural.h"
#include "tool/text.h"
#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/realconv.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

constexpr std::size_t LABEL_LENGTH = ATMNAME_LENGTH;  // what the atom table keeps of a label

std::string_view label_of(AtomTable& atoms, int32_t n) {
  const char* label = text_at(atoms.ATMNAME, n);
  return trimmed(std::string_view(label, LABEL_LENGTH));
}

Problem at_atom(const WholeSystem& s, int32_t n, ProblemKind kind, std::string message) {
  Problem p;
  p.kind = kind;
  p.file = s.name;
  p.line = atom_line(s, n);
  p.atoms = std::to_string(n);
  p.message = std::move(message);
  return p;
}

// Values of an atom line as the free-form reader splits them: separated by
// blanks and commas, ended by a slash; a quoted value is one value.
std::vector<std::string_view> split_values(std::string_view text) {
  std::vector<std::string_view> values;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    TextClass k = text_class(text[i]);
    while (k == TextClass::blank || k == TextClass::comma) {
      if (++i == n) return values;
      k = text_class(text[i]);
    }
    if (k == TextClass::slash) break;
    const std::size_t start = i;
    if (k == TextClass::quote) {
      const std::size_t close = text.find(text[i], i + 1);
      i = close == std::string_view::npos ? n : close + 1;
      values.push_back(text.substr(start + 1, i - start - 2 + (close == std::string_view::npos)));
      continue;
    }
    // A value runs on over other characters and quotes, to a separator, a
    // slash or a NUL.
    while (k == TextClass::other || k == TextClass::quote) {
      if (++i == n) break;
      k = text_class(text[i]);
    }
    values.push_back(text.substr(start, i - start));
    if (i < n && k == TextClass::nul) break;
  }
  return values;
}

// A distance in angstrom with three decimals, correctly rounded.
std::string distance_text(double d) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 3);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

bool is_number(std::string_view token) {
  double v;
  return !token.empty() && convert_real(token, v);
}

// The lines before the atoms again: the route section (from the first line
// that begins with "#" to the first blank line, as the reading stage skips
// it) for its units, and the charge line before atom 1.
void read_header(Channel& file, Field& line, WholeSystem& s) {
  rewind_file(file);
  std::string route;
  bool in_route = false, route_done = false;
  for (int64_t n = 1; n < s.first_atom_line; ++n) {
    int status = 0;
    read_record(file, line, &status);
    if (status != 0) return;
    const std::string_view text = trimmed(line);
    if (n == s.first_atom_line - 1) {
      std::string why;
      std::vector<ChargePair> pairs;
      s.charge_line = n;
      s.charge_stated = read_charge_pairs(text, pairs, why);
      if (s.charge_stated) s.stated = pairs[0];
      continue;
    }
    if (route_done) continue;
    const std::size_t first = text.find_first_not_of(' ');
    if (!in_route && first != std::string_view::npos && text[first] == '#') in_route = true;
    if (!in_route) continue;
    if (first == std::string_view::npos) {
      route_done = true;
      continue;
    }
    route += ' ';
    route += text;
  }
  if (route_in_bohr(route)) s.length_unit = BOHR_IN_ANGSTROM;
}

}  // namespace

void read_system(std::string_view path, WholeSystem& system, int64_t* error_line) {
  system.name = std::string(path);
  Field line = make_field(LINE_BUFFER_LENGTH);
  store_text(line, path);
  Channel& file = file_unit(UNIT_SYSTEM_FILE);
  // A file that does not open is stopped at line 0, whatever an earlier
  // file of the unit left counted (the count starts again at an open).
  file.records_taken = 0;
  try {
    open_existing(UNIT_SYSTEM_FILE, line);
    read_atoms(file, line, system.NTMP, system.atoms);
  } catch (const RunStop&) {
    if (error_line) *error_line = file.records_taken;
    throw;
  }
  note_atoms_read(system, file);
  close_file(file);
}

void note_atoms_read(WholeSystem& system, Channel& file) {
  // The blank line after the atoms was the last record taken.
  system.first_atom_line = file.records_taken - system.atoms.atom_count;
  Field line = make_field(LINE_BUFFER_LENGTH);
  read_header(file, line, system);
}

std::span<const double> angstrom_coordinates(const WholeSystem& s, std::vector<double>& scaled) {
  const int32_t count = s.atoms.atom_count;
  if (count == 0) return {};
  const std::span<const double> xyz(atom_coordinates(s.atoms, 1),
                                    3 * static_cast<std::size_t>(count));
  if (s.length_unit == 1.0) return xyz;
  scaled.assign(xyz.begin(), xyz.end());
  for (double& v : scaled) v *= s.length_unit;
  return scaled;
}

void inspect_atoms(WholeSystem& s, const AtomRules& rules, Problems& problems) {
  const int32_t count = s.atoms.atom_count;
  s.elements.assign(static_cast<std::size_t>(count), {});
  s.radius.assign(static_cast<std::size_t>(count), -1.0);
  s.cell.clear();
  // Atoms of one kind of problem are told together, at the line of the
  // first; a label without an element, guessed or ambiguous, once per label.
  struct Group {
    ProblemKind kind;
    std::vector<int32_t> atoms;
    std::string example;
  };
  Group not_a_number{ProblemKind::not_a_number, {}, {}}, far{ProblemKind::far_atom, {}, {}},
      wide{ProblemKind::wide_coordinate, {}, {}}, long_line{ProblemKind::long_line, {}, {}},
      long_label{ProblemKind::long_label, {}, {}}, freeze{ProblemKind::freeze_column, {}, {}},
      translation{ProblemKind::translation_vector, {}, {}};
  std::map<std::string, bool, std::less<>> told;
  for (int32_t n = 1; n <= count; ++n) {
    const std::string_view label = label_of(s.atoms, n);
    const LabelReading r = read_label(label, rules);
    s.elements[static_cast<std::size_t>(n - 1)] = r;
    s.radius[static_cast<std::size_t>(n - 1)] = bond_radius(r, rules);
    if (r.kind == LabelReading::translation) {
      const double* v = atom_coordinates(s.atoms, n);
      s.cell.push_back({v[0], v[1], v[2]});
      translation.atoms.push_back(n);
      continue;
    }
    if ((r.kind == LabelReading::unknown || r.ambiguous || r.guessed) && !told.contains(label)) {
      told.emplace(std::string(label), true);
      // Shown as file names are: a control character in a label must not
      // reach the terminal as it is.
      const std::string name = c_quoted(label);
      const std::string as_given = c_name(label);
      if (r.kind == LabelReading::unknown) {
        problems.push_back(at_atom(
            s, n, ProblemKind::no_element,
            "the label " + name + " names no element, so its atoms bond to nothing; --element " +
                as_given + "=SYMBOL names one."));
      } else if (r.guessed) {
        problems.push_back(at_atom(s, n, ProblemKind::guessed_element,
                                   "the label " + name + " names no element and is read as " +
                                       std::string(element_symbol(r.Z)) +
                                       ", by its first letter; --element " + as_given +
                                       "=SYMBOL says otherwise."));
      } else {
        problems.push_back(
            at_atom(s, n, ProblemKind::ambiguous_label,
                    "the label " + name + " is read as " + std::string(element_symbol(r.Z)) +
                        ", not as " + std::string(1, label[0]) +
                        "; write the symbol in its usual case, or "
                        "say which with --element " +
                        as_given + "=" + std::string(1, label[0]) + " or --element " + as_given +
                        "=" + std::string(element_symbol(r.Z)) + "."));
      }
    }
    const double* xyz = atom_coordinates(s.atoms, n);
    bool finite = true, beyond = false, too_wide = false;
    for (int d = 0; d < 3; ++d) {
      if (!std::isfinite(xyz[d]))
        finite = false;
      else if (std::fabs(xyz[d]) > FARTHEST_BONDED)
        beyond = true;
      if (!coordinate_fits(xyz[d])) too_wide = true;
    }
    if (!finite)
      not_a_number.atoms.push_back(n);
    else if (beyond)
      far.atoms.push_back(n);
    if (too_wide) wide.atoms.push_back(n);
  }

  // The atom lines again, as records of the file, for what the atom table
  // does not keep: the whole label, the values after the coordinates. A
  // file of another format has no such lines: its reader has read them.
  if (s.format == StructureFormat::gaussian_input) {
    Field line = make_field(LINE_BUFFER_LENGTH);
    store_text(line, s.name);
    Channel& file = file_unit(UNIT_SYSTEM_FILE);
    open_existing(UNIT_SYSTEM_FILE, line);
    int status = 0;
    while (file.records_taken + 1 < s.first_atom_line) {
      read_record(file, line, &status);
      if (status != 0) break;
    }
    for (int32_t n = 1; n <= count && status == 0; ++n) {
      read_record(file, line, &status);
      if (status != 0) break;
      if (file.last_record_length > line.size()) long_line.atoms.push_back(n);
      const std::vector<std::string_view> values = split_values(trimmed(line));
      if (values.empty()) continue;
      if (values[0].size() > LABEL_LENGTH) {
        if (long_label.atoms.empty()) {
          long_label.example =
              c_quoted(values[0]) + " becomes " + c_quoted(values[0].substr(0, LABEL_LENGTH));
        }
        long_label.atoms.push_back(n);
      }
      if (values.size() >= 5 && (values[1] == "0" || values[1] == "-1") && is_number(values[2]) &&
          is_number(values[3]) && is_number(values[4])) {
        freeze.atoms.push_back(n);
      }
    }
    close_file(file);
  }

  auto tell = [&](Group& g, const std::string& message) {
    if (g.atoms.empty()) return;
    Problem p = at_atom(s, g.atoms[0], g.kind, message);
    p.atoms = atom_ranges(g.atoms);
    problems.push_back(std::move(p));
  };
  auto atoms_word = [](const Group& g) {
    return g.atoms.size() == 1 ? std::string("the atom")
                               : std::to_string(g.atoms.size()) + " atoms";
  };
  auto bond_to_nothing = [](const Group& g) {
    return g.atoms.size() == 1 ? std::string("it bonds to nothing.")
                               : std::string("they bond to nothing.");
  };
  tell(not_a_number, "a coordinate of " + atoms_word(not_a_number) + " is not a finite number; " +
                         bond_to_nothing(not_a_number));
  tell(far,
       "a coordinate of " + atoms_word(far) + " lies beyond 1e9 angstrom; " + bond_to_nothing(far));
  tell(wide, "a coordinate of " + atoms_word(wide) + " does not fit the " +
                 std::to_string(COORDINATE_WIDTH) +
                 " characters of a fragment file's atom line and would be written as "
                 "asterisks.");
  tell(long_line, "the lines of " + atoms_word(long_line) + " are longer than " +
                      std::to_string(LINE_BUFFER_LENGTH) + " characters; only their first " +
                      std::to_string(LINE_BUFFER_LENGTH) + " are read.");
  tell(long_label, "the labels of " + atoms_word(long_label) + " are cut to their first " +
                       std::to_string(LABEL_LENGTH) + " characters in the fragment files (" +
                       long_label.example + ").");
  tell(freeze, "the lines of " + atoms_word(freeze) +
                   " have a freeze flag (0 or -1) before the coordinates; it is read as x, and x "
                   "and y as y and z.");
  tell(translation,
       (translation.atoms.size() == 1 ? std::string("the line \"Tv\" is a translation vector")
        : translation.atoms.size() <= LAST_TRANSLATION
            ? "the " + std::to_string(translation.atoms.size()) +
                  " lines \"Tv\" are the translation vectors"
            : "the " + std::to_string(translation.atoms.size()) +
                  " lines \"Tv\" are translation vectors, of which Gaussian takes at most three,") +
           " of a periodic cell, not atoms: they belong to no molecule and no fragment, and "
           "bonds are also found to the nearest image.");
  // The vectors the bond search passes over, each with its reason.
  const std::vector<std::string> faults = translation_faults(s.cell);
  std::vector<int32_t> passed;
  std::string reasons;
  for (std::size_t k = 0; k < faults.size(); ++k) {
    if (faults[k].empty()) continue;
    passed.push_back(translation.atoms[k]);
    if (passed.size() <= 4) {
      reasons += (passed.size() > 1 ? "; atom " : "atom ") + std::to_string(translation.atoms[k]) +
                 ": " + faults[k];
    }
  }
  if (passed.size() > 4) reasons += "; and " + std::to_string(passed.size() - 4) + " more";
  if (!passed.empty()) {
    Problem p = at_atom(s, passed[0], ProblemKind::unusable_vector,
                        (passed.size() == 1 ? std::string("a Tv line gives")
                                            : std::to_string(passed.size()) + " Tv lines give") +
                            " the cell no translation that Gaussian or the bond search can take (" +
                            reasons + "): the bonds are searched without " +
                            (passed.size() == 1 ? "it" : "them") +
                            ", and Gaussian takes at most three vectors, each longer than zero "
                            "and out of the line and plane of the others.");
    p.atoms = atom_ranges(passed);
    problems.push_back(std::move(p));
  }
}

std::vector<Bond> system_bonds(const WholeSystem& s, double tolerance, Problems& problems) {
  const int32_t count = s.atoms.atom_count;
  std::vector<double> scaled;
  const std::span<const double> xyz = angstrom_coordinates(s, scaled);
  std::vector<Vector> cell = s.cell;
  for (Vector& v : cell) {
    for (double& c : v) c *= s.length_unit;
  }
  CellBonds found = find_cell_bonds(xyz, s.radius, tolerance, cell);
  if (found.search.too_dense && found.images_too_many > 0) {
    problems.push_back(make_problem(
        ProblemKind::too_dense, s.name, 0,
        "the periodic cell is so narrow for its atoms that " +
            std::to_string(found.images_too_many) +
            " images of them lie within a bond of it: the atoms lie far closer together than in "
            "any molecule, and the bonds are not searched."));
    return {};
  }
  if (found.search.too_dense) {
    Problem p =
        at_atom(s, found.search.dense_atom + 1, ProblemKind::too_dense,
                "atom " + std::to_string(found.search.dense_atom + 1) + " has " +
                    plural(found.search.dense_candidates, "other atom", "other atoms") +
                    " within two cells of it: the atoms lie far closer together than in any "
                    "molecule, and the bonds are not searched.");
    problems.push_back(std::move(p));
    return {};
  }
  // A duplicated atom line: the two atoms never bond to each other, but
  // each bonds to the other's neighbours, so a doubled water reads as H2O2.
  std::sort(found.search.coincident.begin(), found.search.coincident.end(),
            [](const Bond& x, const Bond& y) { return x.i != y.i ? x.i < y.i : x.j < y.j; });
  for (const Bond& b : found.search.coincident) {
    const double* p = atom_coordinates(s.atoms, b.i + 1);
    const double* q = atom_coordinates(s.atoms, b.j + 1);
    const double d =
        s.length_unit * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                  (p[2] - q[2]) * (p[2] - q[2]));
    const std::string i = std::to_string(b.i + 1), j = std::to_string(b.j + 1);
    const std::string apart = d <= SHORTEST_BOND
                                  ? "lie " + distance_text(d) + " angstrom apart"
                                  : std::string("lie within 0.4 angstrom across the cell");
    Problem c = at_atom(
        s, b.j + 1, ProblemKind::coincident_atoms,
        "atoms " + i + " and " + j + " " + apart +
            ", as if one atom line were written twice: they never bond to each other, but each "
            "bonds to the other's neighbours.");
    c.atoms = i + "," + j;
    problems.push_back(std::move(c));
  }
  if (const int64_t more = found.search.coincident_more; more > 0) {
    problems.push_back(
        make_problem(ProblemKind::coincident_atoms, s.name, 0,
                     std::to_string(more) +
                         (more == 1 ? " more pair of atoms lies" : " more pairs of atoms lie") +
                         " within 0.4 angstrom of each other; only the first " +
                         std::to_string(COINCIDENT_KEPT) + " pairs found are listed."));
  }
  // Molecules bonded across the faces of the cell.
  if (!found.across.empty()) {
    const std::vector<int32_t> roots = molecule_roots(count, found.search.bonds);
    std::map<int32_t, Bond> wrapped;  // by root: the first bond across
    for (const Bond& b : found.across) wrapped.try_emplace(roots[static_cast<std::size_t>(b.i)], b);
    std::map<int32_t, std::vector<int32_t>> members;
    for (int32_t a = 0; a < count; ++a) {
      if (wrapped.contains(roots[static_cast<std::size_t>(a)])) {
        members[roots[static_cast<std::size_t>(a)]].push_back(a + 1);
      }
    }
    for (const auto& [root, b] : wrapped) {
      const std::vector<int32_t>& atoms = members[root];
      const std::string what =
          atoms.size() == 1 ? std::string("the atom") : std::to_string(atoms.size()) + " atoms";
      std::string other = "its own image";
      if (b.i != b.j) {
        // How far apart the file writes the two, which the fragment file
        // keeps.
        const double* p = atom_coordinates(s.atoms, b.i + 1);
        const double* q = atom_coordinates(s.atoms, b.j + 1);
        const double d = s.length_unit *
                         std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                   (p[2] - q[2]) * (p[2] - q[2]));
        other =
            "atom " + std::to_string(b.j + 1) + ", written " + distance_text(d) + " angstrom apart";
      }
      Problem w = at_atom(
          s, root + 1, ProblemKind::wrapped_molecule,
          "the molecule of " + what + " is bonded across the cell (atom " +
              std::to_string(b.i + 1) + " to " + other +
              "): its atoms lie in different images, and its fragment file would hold them far "
              "apart.");
      w.atoms = atom_ranges(atoms);
      problems.push_back(std::move(w));
    }
  }
  return std::move(found.search.bonds);
}

}  // namespace quindrelax
