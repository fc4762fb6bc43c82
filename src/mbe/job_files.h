// The job files: the template copied as the program copies it, with the
// job's atoms (real and ghost) in place of every "[GEOMETRY]" line, the
// job's charge and multiplicity in place of each job step's line, and the
// job's own checkpoint in every "%chk=" line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "geometry/geometry.h"
#include "mbe/answers.h"
#include "textio/fields.h"

// Reads the template once, as the copy will: empty when every job step can
// be read and a marker line is there for the atoms; otherwise why not,
// naming the template's line ("template.gjf:5: ..."), with what to change.
std::string template_problem(Field& line);

// A "%chk=" line of Link 0, in any case, blanks before it allowed.
bool is_checkpoint_line(std::string_view text);

// What one job file holds beyond the template.
struct JobContent {
  std::span<const int32_t> basis;  // the monomers whose atoms it holds, ascending
  uint8_t real = 0;                // bit i: basis[i] is real, else its atoms are ghosts
  std::string_view charge_line;    // "0 1"
  std::string_view checkpoint;     // "job_0001.chk"
};

// Writes the job file at path (a new file; the library's open and record
// writing, so every line ends in CR LF and a failure is a run error).
void write_job_file(Field& line, const std::string& path, MbeInput& input, const JobContent& job);
