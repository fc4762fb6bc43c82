// The template copy: template.gjf read line by line into one output, every
// "[GEOMETRY]" line handed to the caller to replace. The program's fragment
// files, the foresight of `quindrelax-plan check` and the many-body jobs are
// all written through this one loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

// The template's name in the current folder, and the marker that a line must
// hold (anywhere, case-sensitive) to be replaced by atom lines.
inline constexpr char TEMPLATE_NAME[] = "template.gjf";
inline constexpr std::string_view GEOMETRY_MARKER = "[GEOMETRY]";

// One line of the template as the copy meets it.
struct TemplateLine {
  int64_t number;         // line of the template, from 1
  std::string_view text;  // the line as the line buffer holds it, without
                          // trailing blanks: what a copied line writes
  std::size_t length;     // its length before the line buffer cut it
  bool marker;            // holds GEOMETRY_MARKER
};

// True when the text holds the marker. The marker holds no blank, so it is
// found in a line without its trailing blanks if anywhere.
inline bool holds_marker(std::string_view text) {
  return find_first(text, GEOMETRY_MARKER) > 0;
}

// Copies the template into one output. `copy` says what the output is and
// what each line becomes; it is called as
//   copy.open()                 once the template is open on unit 10, before
//                               its first line is read (the program opens
//                               its fragment file on unit 11 here)
//   copy.line(TemplateLine)     for every line of the template, in order,
//                               marker lines included; it writes what the
//                               line becomes (a copied line, usually)
//   copy.close()                after the template has been closed
// The line buffer receives each line; the caller may use it up to the first
// read (the program keeps the fragment file's name there until open()). The
// copy ends at the end of the template; a read that fails is fatal error 39
// on unit 10, never the end of the template, so no cut output is left behind
// a normal end. `copy` is a template parameter so that the program's own
// copy is compiled as one loop, with no call through a pointer per line.
template <class Copy>
void copy_template(Field& line, Copy& copy, std::string_view name = TEMPLATE_NAME) {
  Channel& template_file = file_unit(UNIT_SYSTEM_FILE);
  open_existing(UNIT_SYSTEM_FILE, name);
  copy.open();
  for (;;) {
    int status = 0;
    read_record(template_file, line, &status);
    if (status > 0) fatal_io_error(status, template_file);
    if (status != 0) break;
    const std::string_view text = trimmed(line);
    copy.line(TemplateLine{template_file.records_taken, text, template_file.last_record_length,
                           holds_marker(text)});
  }
  close_file(template_file);
  copy.close();
}

}  // namespace quindrelax
