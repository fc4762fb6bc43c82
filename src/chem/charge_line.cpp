// Job steps and their charge-and-multiplicity lines. In each step, after its
// Link 0 lines (%), the route section begins at the first line that begins
// with "#" and ends at the first blank line; the title section ends at the
// next blank line, and the line after it holds the charge and multiplicity.
// Steps are separated by "--Link1--" lines. Geom=AllCheck takes the title
// and the charge line from the checkpoint, so such a step has neither.
#include "chem/charge_line.h"

#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view LINK1 = "--link1--";
constexpr std::string_view ALL_CHECK[] = {"allcheck", "allchk"};

bool separator(char c) {
  return LINE_BLANKS.find(c) != std::string_view::npos;
}

std::string step_name(const JobSteps& s) {
  return "job step " + std::to_string(s.step_number);
}

// The first fault of the text is the one reported; the rest of the step
// is passed over up to the next "--Link1--".
void unreadable(JobSteps& s, int64_t line, std::string why) {
  if (s.unreadable_line == 0) {
    s.unreadable_line = line;
    s.unreadable = std::move(why);
  }
  s.section = StepSection::skip;
}

// A step ends at a "--Link1--" line or at the end of the text: what it
// still lacks makes it unreadable, naming `line`.
void close_step(JobSteps& s, int64_t line, bool at_end) {
  const std::string ends =
      at_end ? "the text ends" : "the step ends at the --Link1-- of line " + std::to_string(line);
  const std::string step = step_name(s);
  switch (s.section) {
    case StepSection::link0:
      if (s.step_has_text || s.step_start > 1) {
        unreadable(
            s, at_end ? s.step_start : line,
            step + " has no route section (a line that begins with #): " + ends + " before one.");
      }
      break;
    case StepSection::route:
      // Geom=AllCheck needs nothing after its route; Gaussian reads a
      // route that the text ends as ended.
      if (s.route_all_check) {
        s.steps.back().from_checkpoint = true;
        break;
      }
      unreadable(s, s.section_line,
                 "the route section of " + step +
                     " begins here and has no blank line after it: " + ends + " first.");
      break;
    case StepSection::title_start:
      unreadable(s, s.section_line,
                 step + " has no title section and no charge and multiplicity line: " + ends +
                     " after its route section, which begins here.");
      break;
    case StepSection::title:
      unreadable(s, s.section_line,
                 step + " has no charge and multiplicity line: " + ends +
                     " within its title section, which begins here and must end with a blank "
                     "line.");
      break;
    case StepSection::charge:
      unreadable(s, s.section_line,
                 step + " has no charge and multiplicity line: " + ends +
                     " after its title section, which begins here.");
      break;
    case StepSection::rest:
    case StepSection::skip:
      break;
  }
}

}  // namespace

bool read_charge_pairs(std::string_view line, std::vector<ChargePair>& pairs, std::string& why) {
  pairs.clear();
  line = line.substr(0, line.find('!'));
  std::vector<int32_t> numbers;
  std::size_t i = 0;
  while (i < line.size()) {
    if (separator(line[i]) || line[i] == ',') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !separator(line[end]) && line[end] != ',') ++end;
    const std::string_view token = line.substr(i, end - i);
    const std::optional<int32_t> value = whole_integer<int32_t>(token, Plus::taken);
    if (!value) {
      // Digits alone, with one sign, are an integer too large for Gaussian.
      const std::string_view digits =
          token.starts_with('-') || token.starts_with('+') ? token.substr(1) : token;
      const bool integer =
          !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
      why = c_quoted(token, 30) +
            (integer ? " is out of range (beyond a 32-bit integer)" : " is not an integer");
      return false;
    }
    numbers.push_back(*value);
    i = end;
  }
  if (numbers.empty()) {
    why = "the line is blank";
    return false;
  }
  if (numbers.size() % 2 != 0) {
    why = "it holds " + std::to_string(numbers.size()) +
          " numbers, where charges and multiplicities come in pairs";
    return false;
  }
  for (std::size_t k = 0; k < numbers.size(); k += 2) {
    if (numbers[k + 1] < 1) {
      why = "the multiplicity " + std::to_string(numbers[k + 1]) + " is less than 1";
      return false;
    }
    pairs.push_back({numbers[k], numbers[k + 1]});
  }
  return true;
}

bool read_step_line(JobSteps& s, std::string_view line) {
  const int64_t n = ++s.lines;
  const std::string_view text = without_blanks(line, LINE_BLANKS);
  const bool blank = text.empty();
  if (!blank && text[0] == '#') s.has_route = true;
  if (equal_ignoring_case(text, LINK1)) {
    close_step(s, n, false);
    s.section = StepSection::link0;
    s.step_start = n + 1;
    ++s.step_number;
    s.step_has_text = false;
    return false;
  }
  if (!blank) s.step_has_text = true;
  switch (s.section) {
    case StepSection::link0:
      if (blank || text[0] == '%') return false;
      if (text[0] != '#') {
        unreadable(s, n,
                   "the line comes before the route section of " + step_name(s) +
                       " but is not a Link 0 command: it should begin with % or, to begin "
                       "the route, with #.");
        return false;
      }
      {
        JobStep step;
        step.first_line = s.step_start;
        step.route_line = n;
        s.steps.push_back(std::move(step));
      }
      s.section = StepSection::route;
      s.section_line = n;
      s.route_all_check = false;
      [[fallthrough]];
    case StepSection::route:
      if (blank) {
        if (s.route_all_check) {
          s.steps.back().from_checkpoint = true;
          s.section = StepSection::rest;
        } else {
          s.section = StepSection::title_start;
        }
        return false;
      }
      for (std::string_view word : ALL_CHECK) {
        if (contains_ignoring_case(text, word)) s.route_all_check = true;
      }
      return false;
    case StepSection::title_start:
      // An empty title: the blank line that ends it is the first after the
      // route's.
      s.section = blank ? StepSection::charge : StepSection::title;
      s.section_line = n;
      return false;
    case StepSection::title:
      if (blank) s.section = StepSection::charge;
      return false;
    case StepSection::charge: {
      std::string why;
      JobStep& step = s.steps.back();
      if (!read_charge_pairs(line, step.pairs, why)) {
        unreadable(s, n,
                   "this line of " + step_name(s) +
                       " should hold its charge and multiplicity, but " + why + ".");
        return false;
      }
      step.charge_line = n;
      s.section = StepSection::rest;
      return true;
    }
    case StepSection::rest:
    case StepSection::skip:
      return false;
  }
  return false;
}

void end_job_steps(JobSteps& s) {
  close_step(s, s.lines + 1, true);
  if (!s.has_route && s.unreadable_line == 0) {
    s.unreadable_line = 1;
    s.unreadable =
        "the text has no route section (no line begins with #): it is not a Gaussian "
        "input.";
  }
}

JobSteps read_job_steps(std::string_view text) {
  JobSteps s;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    read_step_line(s, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  end_job_steps(s);
  return s;
}

}  // namespace quindrelax
