// The template held against the fragments: every fragment file is a copy of
// it, so its charge lines, its marker lines and its checkpoint are every
// fragment's.
#include "plan/check_template.h"

#include "generate/template_copy.h"
#include "chem/elements.h"
#include "chem/link0.h"
#include "chem/spin.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// The text of a marker line besides its markers.
std::string besides_marker(std::string_view text) {
  std::string rest;
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = text.find(GEOMETRY_MARKER, at);
    rest += text.substr(at, found - at);
    if (found == std::string_view::npos) break;
    rest += ' ';
    at = found + GEOMETRY_MARKER.size();
  }
  return std::string(without_blanks(rest));
}

// Electrons of a fragment before its charge: the atomic numbers of its
// atoms, ghosts and dummies 0. False when an atom names no element or lies
// outside the system, so that the count is not known.
bool nuclear_charge(const CheckedFragment& f, const WholeSystem& system, int64_t& sum) {
  sum = 0;
  bool real = false;
  for (int32_t a : f.atoms) {
    if (a < 1 || a > system.atoms.atom_count) return false;
    const LabelReading& e = system.elements[static_cast<std::size_t>(a - 1)];
    if (e.kind == LabelReading::unknown) return false;
    if (e.kind == LabelReading::element) {
      sum += e.Z;
      real = true;
    }
  }
  // A fragment of Tv lines, ghosts or dummies alone (no_real_atom) has no
  // electrons to hold against a charge line; an empty one is told as such.
  return real || f.atoms.empty();
}

void impossible_multiplicities(CheckResult& r, const TemplateFindings& t,
                               const WholeSystem& system) {
  for (const CheckedFragment& f : r.fragments) {
    int64_t nuclear = 0;
    if (!nuclear_charge(f, system, nuclear)) continue;
    for (const JobStep& step : t.steps.steps) {
      if (step.charge_line == 0 || step.pairs.empty()) continue;
      const ChargePair& whole = step.pairs.front();
      const int64_t electrons = nuclear - whole.charge;
      if (spin_possible(electrons, whole.multiplicity)) continue;
      const std::string e = std::to_string(electrons);
      const std::string m = std::to_string(whole.multiplicity);
      Problem p = make_problem(
          ProblemKind::impossible_multiplicity, TEMPLATE_NAME, step.charge_line,
          (f.formula.empty() ? std::string("no atoms") : f.formula) + ", " + e +
              " electrons with the charge " + std::to_string(whole.charge) +
              " of this line: the multiplicity " + m +
              " is impossible, and Gaussian stops at once (\"The combination of multiplicity " + m +
              " and " + e + " electrons is impossible\").");
      p.fragment = f.number;
      r.problems.push_back(std::move(p));
      break;  // one step told per fragment
    }
  }
}

// A line of the atoms of a job step: a label that names an element, a
// ghost, a dummy or a translation vector (not by its first letter alone),
// and not a line of integers that reads as a charge and multiplicity.
bool atom_line_text(std::string_view text) {
  const std::string_view label = first_word(without_blanks(text, LINE_BLANKS), " \t\r,");
  if (label.empty()) return false;
  const LabelReading r = read_label(label);
  if (r.kind == LabelReading::unknown || r.guessed) return false;
  std::vector<ChargePair> pairs;
  std::string why;
  return !read_charge_pairs(text, pairs, why);
}

void look_at_molecule_line(TemplateFindings& t, int64_t number, std::string_view text, bool marker,
                           bool charge) {
  if (t.steps.step_number != t.step) {  // a new job step
    t.step = t.steps.step_number;
    t.after_charge = false;
    t.stray_line = 0;
    t.step_marker_line = 0;
  }
  if (charge) {
    t.after_charge = true;
    t.charge_line = number;
    t.stray_line = 0;
    return;
  }
  if (marker) {
    if (t.step_marker_line > 0 && t.second_marker_line == 0) {
      t.second_marker_line = number;
      t.first_marker_line = t.step_marker_line;
    }
    if (t.step_marker_line == 0) t.step_marker_line = number;
    if (t.after_charge && t.stray_line > 0 && t.before_marker_line == 0) {
      t.before_marker_line = t.stray_line;
      t.before_marker_text = t.stray_text;
      t.before_marker_charge_line = t.charge_line;
    }
    t.after_charge = false;
    return;
  }
  if (!t.after_charge) return;
  if (only_blanks(text, LINE_BLANKS)) {
    t.after_charge = false;  // the blank line ends the molecule
  } else if (t.stray_line == 0 && !atom_line_text(text)) {
    t.stray_line = number;
    t.stray_text = std::string(without_blanks(text, LINE_BLANKS));
  }
}

}  // namespace

