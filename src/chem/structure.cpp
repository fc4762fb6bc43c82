// The format of a structure file from its bytes, and the refusal of one
// that cannot be read.
#include "chem/structure.h"

#include <algorithm>

#include "chem/structure_lines.h"
#include "tool/text.h"

namespace quindrelax {

std::string_view format_name(StructureFormat format) {
  switch (format) {
    case StructureFormat::gaussian_input:
      return "a Gaussian input";
    case StructureFormat::xyz:
      return "an XYZ file";
    case StructureFormat::pdb:
      return "a PDB file";
    case StructureFormat::gaussian_log:
      return "a Gaussian log";
  }
  return "a file";
}

namespace {

bool ends_with_ignoring_case(std::string_view name, std::string_view end) {
  return name.size() >= end.size() &&
         equal_ignoring_case(name.substr(name.size() - end.size()), end);
}

// The record names a PDB file begins with.
bool is_pdb_record(std::string_view line) {
  static constexpr std::string_view RECORDS[] = {
      "HEADER", "TITLE ", "COMPND", "SOURCE", "KEYWDS", "EXPDTA", "AUTHOR", "REVDAT", "REMARK",
      "CRYST1", "ORIGX1", "SCALE1", "MODEL ", "ATOM  ", "HETATM", "SEQRES", "HELIX ", "SHEET ",
      "SSBOND", "LINK  ", "HET   ", "HETNAM", "FORMUL", "DBREF ", "NUMMDL", "SPLIT ", "CAVEAT",
      "OBSLTE", "MDLTYP", "SPRSDE", "JRNL  ", "SEQADV", "MODRES", "HETSYN", "SITE  ", "CISPEP"};
  std::string padded(line.substr(0, 6));
  padded.resize(6, ' ');
  return std::find(std::begin(RECORDS), std::end(RECORDS), std::string_view(padded)) !=
         std::end(RECORDS);
}

}  // namespace

StructureFormat detect_format(std::string_view name, std::string_view text) {
  // A Gaussian input begins with its Link 0 or route section, in its first
  // column (a log echoes them after a blank).
  {
    LineReader lines(text);
    while (lines.next() && only_blanks(lines.line())) {
    }
    if (!lines.line().empty() && (lines.line()[0] == '%' || lines.line()[0] == '#')) {
      return StructureFormat::gaussian_input;
    }
  }
  // A Gaussian log names the program in its first lines, whatever comes
  // before (a queue's banner).
  int looked = 0;
  for (LineReader lines(text); looked < 200 && lines.next(); ++looked) {
    const std::string_view line = lines.line();
    if (line.find("Entering Gaussian System") != std::string_view::npos ||
        line.find("Gaussian, Inc.") != std::string_view::npos) {
      return StructureFormat::gaussian_log;
    }
  }
  LineReader lines(text);
  while (lines.next() && only_blanks(lines.line())) {
  }
  const std::string_view first = lines.line();
  if (!only_blanks(first)) {
    if (is_pdb_record(first)) return StructureFormat::pdb;
    if (whole_integer<int64_t>(without_blanks(first, LINE_BLANKS))) return StructureFormat::xyz;
    const char c = without_leading_blanks(first)[0];
    if (c == '%' || c == '#') return StructureFormat::gaussian_input;
  }
  if (ends_with_ignoring_case(name, ".xyz")) return StructureFormat::xyz;
  if (ends_with_ignoring_case(name, ".pdb") || ends_with_ignoring_case(name, ".ent")) {
    return StructureFormat::pdb;
  }
  if (ends_with_ignoring_case(name, ".log") || ends_with_ignoring_case(name, ".out")) {
    return StructureFormat::gaussian_log;
  }
  return StructureFormat::gaussian_input;
}

bool read_structure(std::string_view name, std::string_view text, StructureFormat format,
                    Structure& s, StructureFailure& failure) {
  s = Structure{};
  s.format = format;
  if (text.find('\0') != std::string_view::npos) {
    failure = {0, "the file holds binary bytes (NUL), not the text of a structure"};
    return false;
  }
  if (only_blanks(text, " \t\r\n")) {
    failure = {0, "the file is empty: a structure was expected"};
    return false;
  }
  switch (format) {
    case StructureFormat::xyz:
      return read_xyz(name, text, s, failure);
    case StructureFormat::pdb:
      return read_pdb(name, text, s, failure);
    case StructureFormat::gaussian_log:
      return read_gaussian_log(name, text, s, failure);
    case StructureFormat::gaussian_input:
      break;
  }
  failure = {0, "a Gaussian input is read by the program's own reader"};
  return false;
}

std::string failure_text(std::string_view name, StructureFormat format,
                         const StructureFailure& failure) {
  return file_place(name, failure.line) + "read as " + std::string(format_name(format)) + ": " +
         failure.expected + "; " + std::string(FORMATS_READ);
}

}  // namespace quindrelax
