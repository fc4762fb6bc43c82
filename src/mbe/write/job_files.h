// The job files: the template copied as the program copies it, with the
// job's atoms (real and ghost) in place of every "[GEOMETRY]" line, the
// job's charge and multiplicity in place of each job step's line, and the
// job's own checkpoint in every "%chk=" line and in every "%oldchk=" line
// that names the file of an earlier "%chk=" line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"
#include "mbe/write/answers.h"
#include "textio/fields.h"

namespace quindrelax {

// What the copies need of the template, read once before them: the charge
// and multiplicity line of each job step (line numbers ascending, and the
// text of each), and how many lines it has.
struct TemplatePlan {
  std::vector<int64_t> charge_lines;
  std::vector<std::string> charge_texts;
  int64_t lines = 0;
};

// Reads the template once, as the copy will, through the job-step reader:
// empty when every job step can be read and a marker line is there for the
// atoms; otherwise why not, naming the template's line ("template.gjf:5:
// ..."), with what to change.
std::string read_template_plan(Field& line, TemplatePlan& plan);

// Thrown by write_job_file when the template no longer has the lines the
// plan found (it was changed while the jobs were being written).
struct TemplateChanged {};

// A "%chk=" line of Link 0, in any case, blanks before it allowed.
bool is_checkpoint_line(std::string_view text);
// A "%oldchk=" line of Link 0, matched as "%chk=" is.
bool is_old_checkpoint_line(std::string_view text);

// What one job file holds beyond the template.
struct JobContent {
  std::span<const int32_t> basis;  // the monomers whose atoms it holds, ascending
  uint8_t real = 0;                // bit i: basis[i] is real, else its atoms are ghosts
  std::string_view charge_line;    // "0 1"
  std::string_view checkpoint;     // "job_0001.chk"
};

// Writes the job file at path (a new file; the library's open and record
// writing, so every line ends in CR LF and a failure is a run error).
// scratch is a buffer the caller keeps from job to job.
void write_job_file(Field& line, const std::string& path, MbeInput& input, const TemplatePlan& plan,
                    const JobContent& job, std::string& scratch);

}  // namespace quindrelax
