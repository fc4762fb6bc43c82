// Molecules of the whole system as answers: the path, the fragment count,
// one list per molecule in the order of its first atom, the final empty line.
#include "plan/suggest.h"

#include <string>
#include <vector>

#include "dialogue/buffers.h"
#include "fragments/fragments.h"
#include "generate/generate.h"
#include "tool/ranges.h"
#include "chem/formula.h"
#include "tool/json.h"
#include "plan/fragments_pdb.h"
#include "plan/remedies.h"
#include "plan/suggest_protein.h"
#include "textio/errors.h"
#include "tool/text.h"
#include "chem/system.h"
#include "chem/system_file.h"
#include "textio/fields.h"
#include "textio/records.h"

namespace quindrelax {

namespace {

// Builds the text a user feeds to a run: path, fragment count and one atom list per fragment, with
// the problems and stops met on the way. suggest checks the path, reads the structure, finds the
// bonds, partitions the atoms and passes the fragments to find_molecules, which writes the answers
// and tests them against the limits of the run. Everything collects in one SuggestResult, which
// suggest_messages and suggest_json then only read. Its partitioned flag tells whether answers
// exist, and its status whether a run on them would succeed, so answers can exist beside status 2.
std::string tool_line(std::string_view text) {
  return "quindrelax-plan: " + std::string(text) + "\n";
}

// The file stopped the run: as a problem of the JSON document, with the
// program's error and report line.
Problem read_stop(const SuggestResult& r, int64_t line, const RunStop& stop) {
  std::string message =
      "the run would end with error " + std::to_string(stop.number) + ": " + report_line(stop);
  // The unit is parsed back out of the report line to select the remedy. When no row fits, the
  // message simply ends with the report line.
  if (const std::string_view remedy =
          remedy_for(stop.number, report_unit(report_line(stop)), RunInput::system_file);
      !remedy.empty()) {
    message += "; ";
    message += remedy;
  }
  Problem p = make_problem(ProblemKind::run_error, r.system, line, std::move(message));
  // append_problem_json writes error and report for this kind, so both are filled in here.
  p.error = stop.number;
  p.report = report_line(stop);
  return p;
}

// The molecules, each a list of ascending atom numbers in the order of its
// first atom; translation vectors belong to none.
std::vector<std::vector<int32_t>> molecules_of(const WholeSystem& system,
                                               const std::vector<Bond>& bonds) {
  const int32_t count = system.atoms.atom_count;
  // Each atom gets the index, from 0, of the atom that stands for its molecule; atoms with an
  // equal root belong together.
  const std::vector<int32_t> roots = molecule_roots(count, bonds);
  // Indexed by root atom: the position of its molecule in the result, or -1 while no atom of it
  // has been met.
  std::vector<int32_t> index(static_cast<std::size_t>(count), -1);
  std::vector<std::vector<int32_t>> molecules;
  for (int32_t a = 0; a < count; ++a) {
    // Skipped before the lookup, so a translation vector cannot open a molecule of its own.
    if (is_translation(system, a + 1)) continue;
    const auto root = static_cast<std::size_t>(roots[static_cast<std::size_t>(a)]);
    if (index[root] < 0) {
      index[root] = static_cast<int32_t>(molecules.size());
      // Molecules are opened as the scan reaches their first atom, and the scan runs upwards; this
      // gives both the order of the molecules and the ascending order within each.
      molecules.emplace_back();
    }
    molecules[static_cast<std::size_t>(index[root])].push_back(a + 1);
  }
  return molecules;
}

// Takes over the fragments, whether molecules, residues or chains, and sets answers, status and
// descriptions. No fragment may be empty, as the first atom is used to name its place in the file.
void find_molecules(SuggestResult& r, const WholeSystem& system,
                    std::vector<std::vector<int32_t>>&& fragments, bool describe) {
  std::string lists;
  r.fragments = std::move(fragments);
  for (std::size_t k = 0; k < r.fragments.size(); ++k) {
    const std::vector<int32_t>& atoms = r.fragments[k];
    const std::string list = atom_ranges(atoms);
    // A list must fit the buffer for one definition line whole. One list too long spoils the
    // partition, since leaving that fragment out would change the count and the system.
    if (list.size() > DEFINITION_BUFFER_LENGTH) {
      r.stops.push_back(file_place(system.name, atom_line(system, atoms[0])) + "fragment " +
                        std::to_string(k + 1) + " (" + std::to_string(atoms.size()) +
                        " atoms from atom " + std::to_string(atoms[0]) + ") needs a list of " +
                        std::to_string(list.size()) + " characters; quindrelax keeps " +
                        std::to_string(DEFINITION_BUFFER_LENGTH) + " of a line");
      // Fragments and descriptions already gathered are dropped together, and partitioned is still
      // false, so the caller skips the view and the charges.
      r.fragments.clear();
      r.described.clear();
      r.status = 2;
      return;
    }
    lists += list;
    lists += '\n';
    if (!describe) continue;
    FragmentDescription d;
    d.formula = formula_of(system, atoms);
    d.electrons = electrons_of(system, atoms);
    for (int32_t a : atoms) {
      // Atom numbers count from 1, the element table from 0.
      if (system.elements[static_cast<std::size_t>(a - 1)].guessed) d.guessed.push_back(a);
    }
    r.described.push_back(std::move(d));
  }

  const auto NFRAG = static_cast<int32_t>(r.fragments.size());
  // Set before the limits below are tested: passing one of them changes the status to 2 but still
  // leaves the answers written.
  r.partitioned = true;
  // Warnings stay on standard error; the status says whether the answers
  // make the run succeed, so that `suggest > answers && quindrelax < answers`
  // runs whenever they do.
  r.status = 0;
  // The limits of the run itself: the fragment table it creates, and the
  // four digits of the fragment file names.
  try {
    (void)create_fragment_table(system.NTMP, NFRAG);
  } catch (const RunStop& stop) {
    r.stops.push_back(std::to_string(NFRAG) + " fragments of a file of " +
                      std::to_string(system.NTMP) +
                      " lines: quindrelax would stop after the count with " + report_line(stop));
    r.status = 2;
  }
  // Tested apart from the table, so a system can break both limits and get a stop for each.
  if (NFRAG > LAST_NAMED_FRAGMENT) {
    r.stops.push_back(std::to_string(NFRAG) + " fragments: quindrelax writes at most " +
                      std::to_string(LAST_NAMED_FRAGMENT) +
                      " fragment files and would stop with error 43 at fragment " +
                      std::to_string(LAST_NAMED_FRAGMENT + 1));
    r.status = 2;
  }
  // Each list already ends its own line, so the last line break makes the empty line. With path
  // w.gjf and the lists 1-3 and 4-6, the lines are w.gjf, 2, 1-3, 4-6 and an empty one.
  r.answers = r.system + "\n" + std::to_string(NFRAG) + "\n" + lists + "\n";
}

}  // namespace

// The steps run from cheap to costly, and each failure returns with its reason in r. The order
// matters: the path must be fit to be an answer before the file is opened, and the bonds must be
// sound before atoms are grouped by them.
SuggestResult suggest(std::string_view path, double tolerance, const AtomRules& rules,
                      bool describe, const SuggestOptions& options) {
  SuggestResult r;
  r.system = std::string(path);
  // Failure is assumed from the start, so the early returns below need not set it; find_molecules
  // sets 0 once there is a partition.
  r.status = 2;
  // The path goes into the answers as given; it must come back from them
  // as the same name.
  if (path.find_first_of("\n\r") != path.npos) {
    r.stops.push_back(c_name(path, 60) + ": " +
                      "the path cannot be an answer: it holds a line break, and quindrelax reads "
                      "the path as one line");
    return r;
  }
  if (path.find('\0') != path.npos) {
    r.stops.push_back(c_name(path, 60) + ": " +
                      "the path cannot be an answer: it holds a NUL character, where the name "
                      "quindrelax opens would end");
    return r;
  }
  if (path.size() > LINE_BUFFER_LENGTH) {
    r.stops.push_back(c_name(path, 60) + ": " +
                      "the path cannot be an answer: quindrelax reads one line of at most " +
                      std::to_string(LINE_BUFFER_LENGTH) + " characters");
    return r;
  }
  // The field has the length the path was just checked against, so the whole path fits.
  Field name = make_field(LINE_BUFFER_LENGTH);
  store_text(name, path);
  if (!file_exists(name)) {
    r.stops.push_back(file_place(path) +
                      "no such file where quindrelax looks for it (a folder, a missing "
                      "file or a name with * or ? is not found)");
    return r;
  }

  WholeSystem system;
  // Filled in by read_system so that the catch below can name the line; it stays 0 when the stop
  // comes before any line.
  int64_t error_line = 0;
  const StructureFormat format = file_format(path);
  if (format != StructureFormat::gaussian_input) {
    std::string refusal;
    // The other formats report failure by a false return and a sentence in refusal, not by a
    // RunStop, so they leave a stop but no run_error problem.
    if (!read_other_format(path, format, system, refusal)) {
      r.stops.push_back(refusal);
      return r;
    }
  } else
    try {
      read_system(path, system, &error_line);
    } catch (const RunStop& stop) {
      // Line 0: the file stopped the run before its first line (it cannot
      // be opened, it is empty, it cannot be read from its start again).
      r.stops.push_back(file_place(path, error_line) +
                        (error_line > 0 ? "quindrelax would stop reading here: "
                                        : "quindrelax would stop on this file: ") +
                        report_line(stop) + " (" + std::string(GAUSSIAN_INPUT_LAYOUT) + "; " +
                        std::string(FORMATS_READ) + ")");
      // The same failure is kept twice: as a stop for the messages and as a problem with error
      // number and report for the JSON.
      r.problems.push_back(read_stop(r, error_line, stop));
      return r;
    }
  // From here on the atom count is real, and suggest_json prints it instead of null, even if no
  // partition follows.
  r.system_read = true;
  r.atom_count = system.atoms.atom_count;
  r.notes = system.notes;

  inspect_atoms(system, rules, r.problems);
  // Both this call and the one before it add to r.problems, so the loop below judges the atoms and
  // the bonds together.
  const std::vector<Bond> bonds = system_bonds(system, tolerance, r.problems);
  for (Problem& p : r.problems) {
    // Other problems are mere warnings and let the work go on. The first one that is fatal or
    // leaves the bonds unreadable ends it, and is the only one marked as ending the tool.
    if (!is_fatal(p) && effect_of(p) != ProblemEffect::unreadable) continue;
    // No answers: the stop says why, as every stop that leaves none does.
    p.ends_tool = true;
    // Only the unreadable kind gets a stop of its own; a fatal problem is told by its own line in
    // the messages.
    if (effect_of(p) == ProblemEffect::unreadable) {
      r.stops.push_back(file_place(p.file, p.line) + "the bonds cannot be searched (" +
                        std::string(kind_name(p.kind)) + "), so there are no answers");
    }
    return r;
  }
  std::vector<std::vector<int32_t>> fragments;
  // Filled only on the protein path; for molecules it stays empty, as no bond is cut there.
  std::vector<Bond> cuts;
  if (options.by == SplitBy::molecule) {
    fragments = molecules_of(system, bonds);
  } else if (!protein_fragments(r, system, bonds, options, fragments, cuts)) {
    return r;
  }
  // The fragments are moved away here; later steps must use r.fragments.
  find_molecules(r, system, std::move(fragments), describe);
  if (r.partitioned && !options.view.empty()) {
    std::string why;
    r.view = fragments_pdb(system, r.fragments, cuts, why);
    // An empty text means the view could not be made, with the reason in why. The answers are then
    // withdrawn as well, so the caller does not get answers without the view it asked for.
    if (r.view.empty()) {
      r.stops.push_back(c_name(options.view) + ": " + why);
      r.answers.clear();
      r.partitioned = false;
      r.status = 2;
      return r;
    }
  }
  if (r.partitioned && !options.charges_out.empty()) {
    const std::string text = charges_file_text(r, system);
    if (text.empty()) {
      r.answers.clear();
      r.partitioned = false;
      return r;
    }
    r.charges = text;
  }
  // The answers stay, as another program can use them; only the status turns to 2, because
  // quindrelax itself would fail on this file.
  if (r.partitioned && format != StructureFormat::gaussian_input) {
    // The answers serve quindrelax-mbe, which reads the file as it is; the
    // program itself reads Gaussian inputs only.
    r.stops.push_back(file_place(path) + "quindrelax itself reads Gaussian inputs only, and " +
                      std::string(format_name(format)) +
                      " would stop it: 'quindrelax-plan "
                      "convert " +
                      c_name(path) +
                      " -o NAME.gjf' writes one, for answers that "
                      "name it; quindrelax-mbe write reads " +
                      c_name(path) + " as it is");
    r.status = 2;
  }
  return r;
}

// Notes come first, then problems, then stops, so the reason for ending stands last.
std::string suggest_messages(const SuggestResult& r) {
  std::string out;
  for (const std::string& n : r.notes) out += tool_line(n);
  for (const Problem& p : r.problems) {
    // A file the run refuses is told by its stop line alone.
    if (p.kind != ProblemKind::run_error) out += tool_line(problem_line(p));
  }
  for (const std::string& s : r.stops) out += tool_line(s);
  return out;
}

// Uses null for what is not known, so that a count of 0 is not mistaken for a failure: atoms
// before the system is read, fragment_count without a partition.
std::string suggest_json(const SuggestResult& r) {
  std::string out = "{\"system\": ";
  append_json_string(out, r.system);
  out += ", \"atoms\": ";
  out += r.system_read ? std::to_string(r.atom_count) : "null";
  out += ", \"fragment_count\": ";
  out += r.partitioned ? std::to_string(r.fragments.size()) : "null";
  out += ", \"fragments\": [";
  for (std::size_t k = 0; k < r.fragments.size(); ++k) {
    const std::vector<int32_t>& atoms = r.fragments[k];
    // Without describe the described list is empty; this blank stands in, giving an empty formula,
    // null electrons and no guessed atoms, so every fragment has the same members.
    static const FragmentDescription none;
    const FragmentDescription& d = k < r.described.size() ? r.described[k] : none;
    out += k == 0 ? "\n  " : ",\n  ";
    out += "{\"number\": " + std::to_string(k + 1);
    append_json_field(out, "atom_count", static_cast<int64_t>(atoms.size()));
    out += ", \"atoms\": ";
    append_json_numbers(out, atoms);
    append_json_field(out, "ranges", atom_ranges(atoms));
    append_json_field(out, "formula", d.formula);
    out += ", \"electrons\": ";
    // Negative means the electrons could not be counted, as when an atom has no element.
    out += d.electrons >= 0 ? std::to_string(d.electrons) : "null";
    out += ", \"guessed\": ";
    append_json_numbers(out, d.guessed);
    out += "}";
  }
  // An empty array closes on the same line as [], a filled one on a line of its own.
  out += r.fragments.empty() ? "]" : "\n]";
  out += ", \"problems\": [";
  for (std::size_t k = 0; k < r.problems.size(); ++k) {
    out += k == 0 ? "\n  " : ",\n  ";
    append_problem_json(out, r.problems[k]);
  }
  out += r.problems.empty() ? "]" : "\n]";
  out += ", \"stops\": [";
  for (std::size_t k = 0; k < r.stops.size(); ++k) {
    if (k > 0) out += ", ";
    append_json_string(out, r.stops[k]);
  }
  out += "]";
  append_json_field(out, "status", r.status);
  out += "}\n";
  return out;
}

}  // namespace quindrelax
