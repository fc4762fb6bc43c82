// Molecules of the whole system as answers: the path, the fragment count,
// one list per molecule in the order of its first atom, the final empty line.
#include "plan/suggest.h"

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "fragments/fragments.h"
#include "generate/generate.h"
#include "plan/atom_lists.h"
#include "plan/run_stop.h"
#include "plan/system.h"
#include "textio/fields.h"
#include "textio/records.h"

namespace {

std::string tool_line(std::string_view text) { return "quindrelax-plan: " + std::string(text) + "\n"; }

}  // namespace

int suggest(std::string_view path, double tolerance, std::string& answers,
            std::string& messages) {
  // The path goes into the answers as given; it must come back from them
  // as the same name.
  if (path.size() > LINE_BUFFER_LENGTH || path.find_first_of(std::string_view("\n\r\0", 3)) != path.npos) {
    messages += tool_line(std::string(path.substr(0, 60)) +
                          (path.size() > 60 ? "...: " : ": ") +
                          "the path cannot be an answer: quindrelax reads one line of at most " +
                          std::to_string(LINE_BUFFER_LENGTH) + " characters");
    return 2;
  }
  Field name = make_field(LINE_BUFFER_LENGTH);
  store_text(name, path);
  if (!file_exists(name)) {
    messages += tool_line(std::string(path) +
                          ": no such file where quindrelax looks for it (a folder, a missing "
                          "file or a name with * or ? is not found)");
    return 2;
  }

  WholeSystem system;
  int64_t error_line = 0;
  try {
    read_system(path, system, &error_line);
  } catch (const RunStop& stop) {
    // Line 0: the file stopped the run before its first line (it cannot
    // be opened, it is empty, it cannot be read from its start again).
    messages += tool_line(error_line > 0 ? std::string(path) + ":" + std::to_string(error_line) +
                                               ": quindrelax would stop reading here: " + stop.report
                                         : std::string(path) + ": quindrelax would stop on this "
                                                               "file: " + stop.report);
    return 2;
  }

  Problems problems;
  inspect_atoms(system, problems);
  const std::vector<Bond> bonds = system_bonds(system, tolerance, problems);
  bool fatal = false;
  for (const Problem& p : problems) {
    messages += tool_line(problem_line(p));
    fatal = fatal || p.fatal || bonds_not_searched(p);
  }
  if (fatal) return 2;

  const int32_t count = system.atoms.atom_count;
  const std::vector<int32_t> roots = molecule_roots(count, bonds);
  // Molecule number of each root, in the order of first atoms; then the
  // atoms of each, ascending.
  std::vector<int32_t> index(static_cast<std::size_t>(count), -1);
  std::vector<std::vector<int32_t>> molecules;
  for (int32_t a = 0; a < count; ++a) {
    const auto root = static_cast<std::size_t>(roots[static_cast<std::size_t>(a)]);
    if (index[root] < 0) {
      index[root] = static_cast<int32_t>(molecules.size());
      molecules.emplace_back();
    }
    molecules[static_cast<std::size_t>(index[root])].push_back(a + 1);
  }

  std::string lists;
  for (std::size_t k = 0; k < molecules.size(); ++k) {
    const std::string list = atom_ranges(molecules[k]);
    if (list.size() > DEFINITION_BUFFER_LENGTH) {
      messages += tool_line(system.name + ":" + std::to_string(atom_line(system, molecules[k][0])) +
                            ": fragment " + std::to_string(k + 1) + " (" +
                            std::to_string(molecules[k].size()) + " atoms from atom " +
                            std::to_string(molecules[k][0]) + ") needs a list of " +
                            std::to_string(list.size()) +
                            " characters; quindrelax keeps " +
                            std::to_string(DEFINITION_BUFFER_LENGTH) + " of a line");
      return 2;
    }
    lists += list;
    lists += '\n';
  }

  const auto NFRAG = static_cast<int32_t>(molecules.size());
  int status = problems.empty() ? 0 : 1;
  // The limits of the run itself: the fragment table it creates, and the
  // four digits of the fragment file names.
  try {
    (void)create_fragment_table(system.NTMP, NFRAG);
  } catch (const RunStop& stop) {
    messages += tool_line(std::to_string(NFRAG) + " fragments of a file of " +
                          std::to_string(system.NTMP) +
                          " lines: quindrelax would stop after the count with " + stop.report);
    status = 2;
  }
  if (NFRAG > LAST_NAMED_FRAGMENT) {
    messages += tool_line(std::to_string(NFRAG) + " fragments: quindrelax writes at most " +
                          std::to_string(LAST_NAMED_FRAGMENT) +
                          " fragment files and would stop with error 43 at fragment " +
                          std::to_string(LAST_NAMED_FRAGMENT + 1));
    status = 2;
  }
  answers = std::string(path) + "\n" + std::to_string(NFRAG) + "\n" + lists + "\n";
  return status;
}
