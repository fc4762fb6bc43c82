// The answers of a run, read through the program's own reading code.
#include "mbe/write/answers.h"

#include "chem/system_file.h"

#include <cmath>

#include "dialogue/buffers.h"
#include "dialogue/run_stages.h"
#include "fragments/fragments.h"
#include "generate/atom_line.h"
#include "textio/errors.h"
#include "tool/text.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

// A whole-system file of another format that its reader refuses.
struct FormatRefused {
  std::string text;
};

// Watches the run silently (run_stages): where the reading stands, the name
// of the whole-system file and the line of its first atom, and the line of
// the answers that defined each fragment. It has no fragment_file: the run
// ends after the definitions.
struct AnswerLines {
  Channel& in;
  Where& where;
  MbeInput& input;
  bool reading_system = false;  // a run error now is at a line of the file

  void ask_path(int32_t) { where = {ANSWERS, in.records_taken + 1}; }
  void path_not_found(const Field&) {}
  void open_system(const Field& path) {
    input.system.name = std::string(trimmed(path));
    where = {input.system.name, 0};
    reading_system = true;
  }
  void atoms_read(Channel& file, const AtomTable&) {
    reading_system = false;
    note_atoms_read(input.system, file);
  }
  bool read_elsewhere(const Field& path) {
    const std::string name(trimmed(path));
    const StructureFormat format = file_format(name);
    if (format == StructureFormat::gaussian_input) return false;
    std::string refusal;
    if (!read_other_format(name, format, input.system, refusal)) throw FormatRefused{refusal};
    reading_system = false;
    return true;
  }
  void system_read() {}
  void ask(int32_t) { where = {ANSWERS, in.records_taken + 1}; }
  void counted(int32_t) { input.count_line = in.records_taken; }
  void answer(const Definition& d) {
    if (d.shortcut) {
      input.shortcut_line = in.records_taken;
      input.answer_line.clear();
    } else {
      input.answer_line.push_back(in.records_taken);
    }
  }
};

// One that is not a finite number fits no atom line of a job.
bool fits_atom_line(double v) {
  return std::isfinite(v) && coordinate_fits(v);
}

}  // namespace

Refused read_answers(MbeInput& input, Where& where) {
  Channel& in = console_input();
  Field line = make_field(LINE_BUFFER_LENGTH);
  Field definition = make_field(DEFINITION_BUFFER_LENGTH);

  WholeSystem& system = input.system;
  AnswerLines lines{in, where, input};
  int32_t NFRAG = 0;
  FragmentTable table;
  try {
    run_stages(line, definition, system.NTMP, system.atoms, NFRAG, table, lines);
  } catch (const RunStop&) {
    if (lines.reading_system) where.line = file_unit(UNIT_SYSTEM_FILE).records_taken;
    throw;
  }
  const int32_t count = std::max(NFRAG, int32_t{0});
  if (count == 0) {
    return Refusal{answers_place(input, input.count_line), "the answers define no fragments",
                   "give a fragment count of 1 or more"};
  }

  // The atoms of every fragment, checked as the fragment file stage checks
  // each one it writes. The reading ends at the first fragment that cannot
  // be a monomer (none of up to 2^31 fragments of a shortcut is stored
  // before it is checked).
  Monomers& m = input.monomers;
  m = Monomers{};
  std::vector<int32_t> owner(static_cast<std::size_t>(system.atoms.atom_count) + 1, 0);
  for (int32_t k = 1; k <= count; ++k) {
    where = {ANSWERS, answer_line(input, k)};
    const std::string at = answers_place(input, where.line);
    const std::vector<int32_t> atoms = fragment_atoms(table, k);
    if (atoms.empty()) {
      return Refusal{at, "fragment " + std::to_string(k) + " has no atoms",
                     "every monomer of an expansion needs at least one"};
    }
    for (const int32_t n : atoms) {
      check_atom_number(system.atoms, n);
      int32_t& o = owner[static_cast<std::size_t>(n)];
      if (o == k) {
        return Refusal{at,
                       "atom " + std::to_string(n) + " is twice in fragment " + std::to_string(k),
                       "list each atom once"};
      }
      if (o != 0) {
        return Refusal{at,
                       "atom " + std::to_string(n) + " is in fragment " + std::to_string(o) +
                           " and in fragment " + std::to_string(k),
                       "the monomers of an expansion must not share atoms"};
      }
      o = k;
      m.atoms.push_back(n);
    }
    m.start.push_back(m.atoms.size());
  }

  input.labels.resize(static_cast<std::size_t>(system.atoms.atom_count));
  for (int32_t n = 1; n <= system.atoms.atom_count; ++n) {
    const std::string_view label(text_at(system.atoms.ATMNAME, n), ATMNAME_LENGTH);
    input.labels[static_cast<std::size_t>(n - 1)] = read_label(label);
  }
  return std::nullopt;
}

Refused monomer_problem(const MbeInput& input) {
  const std::span<const double> xyz = coordinates(input);
  for (int32_t n : input.monomers.atoms) {
    for (int d = 0; d < 3; ++d) {
      const double v = xyz[3 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(d)];
      if (fits_atom_line(v)) continue;
      const std::string at = file_line(input.system.name, atom_line(input.system, n));
      // Not a number, or infinite: no atom is there, and no distance to it.
      if (!std::isfinite(v)) {
        return Refusal{at,
                       "a coordinate of atom " + std::to_string(n) +
                           " is not a finite number, so the atom has no place",
                       "give its coordinates"};
      }
      return Refusal{at,
                     "a coordinate of atom " + std::to_string(n) + " does not fit the " +
                         std::to_string(COORDINATE_WIDTH) +
                         " characters of an atom line and would be written as asterisks",
                     "give the coordinates in angstrom, nearer the origin"};
    }
  }
  return std::nullopt;
}

std::string answers_place(const MbeInput& input, int64_t n) {
  if (input.answers_lines.empty()) return file_line(input.answers_name, n);
  const int64_t line = n >= 1 && n <= static_cast<int64_t>(input.answers_lines.size())
                           ? input.answers_lines[static_cast<std::size_t>(n - 1)]
                           : 0;
  return file_line(input.answers_name, line);
}

Refused read_monomers(MbeInput& input) {
  Where where;
  try {
    if (Refused r = read_answers(input, where)) return r;
  } catch (const FormatRefused& refused) {
    return Refusal{"", refused.text, ""};
  } catch (const RunStop& stop) {
    return Refusal{where.file == ANSWERS ? answers_place(input, where.line)
                                         : file_line(where.file, where.line),
                   "the answers stop the run here, with the report '" + report_line(stop) +
                       "'; 'quindrelax-plan check < ANSWERS' says what to change" +
                       (where.file == ANSWERS ? std::string()
                                              : " (" + std::string(GAUSSIAN_INPUT_LAYOUT) + "; " +
                                                    std::string(FORMATS_READ) + ")"),
                   ""};
  }
  return monomer_problem(input);
}

std::span<const double> coordinates(const MbeInput& input) {
  const int32_t count = input.system.atoms.atom_count;
  if (count == 0) return {};
  return std::span<const double>(atom_coordinates(input.system.atoms, 1),
                                 3 * static_cast<std::size_t>(count));
}

}  // namespace quindrelax
