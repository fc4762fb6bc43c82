// The job files: the template, read once into memory, copied as the program
// copies it, with the job's atoms (real and ghost) in place of every
// "[GEOMETRY]" line, the job's charge and multiplicity in place of each job
// step's line, and the job's own file in every Link 0 line that names a
// file the job writes (and in an %OldChk line that names the file of an
// earlier %Chk line).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"
#include "generate/template_copy.h"
#include "mbe/write/answers.h"
#include "mbe/write/link0.h"
#include "textio/fields.h"
#include "tool/refusal.h"

namespace quindrelax {

// One line of the template as the copies use it.
struct PlannedLine {
  enum Kind { copied, marker, charge, own_file } kind = copied;
  std::string text;              // copied: as the line buffer holds it; own_file: the head
  std::vector<Link0Part> parts;  // own_file: the parts of its value
};

// The units of a job step that takes its geometry from the job (it has a
// charge line), for the check against the whole system's.
struct StepUnits {
  int64_t route_line = 0;
  bool bohr = false;
};

// The template as every job is made from it, read once before the first:
// its lines, the charge and multiplicity line of each job step (line
// numbers ascending), the units of each step with atoms, and the routes of
// all steps joined (for the Counterpoise keyword).
struct TemplatePlan {
  std::string name = TEMPLATE_NAME;  // the template's file (--template)
  std::vector<PlannedLine> lines;
  std::vector<int64_t> charge_lines;
  std::vector<StepUnits> units;
  std::vector<std::pair<int64_t, std::string>> routes;  // (first line, text) per step
};

// Reads the template once through the program's template copy and the
// job-step reader of src/chem/charge_line.h: empty when every job step can
// be read, a marker line is there for the atoms and no line is longer than
// the line buffer; otherwise why not, naming the template's line
// ("template.gjf:5: ..."), with what to change.
std::string read_template_plan(Field& line, TemplatePlan& plan);

// The plan of TEMPLATE_NAME as a step of write: read_template_plan in a
// line buffer of its own, a refusal for what it finds or for a template
// that cannot be read.
Refused read_template_file(TemplatePlan& plan);

// A "%chk=" line of Link 0, in any case, blanks before it and around "="
// allowed.
bool is_checkpoint_line(std::string_view text);
// A "%oldchk=" line of Link 0, matched as "%chk=" is.
bool is_old_checkpoint_line(std::string_view text);

// What one job file holds beyond the template.
struct JobContent {
  std::span<const int32_t> basis;  // the monomers whose atoms it holds, ascending
  uint16_t real = 0;               // bit i: basis[i] is real, else its atoms are ghosts
  std::string_view charge_line;    // "0 1"
  std::string_view stem;           // "job_0001": the job's own files are named so
  std::span<const std::array<double, 3>> caps{};  // hydrogens after the atoms, in the file's units
  // When not empty, the real monomers (ascending, within basis) in place of
  // the bits of real: a job in the basis of every monomer of a large system.
  std::span<const int32_t> real_monomers{};
};

// The line end of a job file: LF, or CR LF in the Windows build, as Gaussian
// on the platform reads its inputs.
#ifdef _WIN32
inline constexpr std::string_view JOB_LINE_END = "\r\n";
#else
inline constexpr std::string_view JOB_LINE_END = "\n";
#endif

// The atom lines of every monomer, each formatted once for all the jobs that
// hold it: its real lines and, when asked for, its ghost lines (labels as
// ghost_label gives them), as write_atom_line writes them. Monomer m's lines
// are real[real_end[m - 1], real_end[m]) (ghost and ghost_end alike; the
// first end is 0).
struct MonomerLines {
  std::string real;
  std::vector<std::size_t> real_end;
  std::string ghost;  // empty unless asked for
  std::vector<std::size_t> ghost_end;
};

MonomerLines format_monomer_lines(const MbeInput& input, bool ghosts);

// The bytes of one job file, into text (cleared first), from the template the
// job is made from; a job with ghost atoms needs the ghost lines.
void format_job_file(std::string& text, const MonomerLines& atoms, const TemplatePlan& plan,
                     const JobContent& job);

// Writes the job file at path, a new name in a folder this process made
// (one exclusive open, one write, one close): 0, or the errno of the
// failure (EEXIST: another process's file has the name, and nothing was
// written).
int write_job_file(const std::string& path, const MonomerLines& atoms, const TemplatePlan& plan,
                   const JobContent& job, std::string& scratch);

}  // namespace quindrelax
