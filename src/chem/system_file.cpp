// The whole system from a structure file of any format read.
#include "chem/system_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "geometry/geometry.h"
#include "textio/fields.h"
#include "textio/tables.h"
#include "tool/text.h"
#include "tool/whole_file.h"

namespace quindrelax {

namespace {

// The lines of the Gaussian input convert writes beside its atom lines:
// route, blank, title, blank, charge line, and the blank line after them.
constexpr int32_t HEADER_AND_END_LINES = 6;

// What the format is told by: the first lines of the file.
constexpr std::size_t FORMAT_BYTES = 64 * 1024;

}  // namespace

StructureFormat file_format(std::string_view path) {
  std::FILE* file = std::fopen(std::string(path).c_str(), "rb");
  if (file == nullptr) return StructureFormat::gaussian_input;
  std::string start(FORMAT_BYTES, '\0');
  const std::size_t got = std::fread(start.data(), 1, start.size(), file);
  // A folder opens on some systems but cannot be read: no format of its own.
  const bool unreadable = std::ferror(file) != 0;
  std::fclose(file);
  if (unreadable) return StructureFormat::gaussian_input;
  start.resize(got);
  return detect_format(path, start);
}

void fill_system(Structure&& st, std::string_view name, WholeSystem& s) {
  s = WholeSystem{};
  s.name = std::string(name);
  s.format = st.format;
  const auto atoms = static_cast<int32_t>(st.atoms.size());
  const auto vectors = static_cast<int32_t>(st.cell.size());
  const int32_t count = atoms + vectors;
  s.NTMP = count + HEADER_AND_END_LINES;
  s.atoms.XYZ = create_real_table("XYZ", 3, s.NTMP);
  s.atoms.ATMNAME = create_text_table("ATMNAME", s.NTMP, ATMNAME_LENGTH);
  s.lines.reserve(static_cast<std::size_t>(count));
  for (int32_t n = 1; n <= count; ++n) {
    const bool vector = n > atoms;
    const StructureAtom* a = vector ? nullptr : &st.atoms[static_cast<std::size_t>(n - 1)];
    store_text(text_at(s.atoms.ATMNAME, n), ATMNAME_LENGTH, vector ? "Tv" : a->symbol);
    double* xyz = atom_coordinates(s.atoms, n);
    for (std::size_t d = 0; d < 3; ++d) {
      xyz[d] = vector ? st.cell[static_cast<std::size_t>(n - atoms - 1)][d] : a->xyz[d];
    }
    s.lines.push_back(vector ? 0 : a->line);
  }
  s.atoms.atom_count = count;
  s.first_atom_line = s.lines.empty() ? 0 : s.lines[0];
  s.charge_stated = st.charge_stated;
  s.stated = ChargePair{st.charge, st.multiplicity};
  s.charge_line = st.charge_line;
  s.residues = std::move(st.residues);
  s.notes = std::move(st.notes);
}

bool read_other_format(std::string_view path, StructureFormat format, WholeSystem& system,
                       std::string& refusal) {
  std::string text, why;
  if (!read_whole_file(std::string(path), text, why)) {
    refusal = file_place(path) + "cannot be read: " + why;
    return false;
  }
  Structure st;
  StructureFailure failure;
  if (!read_structure(path, text, format, st, failure)) {
    refusal = failure_text(path, format, failure);
    return false;
  }
  fill_system(std::move(st), path, system);
  return true;
}

}  // namespace quindrelax
