// The job steps of a Gaussian input and the charge-and-multiplicity line of
// each, read as Gaussian reads them, one line at a time, so that a caller
// that copies a template line by line learns which line it is copying.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

// One charge and multiplicity. The first pair of a line is the whole
// input's; with Fragment= tags further pairs follow, one per fragment.
struct ChargePair {
  int32_t charge = 0;
  int32_t multiplicity = 1;
};

// A job step: the lines from the start of the input or from a "--Link1--"
// line to the next "--Link1--" line or the end.
struct JobStep {
  int64_t first_line = 0;         // lines numbered from 1
  int64_t route_line = 0;         // the first line of the route section; 0 none
  int64_t charge_line = 0;        // 0: none read (Geom=AllCheck, or unreadable)
  bool from_checkpoint = false;   // Geom=AllCheck: title and charge line come from the checkpoint
  std::vector<ChargePair> pairs;  // the pairs of the charge line, the whole input's first
};

// The sections a job step goes through (private to the reader).
enum class StepSection { link0, route, title_start, title, charge, rest, skip };

// The reading of a template's job steps. Start from a value-initialised
// JobSteps, hand every line to read_step_line in order (without its line
// end), then call end_job_steps once.
struct JobSteps {
  std::vector<JobStep> steps;
  // Some line begins with "#": the text is a Gaussian input with a route
  // section. A text without one is not a Gaussian input at all.
  bool has_route = false;
  // The first line that made a step unreadable (0: every step so far could
  // be read) and why, as one sentence without the file's name or the line
  // number, which the caller puts in front ("template.gjf:5: ...").
  int64_t unreadable_line = 0;
  std::string unreadable;

  // Where the reader stands.
  int64_t lines = 0;
  StepSection section = StepSection::link0;
  int64_t section_line = 0;      // the line on which the current section began
  int64_t step_start = 1;        // the first line of the current step
  int32_t step_number = 1;       // the current step, from 1
  bool step_has_text = false;    // a line of the current step is not blank
  bool route_all_check = false;  // the route of the current step holds Geom=AllCheck
};

// Takes the next line of the text. True when this line is the charge and
// multiplicity line of a job step (it was read into that step's pairs); a
// line that should have been one but cannot be read returns false and makes
// the step unreadable.
bool read_step_line(JobSteps& s, std::string_view line);

// Ends the reading after the last line: a step left before its charge line
// (a route section or a title that the end of the text cuts short, a
// "--Link1--" that no step follows) becomes unreadable.
void end_job_steps(JobSteps& s);

// Every step was read and there is at least one.
inline bool every_step_read(const JobSteps& s) {
  return s.unreadable_line == 0 && !s.steps.empty();
}

// The pairs of a charge-and-multiplicity line: integers separated by blanks,
// tabs or commas, up to a "!" that begins a comment; an even number of them,
// at least two, every multiplicity 1 or more. False, with `why` set to a
// clause that says what is wrong ("\"x\" is not an integer"), for a line
// that is not one.
bool read_charge_pairs(std::string_view line, std::vector<ChargePair>& pairs, std::string& why);

// The steps of a whole text; lines end at LF, a CR before it dropped.
JobSteps read_job_steps(std::string_view text);

}  // namespace quindrelax
