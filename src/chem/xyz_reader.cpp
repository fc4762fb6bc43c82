// XYZ files: the atom count, a comment line, one line "SYMBOL X Y Z" per
// atom (a symbol or an atomic number, coordinates in angstrom, anything
// after them ignored). Extended XYZ's key=value pairs on the comment line
// are ignored but for Lattice="..." (the cell, nine numbers, a b c side by
// side) and pbc="T T T" (which of its vectors are periodic). A file of
// several frames (a trajectory) gives its last frame.
#include <optional>
#include <string>
#include <vector>

#include "chem/elements.h"
#include "chem/structure.h"
#include "chem/structure_lines.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// The value of key="..." or key=value on an extended XYZ comment line
// (the key in any case); nothing when it is not there.
std::optional<std::string_view> comment_value(std::string_view comment, std::string_view key) {
  std::size_t at = 0;
  while (at < comment.size()) {
    while (at < comment.size() && (comment[at] == ' ' || comment[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < comment.size() && comment[at] != '=' && comment[at] != ' ' && comment[at] != '\t')
      ++at;
    const std::string_view name = comment.substr(start, at - start);
    if (at >= comment.size() || comment[at] != '=') {
      if (at == start) ++at;
      continue;
    }
    ++at;  // the '='
    std::string_view value;
    if (at < comment.size() && (comment[at] == '"' || comment[at] == '\'')) {
      const char quote = comment[at];
      const std::size_t close = comment.find(quote, at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value = comment.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      const std::size_t v = at;
      while (at < comment.size() && comment[at] != ' ' && comment[at] != '\t') ++at;
      value = comment.substr(v, at - v);
    }
    if (equal_ignoring_case(name, key)) return value;
  }
  return std::nullopt;
}

bool read_cell(std::string_view comment, int64_t line, Structure& s, StructureFailure& failure) {
  const std::optional<std::string_view> lattice = comment_value(comment, "Lattice");
  if (!lattice) return true;
  const std::vector<std::string_view> values = words(*lattice, LINE_BLANKS);
  std::vector<double> numbers;
  for (std::string_view v : values) {
    const std::optional<double> d = whole_real(v, Plus::taken);
    if (!d) break;
    numbers.push_back(*d);
  }
  if (values.size() != 9 || numbers.size() != 9) {
    failure = {line, "Lattice=\"...\" must hold nine numbers, the three cell vectors in angstrom"};
    return false;
  }
  bool periodic[3] = {true, true, true};
  if (const std::optional<std::string_view> pbc = comment_value(comment, "pbc")) {
    const std::vector<std::string_view> flags = words(*pbc, LINE_BLANKS);
    if (flags.size() != 3) {
      failure = {line, "pbc=\"...\" must hold three flags, T or F"};
      return false;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string_view f = flags[k];
      if (equal_ignoring_case(f, "T") || equal_ignoring_case(f, "true") || f == "1") continue;
      if (equal_ignoring_case(f, "F") || equal_ignoring_case(f, "false") || f == "0") {
        periodic[k] = false;
        continue;
      }
      failure = {line, "pbc=\"...\" must hold three flags, T or F"};
      return false;
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (periodic[k]) s.cell.push_back({numbers[3 * k], numbers[3 * k + 1], numbers[3 * k + 2]});
  }
  return true;
}

// One atom line into the structure.
bool read_atom(std::string_view text, int64_t line, Structure& s, StructureFailure& failure) {
  const std::vector<std::string_view> values = words(text, LINE_BLANKS);
  if (values.size() < 4) {
    failure = {line,
               "an atom line was expected: an element symbol (or atomic number) and "
               "three coordinates"};
    return false;
  }
  StructureAtom a;
  a.line = line;
  if (const std::optional<int> z = whole_integer<int>(values[0])) {
    a.Z = *z >= 1 && *z <= LAST_ELEMENT ? *z : 0;
  } else {
    a.Z = element_number(values[0]);
  }
  if (a.Z == 0) {
    failure = {line, "\"" + std::string(values[0]) +
                         "\" is no element: the first value of an atom line is an element "
                         "symbol or an atomic number (1 to 118)"};
    return false;
  }
  a.symbol = std::string(element_symbol(a.Z));
  for (std::size_t d = 0; d < 3; ++d) {
    const std::optional<double> v = whole_real(values[d + 1], Plus::taken);
    if (!v) {
      failure = {line, "\"" + std::string(values[d + 1]) +
                           "\" is not a number: three "
                           "coordinates in angstrom were expected after the element"};
      return false;
    }
    a.xyz[d] = *v;
  }
  s.atoms.push_back(std::move(a));
  return true;
}

}  // namespace

bool read_xyz(std::string_view name, std::string_view text, Structure& s,
              StructureFailure& failure) {
  s.format = StructureFormat::xyz;
  LineReader lines(text);
  int64_t frames = 0;
  int64_t last_frame_line = 0;
  while (lines.next()) {
    const std::string_view count_text = without_blanks(lines.line(), LINE_BLANKS);
    if (count_text.empty()) {
      // Blank lines may end the file.
      continue;
    }
    const std::optional<int64_t> count = whole_integer<int64_t>(count_text);
    if (!count || *count < 0) {
      failure = {lines.number(),
                 frames == 0
                     ? "the atom count was expected on the first line (a whole number)"
                     : "the atom count of a new frame, or the end of the file, was expected: the "
                       "count line at line " +
                           std::to_string(last_frame_line) + " says " +
                           std::to_string(s.atoms.size()) + " atoms, and this line is one more"};
      return false;
    }
    const int64_t count_line = lines.number();
    if (!lines.next()) {
      failure = {count_line + 1,
                 "the comment line was expected after the atom count; the file "
                 "ends"};
      return false;
    }
    Structure frame;
    frame.format = StructureFormat::xyz;
    if (!read_cell(lines.line(), lines.number(), frame, failure)) return false;
    for (int64_t k = 1; k <= *count; ++k) {
      if (!lines.next()) {
        failure = {lines.number() + 1, "atom " + std::to_string(k) + " of the " +
                                           std::to_string(*count) +
                                           " that the count line says was expected; the file "
                                           "ends"};
        return false;
      }
      if (!read_atom(lines.line(), lines.number(), frame, failure)) {
        if (only_blanks(lines.line(), LINE_BLANKS)) {
          failure.expected = "atom " + std::to_string(k) + " of the " + std::to_string(*count) +
                             " that the count line at line " + std::to_string(count_line) +
                             " says was expected; the line is blank";
        }
        return false;
      }
    }
    s.atoms = std::move(frame.atoms);
    s.cell = std::move(frame.cell);
    ++frames;
    last_frame_line = count_line;
  }
  if (frames == 0) {
    failure = {0, "the atom count was expected on the first line (a whole number)"};
    return false;
  }
  if (frames > 1) {
    s.notes.push_back(file_place(name, last_frame_line) + "the file holds " +
                      std::to_string(frames) + " frames; the last, from this line, is read");
  }
  return true;
}

}  // namespace quindrelax
