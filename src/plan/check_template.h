// What check learns from the template's lines as the run copies them, and
// the problems that follow once the fragments are known: the charge and
// multiplicity of each job step against every fragment's electrons, a marker
// line that holds other text, one checkpoint named by every fragment file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chem/charge_line.h"
#include "plan/check_result.h"
#include "chem/system.h"

namespace quindrelax {

// The UTF-8 byte-order mark: the run takes it as part of the first line of
// the template or of the answers, where check tells it.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

struct TemplateFindings {
  bool looked = false;                // the template was read
  JobSteps steps;                     // its job steps and their charge lines
  bool unreadable_at_marker = false;  // the step's charge line is a marker line
  int64_t marker_text_line = 0;       // the first marker line that holds other text
  std::string marker_text;            // that text, the marker and blanks taken out
  int64_t checkpoint_line = 0;        // the first %chk= line
  std::string checkpoint;             // the file it names

  // Where the look stands in the current job step: after its charge line
  // and before the blank line that ends the molecule or a marker line, the
  // first line there that is no atom line; whether a marker was met.
  int32_t step = 0;
  bool after_charge = false;
  int64_t charge_line = 0;
  int64_t stray_line = 0;
  std::string stray_text;
  int64_t step_marker_line = 0;
  // The first line that is no atom line between a charge line and a
  // marker line: Gaussian reads it as the first atom of every fragment.
  int64_t before_marker_line = 0;
  std::string before_marker_text;
  int64_t before_marker_charge_line = 0;
  // The first marker line after another in the same job step: every atom
  // is written twice into that step.
  int64_t second_marker_line = 0;
  int64_t first_marker_line = 0;
};

// Takes template line `number` (from 1) as the copy meets it: its text
// without trailing blanks, and whether it holds the marker.
void look_at_template_line(TemplateFindings& t, int64_t number, std::string_view text, bool marker);

// After the template's last line.
void end_template_look(TemplateFindings& t);

// no_charge_line, impossible_multiplicity, marker_with_text and
// shared_checkpoint for the fragments of r.
void template_problems(CheckResult& r, const TemplateFindings& t, const WholeSystem& system);

}  // namespace quindrelax
