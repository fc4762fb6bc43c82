// convert: the whole-system Gaussian input that the program reads, written
// from a structure of any format read (an XYZ file, a PDB file, a Gaussian
// log, or a Gaussian input again).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

inline constexpr std::string_view DEFAULT_ROUTE = "#p";

struct ConvertOptions {
  std::string route = std::string(DEFAULT_ROUTE);
  std::string title;  // empty: "NAME converted by quindrelax-plan"
  std::optional<int> charge;
  std::optional<int> multiplicity;
};

struct ConvertResult {
  std::string input;                  // the Gaussian input; empty when refused
  std::vector<std::string> warnings;  // for standard error, one sentence each
  std::string refusal;                // why nothing is written, naming the place
};

ConvertResult convert_structure(std::string_view path, const ConvertOptions& options);

// The atom line of a Gaussian input as the program's fragment files hold it:
// the label padded to ten characters, three coordinates of 14 characters
// with 8 decimals.
std::string atom_line_text(std::string_view label, const double xyz[3]);

// Writes text to a new file at path (an existing one is never replaced);
// empty on success, else the sentence that says why not. Not the tool kit's
// write_new_file (tool/file_out.h), which empties a file that is there; a
// name of its own, as the two would otherwise be one symbol of two
// libraries linked together.
std::string write_new_output(const std::string& path, std::string_view text);

}  // namespace quindrelax
