// One job file through the program's template copy.
#include "mbe/write/job_files.h"

#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "mbe/write/composition.h"
#include "chem/charge_line.h"
#include "chem/link0.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

// True when text, after its leading spaces, begins with key in any case.
bool begins_with_key(std::string_view text, std::string_view key) {
  const std::size_t first = text.find_first_not_of(' ');
  return first != std::string_view::npos && starts_with_key(text.substr(first), key);
}

// The file a "%chk=" or "%oldchk=" line names: the text after its "=",
// without the blanks before and after it, as Gaussian takes the name. Names
// are compared as these texts, byte for byte (file names are case-sensitive);
// nothing else (quotes, an extension Gaussian would add) is made of them.
std::string_view named_file(std::string_view text) {
  std::string_view name = text.substr(text.find('=') + 1);
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  name.remove_prefix(first);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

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
  // The files the "%chk=" lines met so far name, as the template spells them:
  // an "%oldchk=" line naming one of them reads what an earlier step of the
  // same job wrote, which is the job's own checkpoint in the copy.
  std::vector<std::string> checkpoints_named{};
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
      const std::string_view name = named_file(l.text);
      if (!name.empty()) checkpoints_named.emplace_back(name);
      write_own_checkpoint(l.text);
    } else if (is_old_checkpoint_line(l.text) && names_an_earlier_checkpoint(l.text)) {
      write_own_checkpoint(l.text);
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

  // The key as the template spells it, the job's own file after it.
  void write_own_checkpoint(std::string_view text) {
    const std::size_t key_end = text.find('=') + 1;
    checkpoint_line.assign(text.substr(0, key_end));
    checkpoint_line += job.checkpoint;
    write_record(out, checkpoint_line);
  }

  // An "%oldchk=" line that names no earlier "%chk=" file names one from
  // outside the jobs, given on purpose, and is copied as it is.
  bool names_an_earlier_checkpoint(std::string_view text) const {
    const std::string_view name = named_file(text);
    for (const std::string& c : checkpoints_named)
      if (c == name) return true;
    return false;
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
  return begins_with_key(text, CHECKPOINT_KEY);
}

bool is_old_checkpoint_line(std::string_view text) {
  return begins_with_key(text, OLD_CHECKPOINT_KEY);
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
           "with \"" +
           std::string(GEOMETRY_MARKER) + "\" where the atoms go.";
  }
  if (plan.charge_lines.empty()) {
    return std::string(TEMPLATE_NAME) +
           ": no job step has a charge and multiplicity line (every step takes its geometry "
           "from a checkpoint), so the jobs cannot get their own: write the first step with "
           "its charge line and \"" +
           std::string(GEOMETRY_MARKER) + "\".";
  }
  if (reading.first_marker == 0) {
    return std::string(TEMPLATE_NAME) + ": no line holds \"" + std::string(GEOMETRY_MARKER) +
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

}  // namespace quindrelax