void look_at_template_line(TemplateFindings& t, int64_t number, std::string_view text,
                           bool marker) {
  t.looked = true;
  // A byte-order mark is a problem of its own (template_bom); the steps are
  // read after it.
  if (number == 1 && text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  const bool had_fault = t.steps.unreadable_line != 0;
  const bool charge = read_step_line(t.steps, text);
  look_at_molecule_line(t, number, text, marker, charge);
  if (!had_fault && t.steps.unreadable_line == number && marker) t.unreadable_at_marker = true;
  if (marker && t.marker_text_line == 0) {
    std::string rest = besides_marker(text);
    if (!rest.empty()) {
      t.marker_text_line = number;
      t.marker_text = std::move(rest);
    }
  }
  if (t.checkpoint_line == 0) {
    Link0Line l = read_link0_line(text);
    if (l.kind == Link0Line::written && l.checkpoint) {
      t.checkpoint_line = number;
      t.checkpoint = std::move(l.value);
    }
  }
}

void end_template_look(TemplateFindings& t) {
  end_job_steps(t.steps);
}

void template_problems(CheckResult& r, const TemplateFindings& t, const WholeSystem& system) {
  if (!t.looked) return;
  if (t.marker_text_line > 0) {
    const bool one_line = t.marker_text.find('\r') != std::string::npos;
    std::string message =
        one_line ? "the template's lines end in CR alone, so the run reads them as one line; it "
                   "holds the marker, and every fragment file gets the atom lines only."
                 : "the marker line also holds " + c_quoted(t.marker_text) +
                       ", which is lost: the whole line is replaced by the atom lines.";
    r.problems.push_back(
        make_problem(ProblemKind::marker_with_text, TEMPLATE_NAME, t.marker_text_line, message));
  }
  // A text that is no Gaussian input at all has no charge line to miss.
  if (t.steps.has_route && !every_step_read(t.steps)) {
    std::string message =
        t.unreadable_at_marker
            ? "the marker line stands where a charge and multiplicity line belongs, so in every "
              "fragment file Gaussian reads the first atom line as the charge and multiplicity "
              "and stops; put the line (for example \"0 1\") before the marker."
            : t.steps.unreadable + " Gaussian cannot read the fragment files.";
    r.problems.push_back(make_problem(ProblemKind::no_charge_line, TEMPLATE_NAME,
                                      t.steps.unreadable_line, std::move(message)));
  }
  if (t.before_marker_line > 0) {
    r.problems.push_back(make_problem(
        ProblemKind::line_before_marker, TEMPLATE_NAME, t.before_marker_line,
        "the line " + c_quoted(t.before_marker_text) + " stands between the charge line (line " +
            std::to_string(t.before_marker_charge_line) +
            ") and the marker, so Gaussian reads it as the first atom of every fragment file; "
            "remove it."));
  }
  if (t.second_marker_line > 0) {
    r.problems.push_back(make_problem(
        ProblemKind::marker_twice, TEMPLATE_NAME, t.second_marker_line,
        "a second marker line in the job step of the marker at line " +
            std::to_string(t.first_marker_line) +
            ": every fragment file holds each atom twice there, on top of each other; keep one "
            "marker a job step."));
  }
  impossible_multiplicities(r, t, system);
  if (t.checkpoint_line > 0 && r.fragments.size() > 1) {
    r.problems.push_back(make_problem(
        ProblemKind::shared_checkpoint, TEMPLATE_NAME, t.checkpoint_line,
        "every fragment file names the checkpoint " + c_quoted(t.checkpoint) +
            ", so jobs that run at the same time overwrite each other's; run one after another "
            "they are not harmed, but only the last job's checkpoint is kept."));
  }
}

}  // namespace quindrelax
