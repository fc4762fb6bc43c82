// monomers.tsv: written and read.
#include "mbe/folder/monomer_atoms.h"

#include <algorithm>
#include <cstddef>

#include "tool/ranges.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view COUNT_FIELD = "system_atoms";
constexpr std::string_view HEADER = "monomer\tatoms";

// The line of text that begins at `at`, without its LF (or CR LF); at moves
// past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  const std::size_t end = std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A line of two fields separated by one tab.
bool split_tab(std::string_view line, std::string_view& first, std::string_view& second) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return false;
  first = line.substr(0, tab);
  second = line.substr(tab + 1);
  return second.find('\t') == std::string_view::npos;
}

}  // namespace

std::string monomers_text(const Monomers& monomers, int32_t system_atoms) {
  std::string out(MONOMERS_TITLE);
  out += "\n";
  out += std::string(COUNT_FIELD) + "\t" + std::to_string(system_atoms) + "\n";
  out += std::string(HEADER) + "\n";
  for (int32_t k = 1; k <= monomer_count(monomers); ++k)
    out += std::to_string(k) + "\t" + atom_ranges(monomer_atoms(monomers, k)) + "\n";
  return out;
}

std::string parse_monomers(std::string_view text, const std::string& file, MonomerRecord& out) {
  out = MonomerRecord{};
  std::size_t at = 0;
  int64_t n = 1;
  const auto place = [&] { return file_place(file, n); };
  if (next_line(text, at) != MONOMERS_TITLE || at > text.size())
    return place() + "not a record of monomers (its first line is not " + c_quoted(MONOMERS_TITLE) +
           ")";
  n = 2;
  std::string_view field, value;
  if (!split_tab(next_line(text, at), field, value) || field != COUNT_FIELD ||
      whole_integer<int32_t>(value).value_or(0) < 1)
    return place() + "not " + c_quoted(std::string(COUNT_FIELD) + "\tN") +
           " with the system's atom count N";
  out.system_atoms = whole_integer<int32_t>(value).value_or(0);
  n = 3;
  if (next_line(text, at) != HEADER) return place() + "not the header " + c_quoted(HEADER);
  std::vector<bool> seen(static_cast<std::size_t>(out.system_atoms) + 1, false);
  while (at < text.size()) {
    ++n;
    const std::string k = std::to_string(out.atoms.size() + 1);
    if (!split_tab(next_line(text, at), field, value) || field != k)
      return place() + "not monomer " + k + " and its atoms, separated by a tab";
    // No number beyond the system's before the ranges are expanded: a
    // damaged "1-2000000000" is not held in memory.
    for (std::string_view w : words(value, ",-")) {
      const int32_t a = whole_integer<int32_t>(w).value_or(0);
      if (a < 1 || a > out.system_atoms)
        return place() + "monomer " + k + ": " + single_quoted(std::string(w)) +
               " is not an atom of the system's " + std::to_string(out.system_atoms);
    }
    std::vector<int32_t> atoms = expanded_ranges(value);
    if (atoms.empty() || atom_ranges(atoms) != value)
      return place() + "monomer " + k + ": its atoms " + single_quoted(std::string(value)) +
             " are not ranges such as 1,7-12,19";
    for (int32_t a : atoms) {
      if (seen[static_cast<std::size_t>(a)])
        return place() + "monomer " + k + ": atom " + std::to_string(a) +
               " is another monomer's too, or twice in it";
      seen[static_cast<std::size_t>(a)] = true;
    }
    out.atoms.push_back(std::move(atoms));
  }
  if (out.atoms.empty()) return place() + "no monomers";
  return {};
}

}  // namespace quindrelax
