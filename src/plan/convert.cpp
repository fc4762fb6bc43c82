// The whole-system Gaussian input of a structure: the route, the title, the
// charge line (from the options, the log's echo or the residues of a PDB
// file, else 0 and the lowest multiplicity, with a warning), the atom
// lines as the fragment files write them, in angstrom.
#include "plan/convert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "chem/formula.h"
#include "chem/residue_charges.h"
#include "tool/file_out.h"
#include "tool/plural.h"
#include "dialogue/buffers.h"
#include "chem/spin.h"
#include "chem/system.h"
#include "chem/system_file.h"
#include "generate/atom_line.h"
#include "textio/editing.h"
#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "tool/text.h"

namespace quindrelax {

std::string atom_line_text(std::string_view label, const double xyz[3]) {
  std::string line(label.substr(0, static_cast<std::size_t>(ATMNAME_LENGTH)));
  line.resize(static_cast<std::size_t>(ATMNAME_LENGTH), ' ');
  for (int d = 0; d < 3; ++d) line += edit_fixed(xyz[d], COORDINATE_WIDTH, COORDINATE_DECIMALS);
  return line;
}

namespace {

bool read_any(std::string_view path, WholeSystem& system, std::string& refusal) {
  Field name = make_field(LINE_BUFFER_LENGTH);
  store_text(name, path);
  if (path.size() > LINE_BUFFER_LENGTH || !file_exists(name)) {
    refusal = file_place(path) +
              "no such file (a folder, a missing file or a name with * or ? "
              "is not found)";
    return false;
  }
  const StructureFormat format = file_format(path);
  if (format != StructureFormat::gaussian_input) {
    return read_other_format(path, format, system, refusal);
  }
  int64_t error_line = 0;
  try {
    read_system(path, system, &error_line);
  } catch (const RunStop& stop) {
    refusal = file_place(path, error_line) + "cannot be read: " + report_line(stop) + " (" +
              std::string(GAUSSIAN_INPUT_LAYOUT) + "; " + std::string(FORMATS_READ) + ")";
    return false;
  }
  return true;
}

}  // namespace

ConvertResult convert_structure(std::string_view path, const ConvertOptions& o) {
  ConvertResult r;
  WholeSystem system;
  if (!read_any(path, system, r.refusal)) return r;
  for (const std::string& n : system.notes) r.warnings.push_back(n);
  Problems problems;
  inspect_atoms(system, AtomRules{}, problems);

  std::vector<int32_t> atoms;
  for (int32_t n = 1; n <= system.atoms.atom_count; ++n) atoms.push_back(n);
  const int64_t protons = electrons_of(system, atoms);

  // The charge and multiplicity: the options, what the file states, the
  // residues of a PDB file (their formal charges where given, else their
  // charges at pH 7); else neutral, with a warning.
  int charge = 0;
  std::optional<int> multiplicity = o.multiplicity;
  std::string from;
  if (o.charge) {
    charge = *o.charge;
  } else if (system.charge_stated) {
    charge = system.stated.charge;
    if (!multiplicity) multiplicity = system.stated.multiplicity;
  } else if (!system.residues.empty()) {
    std::string unknown;
    int64_t unknowns = 0;
    for (const ChargedResidue& c : residue_charges(system.residues)) {
      if (c.known) {
        charge += c.charge;
      } else if (unknowns++ < 3) {
        unknown += (unknown.empty() ? "" : ", ") + c.name;
      }
    }
    from = unknowns == 0
               ? std::string(
                     "the residues' charges: their formal charges where "
                     "columns 79-80 give them, else at pH 7")
               : "the residues' charges at pH 7, with " + plural(unknowns, "residue", "residues") +
                     " of no known charge taken as 0 (" + unknown + (unknowns > 3 ? ", ..." : "") +
                     ")";
  } else {
    from = "none is stated";
  }
  const int64_t electrons = protons < 0 ? -1 : protons - charge;
  if (!multiplicity) {
    multiplicity = electrons < 0 ? 1 : lowest_multiplicity(electrons);
    if (!from.empty()) {
      r.warnings.push_back(file_place(path) + "charge " + std::to_string(charge) +
                           " and multiplicity " + std::to_string(*multiplicity) + " (" + from +
                           "; the lowest multiplicity of " + std::to_string(electrons) +
                           " electrons): --charge and "
                           "--multiplicity say otherwise");
    }
  }
  if (electrons >= 0 && !spin_possible(electrons, *multiplicity)) {
    r.refusal = file_place(path) + "charge " + std::to_string(charge) + " leaves " +
                std::to_string(electrons) + " electrons, which cannot have multiplicity " +
                std::to_string(*multiplicity) + ": give a multiplicity of the other parity";
    return r;
  }

  std::vector<double> scaled;
  const std::span<const double> xyz = angstrom_coordinates(system, scaled);
  std::string out = o.route + "\n\n";
  out += o.title.empty() ? c_name(path) + " converted by quindrelax-plan" : o.title;
  out += "\n\n" + std::to_string(charge) + " " + std::to_string(*multiplicity) + "\n";
  for (int32_t n = 1; n <= system.atoms.atom_count; ++n) {
    const double* p = &xyz[3 * static_cast<std::size_t>(n - 1)];
    for (int d = 0; d < 3; ++d) {
      if (coordinate_fits(p[d])) continue;
      r.refusal = file_place(path, atom_line(system, n)) + "a coordinate of atom " +
                  std::to_string(n) + " does not fit the " + std::to_string(COORDINATE_WIDTH) +
                  " characters of an atom line";
      return r;
    }
    const std::string_view label =
        trimmed(std::string_view(text_at(system.atoms.ATMNAME, n), ATMNAME_LENGTH));
    out += atom_line_text(label, p);
    out += '\n';
  }
  out += '\n';
  r.input = std::move(out);
  return r;
}

std::string write_new_output(const std::string& path, std::string_view text) {
  // Created here or not at all (one exclusive open, the bytes as they are on
  // every system), so that no file is emptied or replaced.
  const int error = write_fresh_file(path, text);
  if (error == 0) return {};
  if (error == EEXIST) return file_place(path) + "exists already: name a new file";
  // No file stood at path before (the open is exclusive): one there now is
  // this call's, cut short, and is taken away again.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
    return file_place(path) + "cannot be created: " + std::strerror(error);
  }
  std::filesystem::remove(std::filesystem::path(path), ec);
  return file_place(path) + "cannot be written: " + std::strerror(error);
}

}  // namespace quindrelax
