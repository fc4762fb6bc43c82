// The remedies table. A row with unit 0 or input `any` matches every unit or
// input; the first row that matches is taken.
#include "plan/remedies.h"

#include <charconv>

namespace quindrelax {

namespace {

constexpr Remedy table[] = {
    {24, -4, RunInput::any, "24, unit -4 (the answers)",
     "the answers end before the run has what it asks for: the path, the count, one line per "
     "fragment (or the shortcut) and the empty line of the final pause."},
    {24, 10, RunInput::system_file, "24, unit 10 (the whole-system file)",
     "the whole-system file ends before the blank line that must close its atom lines: add an "
     "empty line after the last atom line."},
    {24, -5, RunInput::system_file, "24, unit -5, at the atom lines",
     "an atom line holds less than a label and three coordinates: the geometry is a Z-matrix, "
     "not Cartesian; write the atoms with their x, y and z."},
    {24, -5, RunInput::answers, "24, unit -5, at a definition",
     "a definition runs out of values: the shortcut without its count (\"a\", or \"a20\" without "
     "a blank) or an empty item; write \"a 20\", or atom numbers and ranges."},
    {59, -4, RunInput::answers, "59 or 64, unit -4, at the count",
     "the fragment count is not a number: write it in digits, such as 3."},
    {64, -4, RunInput::answers, "59 or 64, unit -4, at the count",
     "the fragment count is not a number: write it in digits, such as 3."},
    {59, -5, RunInput::answers, "59, unit -5, at a definition",
     "a definition holds a word where a number belongs (an atom number, or the count of the "
     "shortcut; an uppercase \"A 20\" is no shortcut): write atom numbers and ranges such as "
     "1-3,5, or \"a 20\"."},
    {59, -5, RunInput::system_file, "59, unit -5, at the atom lines",
     "an atom line holds a word where a coordinate belongs: a Z-matrix with variables, or a "
     "label with commas in it (\"N(PDBName=N,ResName=SAM)\"), which the run splits into "
     "values; write Cartesian atom lines with labels without commas."},
    {64, -5, RunInput::answers, "64, unit -5, at a definition",
     "an atom number is out of range or malformed (\"1e999\", \"1-3-5\"): write plain atom "
     "numbers and ranges."},
    {408, 0, RunInput::any, "408",
     "an atom number is 0 or beyond the atoms of the whole-system file, or the shortcut asks for "
     "more atoms than it has: correct the definition."},
    {20, 10, RunInput::system_file, "20, unit 10 (the whole-system file)",
     "the whole-system file cannot be read twice (a pipe or another stream): copy it into an "
     "ordinary file first."},
    {9, 10, RunInput::system_file, "9, unit 10 (the whole-system file)",
     "the whole-system file may not be read, or is a folder: name a file you may read."},
    {9, 11, RunInput::any, "9, unit 11 (a fragment file)",
     "the folder may not be written, or a folder has the fragment file's name: run in a folder "
     "you may write, or move that folder away."},
    {30, 11, RunInput::any, "30, unit 11 (a fragment file)",
     "the fragment file is a symbolic link, or an input of this run under another name (the "
     "template, the whole-system file, or the file the answers are redirected from or the "
     "output or the reports into), or another run holds the folder: remove it, run in another "
     "folder, or wait for the other run to end."},
    {38, 11, RunInput::any, "38, unit 11 (a fragment file)",
     "a fragment file of that name exists and may only be read: remove it, or make it "
     "writable."},
    {43, 11, RunInput::any, "43, unit 11 (a fragment file)",
     "more than 9999 fragments: the fragment file names have four digits, so fragment 10000 "
     "gets no file; define at most 9999."},
    {179, 0, RunInput::any, "179",
     "the fragment table would exceed 4 GiB (the lines of the whole-system file times the "
     "fragments times 4 bytes): define fewer fragments, or take out lines the whole-system file "
     "does not need."},
};

}  // namespace

std::span<const Remedy> remedies() {
  return table;
}

int report_unit(std::string_view report) {
  constexpr std::string_view UNIT = ", unit ";
  const std::size_t at = report.find(UNIT);
  if (at == std::string_view::npos) return 0;
  const char* first = report.data() + at + UNIT.size();
  int unit = 0;
  const auto [end, ec] = std::from_chars(first, report.data() + report.size(), unit);
  return ec == std::errc() && end != first ? unit : 0;
}

std::string_view remedy_for(int error, int unit, RunInput input) {
  for (const Remedy& r : table) {
    if (r.error != error) continue;
    if (r.unit != 0 && r.unit != unit) continue;
    if (r.input != RunInput::any && r.input != input) continue;
    return r.sentence;
  }
  return {};
}

}  // namespace quindrelax
