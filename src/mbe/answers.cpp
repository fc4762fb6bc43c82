// The answers of a run, read through the program's own reading code.
#include "mbe/answers.h"

#include <cmath>

#include "fragments/fragments.h"
#include "generate/generate.h"
#include "plan/run_stop.h"
#include "textio/editing.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/units.h"

namespace {

// Reads the answers of a run in the order the program asks for them, then judges whether the
// fragments can serve as monomers of an expansion. read_answers loads the system, applies the
// definitions and flattens the fragments into one list of checked atom numbers, keeping `where` on
// the input being handled so that a failure can be placed. monomer_problem needs that filled input
// and returns the first problem as text, or an empty string.
constexpr std::size_t LINE_LENGTH = 200;
constexpr std::size_t DEFINITION_LENGTH = 2000;
// These two must equal COORDINATE_WIDTH and COORDINATE_DECIMALS of the atom line, whose overflow
// fits_atom_line foresees.
constexpr int ATOM_LINE_WIDTH = 14;    // of a coordinate in an atom line
constexpr int ATOM_LINE_DECIMALS = 8;

std::string at_line(const std::string& file, int64_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

// Every coordinate within these fits its field; others are edited to see.
bool fits_atom_line(double v) {
  // Eight decimals and the point leave 5 of the 14 characters, sign included. The upper limit is
  // 99999 and not 100000 because 99999.999999999 rounds to 100000.00000000, which is 15 wide.
  if (v > -9999.0 && v < 99999.0) return true;
  return edit_fixed(v, ATOM_LINE_WIDTH, ATOM_LINE_DECIMALS).find('*') == std::string::npos;
}

}  // namespace

void read_answers(MbeInput& input, AnswerPlace& where) {
  Channel& in = console_input();
  Field line = make_field(LINE_LENGTH);
  Field definition = make_field(DEFINITION_LENGTH);

  // The path loop.
  for (;;) {
    where = {ANSWERS_NAME, in.records_taken + 1};
    // `where` is set before the read, so a failing read is placed at the record it was about to
    // take.
    read_record(in, line);
    if (file_exists(line)) break;
  }

  // The whole-system file.
  WholeSystem& system = input.system;
  int64_t error_line = 0;
  // A failure in here belongs to a line of the system file, so `where` is moved off the answers
  // before the exception goes on.
  try {
    read_system(trimmed(line), system, &error_line);
  } catch (const RunStop&) {
    where = {system.name, error_line};
    throw;
  }

  // The count and the definitions.
  where = {ANSWERS_NAME, in.records_taken + 1};
  int32_t NFRAG = 0;  // an answer of only a slash or a comma means no fragments
  free_form_read(channel_source(in), {integer_item(NFRAG)});
  input.count_line = in.records_taken;
  FragmentTable table = create_fragment_table(system.NTMP, NFRAG);
  // A negative count is treated as no fragments, which keeps the size below valid.
  const int32_t count = std::max(NFRAG, int32_t{0});
  input.answer_line.assign(static_cast<std::size_t>(count), 0);
  for (int32_t k = 1; k <= NFRAG; ++k) {
    where = {ANSWERS_NAME, in.records_taken + 1};
    read_record(in, definition);
    const bool ended = define_fragment(line, definition, k, table);
    if (ended) {
      // A shortcut at answer 3 of 5 also redefines fragments 1 and 2, so all five point to its
      // line.
      for (int32_t j = 1; j <= NFRAG; ++j) input.answer_line[static_cast<std::size_t>(j - 1)] = in.records_taken;
      break;
    }
    input.answer_line[static_cast<std::size_t>(k - 1)] = in.records_taken;
  }

  // The atoms of every fragment, checked as the fragment file stage checks
  // each one it writes.
  Monomers& m = input.monomers;
  m = Monomers{};
  for (int32_t k = 1; k <= count; ++k) {
    where = {ANSWERS_NAME, input.answer_line[static_cast<std::size_t>(k - 1)]};
    const int32_t atoms = FRAGNATM(table, k);
    for (int32_t i = 1; i <= atoms; ++i) {
      const int32_t n = FRAGATM(table, i, k);
      // Checked before it is stored: monomer_problem later uses these numbers as indices without
      // testing them.
      check_atom_number(system.atoms, n);
      m.atoms.push_back(n);
    }
    // The end offset of fragment k: fragments of 2 and 3 atoms push 2, then 5, and an empty one
    // repeats the offset before it.
    m.start.push_back(m.atoms.size());
  }

  input.labels.resize(static_cast<std::size_t>(system.atoms.atom_count));
  for (int32_t n = 1; n <= system.atoms.atom_count; ++n) {
    const std::string_view label(text_at(system.atoms.ATMNAME, n), 10);
    input.labels[static_cast<std::size_t>(n - 1)] = read_label(label);
  }
}

std::string monomer_problem(const MbeInput& input) {
  const Monomers& m = input.monomers;
  const int32_t count = monomer_count(m);
  if (count == 0) {
    return at_line(ANSWERS_NAME, input.count_line) +
           "the answers define no fragments: give a fragment count of 1 or more";
  }
  // The fragment that holds each atom, to find one in two.
  std::vector<int32_t> owner(static_cast<std::size_t>(input.system.atoms.atom_count) + 1, 0);
  // An owner of 0 means that no fragment has claimed the atom yet; slot 0 stays unused because
  // atoms count from 1.
  for (int32_t k = 1; k <= count; ++k) {
    const std::string where = at_line(ANSWERS_NAME, input.answer_line[static_cast<std::size_t>(k - 1)]);
    const std::span<const int32_t> atoms = monomer_atoms(m, k);
    if (atoms.empty()) {
      return where + "fragment " + std::to_string(k) +
             " has no atoms: every monomer of an expansion needs at least one";
    }
    for (int32_t n : atoms) {
      int32_t& o = owner[static_cast<std::size_t>(n)];
      // Tested before the general case, since a repeat within one fragment also finds a nonzero
      // owner. For fragments "1,2" and "2,3", atom 2 finds owner 1 at k = 2 and is reported as
      // shared.
      if (o == k) {
        return where + "atom " + std::to_string(n) + " is twice in fragment " + std::to_string(k) +
               ": list each atom once";
      }
      if (o != 0) {
        return where + "atom " + std::to_string(n) + " is in fragment " + std::to_string(o) +
               " and in fragment " + std::to_string(k) +
               ": the monomers of an expansion must not share atoms";
      }
      o = k;
    }
  }
  const std::span<const double> xyz = coordinates(input);
  for (int32_t n = 1; n <= input.system.atoms.atom_count; ++n) {
    // Atoms outside all fragments may have coordinates too wide for the field, as no monomer uses
    // them.
    if (owner[static_cast<std::size_t>(n)] == 0) continue;
    for (int d = 0; d < 3; ++d) {
      // Three values per atom in file order: y of atom 3 is at 3 * 2 + 1 = 7.
      const double v = xyz[3 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(d)];
      if (fits_atom_line(v)) continue;
      return at_line(input.system.name, atom_line(input.system, n)) + "a coordinate of atom " +
             std::to_string(n) +
             " does not fit the 14 characters of an atom line and would be written as "
             "asterisks: give the coordinates in angstrom, nearer the origin";
    }
  }
  return {};
}

std::span<const double> coordinates(const MbeInput& input) {
  const int32_t count = input.system.atoms.atom_count;
  // Without atoms there is no first column to point to.
  if (count == 0) return {};
  AtomTable& atoms = const_cast<AtomTable&>(input.system.atoms);
  return std::span<const double>(atom_coordinates(atoms, 1), 3 * static_cast<std::size_t>(count));
}
