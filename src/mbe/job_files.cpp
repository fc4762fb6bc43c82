// One job file through the program's template copy.
#include "mbe/job_files.h"

#include <cctype>

#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "mbe/composition.h"
#include "plan/charge_line.h"
#include "textio/records.h"
#include "textio/units.h"

namespace {

constexpr std::string_view CHECKPOINT_KEY = "%chk=";

std::string at_template_line(int64_t n) {
  return std::string(TEMPLATE_NAME) + ":" + std::to_string(n) + ": ";
}

// The template as the copy meets it, nothing written: its job steps and
// where the markers are.
struct TemplateReading {
  TemplatePlan& plan;
  JobSteps steps{};
  int64_t first_marker = 0;

  void open() {}
  void line(const TemplateLine& l) {
    if (read_step_line(steps, l.text)) {
      plan.charge_lines.push_back(l.number);
      plan.charge_texts.emplace_back(l.text);
    }
    if (l.marker && first_marker == 0) first_marker = l.number;
    plan.lines = l.number;
  }
  void close() { end_job_steps(steps); }
};

// The copy of one job: the charge lines are the plan's, found by the job-step
// reader once for all jobs, each held against the line the copy meets.
struct JobCopy {
  const std::string& path;
  MbeInput& input;
  const TemplatePlan& plan;
  const JobContent& job;
  std::string& checkpoint_line;
  Channel& out = file_unit(UNIT_FRAGMENT_FILE);
  std::size_t next_charge = 0;
  int64_t lines = 0;
  bool changed = false;

  void open() { open_replace(UNIT_FRAGMENT_FILE, path); }
  void line(const TemplateLine& l) {
    lines = l.number;
    const bool charge_line =
        next_charge < plan.charge_lines.size() && l.number == plan.charge_lines[next_charge];
    if (charge_line && l.text != plan.charge_texts[next_charge++]) changed = true;
    if (l.marker) {
      write_atoms();
    } else if (charge_line) {
      write_record(out, job.charge_line);
    } else if (is_checkpoint_line(l.text)) {
      // The key as the template spells it, the job's own file after it.
      const std::size_t key_end = l.text.find('=') + 1;
      checkpoint_line.assign(l.text.substr(0, key_end));
      checkpoint_line += job.checkpoint;
      write_record(out, checkpoint_line);
    } else {
      write_record(out, l.text);
    }
  }
  void close() {
    close_file(out);
    if (changed || lines != plan.lines || next_charge != plan.charge_lines.size()) {
      throw TemplateChanged{};
    }
  }

  void write_atoms() {
    AtomTable& atoms = input.system.atoms;
    for (std::size_t i = 0; i < job.basis.size(); ++i) {
      const bool real = (job.real >> i) & 1U;
      for (int32_t n : monomer_atoms(input.monomers, job.basis[i])) {
        if (real) {
          write_atom_line(out, atoms, n);
          continue;
        }
        check_atom_number(atoms, n);
        const std::string_view label =
            trimmed(std::string_view(text_at(atoms.ATMNAME, n), ATMNAME_LENGTH));
        const double* xyz = atom_coordinates(atoms, n);
        write_atom_line(out, ghost_label(label, input.labels[static_cast<std::size_t>(n - 1)]),
                        xyz[0], xyz[1], xyz[2]);
      }
    }
  }
};

}  // namespace

bool is_checkpoint_line(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos || text.size() - first < CHECKPOINT_KEY.size()) return false;
  for (std::size_t i = 0; i < CHECKPOINT_KEY.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[first + i])));
    if (c != CHECKPOINT_KEY[i]) return false;
  }
  return true;
}

std::string read_template_plan(Field& line, TemplatePlan& plan) {
  plan = TemplatePlan{};
  TemplateReading reading{plan};
  copy_template(line, reading);
  const JobSteps& s = reading.steps;
  if (s.unreadable_line > 0) {
    return at_template_line(s.unreadable_line) + s.unreadable +
           " Each job step needs its route section (from a line that begins with #), a blank "
           "line, a title, a blank line and the charge and multiplicity line, which each job "
           "gets its own.";
  }
  if (!s.has_route || s.steps.empty()) {
    return std::string(TEMPLATE_NAME) +
           ": the template has no route section (a line that begins with #), so it has no "
           "charge and multiplicity line to give each job its own: make it a Gaussian input "
           "with \"" + std::string(GEOMETRY_MARKER) + "\" where the atoms go.";
  }
  if (plan.charge_lines.empty()) {
    return std::string(TEMPLATE_NAME) +
           ": no job step has a charge and multiplicity line (every step takes its geometry "
           "from a checkpoint), so the jobs cannot get their own: write the first step with "
           "its charge line and \"" + std::string(GEOMETRY_MARKER) + "\".";
  }
  if (reading.first_marker == 0) {
    return std::string(TEMPLATE_NAME) +
           ": no line holds \"" + std::string(GEOMETRY_MARKER) +
           "\", so the jobs would have no atoms: put it on the line after the charge and "
           "multiplicity line.";
  }
  return {};
}

void write_job_file(Field& line, const std::string& path, MbeInput& input, const TemplatePlan& plan,
                    const JobContent& job, std::string& scratch) {
  JobCopy copy{path, input, plan, job, scratch};
  copy_template(line, copy);
}
