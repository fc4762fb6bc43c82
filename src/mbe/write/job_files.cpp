// The job files, each made from the one reading of the template.
#include "mbe/write/job_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chem/charge_line.h"
#include "chem/link0.h"
#include "chem/route_units.h"
#include "dialogue/buffers.h"
#include "generate/atom_line.h"
#include "generate/template_copy.h"
#include "mbe/write/composition.h"
#include "textio/editing.h"
#include "textio/errors.h"
#include "tool/file_out.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

std::string at_template_line(const TemplatePlan& plan, int64_t n) {
  return file_place(plan.name, n);
}

// The template as the copy meets it, nothing written: every line kept as
// the copies will use it, its job steps, where the markers are, the first
// line the line buffer cuts.
struct TemplateReading {
  TemplatePlan& plan;
  JobSteps steps{};
  int64_t first_marker = 0;
  int64_t long_line = 0;
  std::size_t long_length = 0;
  // The files the %Chk lines met so far name, as the template spells them,
  // and the extension each was given: an %OldChk line naming one of them
  // reads what an earlier step of the same job wrote, which is the job's own
  // checkpoint in the copy.
  std::vector<std::pair<std::string, std::string>> checkpoints_named{};

  void open() {}
  void line(const TemplateLine& l) {
    if (l.length > LINE_BUFFER_LENGTH && long_line == 0) {
      long_line = l.number;
      long_length = l.length;
    }
    PlannedLine p;
    if (read_step_line(steps, l.text)) {
      plan.charge_lines.push_back(l.number);
      p.kind = PlannedLine::charge;
    } else if (l.marker) {
      p.kind = PlannedLine::marker;
      if (first_marker == 0) first_marker = l.number;
    } else {
      own_files(l.text, p);
    }
    if (steps.section == StepSection::route && !steps.steps.empty()) {
      if (plan.routes.size() < steps.steps.size()) {
        plan.routes.emplace_back(steps.steps.back().route_line, std::string());
      }
      plan.routes.back().second += ' ';
      plan.routes.back().second += l.text;
    }
    plan.lines.push_back(std::move(p));
  }
  void close() {
    end_job_steps(steps);
    qualify_own_files();
  }

  // Files of two keys that would get one name: each key's but %Chk's gets
  // its key between stem and extension.
  void qualify_own_files() {
    std::vector<std::pair<std::string, std::string>> taken;  // (key, extension)
    for (const PlannedLine& p : plan.lines) {
      if (p.kind != PlannedLine::own_file) continue;
      const std::string key = link0_key(p.text);
      for (const Link0Part& part : p.parts) {
        if (part.file) {
          taken.emplace_back(key == key_word(OLD_CHECKPOINT_KEY) ? key_word(CHECKPOINT_KEY) : key,
                             part.text);
        }
      }
    }
    for (PlannedLine& p : plan.lines) {
      if (p.kind != PlannedLine::own_file) continue;
      const std::string key = link0_key(p.text);
      if (key == key_word(CHECKPOINT_KEY) || key == key_word(OLD_CHECKPOINT_KEY)) continue;
      for (Link0Part& part : p.parts) {
        if (!part.file) continue;
        for (const auto& [other, extension] : taken) {
          if (other != key && extension == part.text) part.qualifier = "_" + key;
        }
      }
    }
  }

  // A Link 0 line naming a file the job writes, or an %OldChk line naming an
  // earlier checkpoint, becomes one of the job's own files; any other line
  // is copied.
  void own_files(std::string_view text, PlannedLine& p) {
    p.text = std::string(text);
    const Link0Line l = read_link0_line(text);
    if (l.kind == Link0Line::written) {
      p.kind = PlannedLine::own_file;
      p.text = l.head;
      p.parts = link0_parts(l);
      if (l.checkpoint) checkpoints_named.emplace_back(l.value, p.parts.front().text);
      return;
    }
    if (l.kind != Link0Line::old_checkpoint) return;
    for (const auto& [name, extension] : checkpoints_named) {
      if (name != l.value) continue;
      p.kind = PlannedLine::own_file;
      p.text = l.head;
      p.parts = {Link0Part{extension, true}};
    }
  }
};

// A cap is a hydrogen of the job.
constexpr std::string_view CAP_LABEL = "H";

void append_atom_line(std::string& out, std::string_view label, const double* xyz) {
  const std::size_t start = out.size();
  out += label.substr(0, ATMNAME_LENGTH);
  out.resize(start + ATMNAME_LENGTH, ' ');
  for (int d = 0; d < 3; ++d) append_fixed(out, xyz[d], COORDINATE_WIDTH, COORDINATE_DECIMALS);
  out += JOB_LINE_END;
}

// The lines of monomer m (from 1) of one kind.
std::string_view lines_of(const std::string& text, const std::vector<std::size_t>& end, int32_t m) {
  const auto i = static_cast<std::size_t>(m);
  return std::string_view(text).substr(end[i - 1], end[i] - end[i - 1]);
}

void append_atoms(std::string& out, const MonomerLines& atoms, const JobContent& job) {
  std::size_t next_real = 0;
  for (std::size_t i = 0; i < job.basis.size(); ++i) {
    bool real = (job.real >> i) & 1U;
    if (!job.real_monomers.empty()) {
      real = next_real < job.real_monomers.size() && job.real_monomers[next_real] == job.basis[i];
      if (real) ++next_real;
    }
    out += real ? lines_of(atoms.real, atoms.real_end, job.basis[i])
                : lines_of(atoms.ghost, atoms.ghost_end, job.basis[i]);
  }
  for (const std::array<double, 3>& cap : job.caps) append_atom_line(out, CAP_LABEL, cap.data());
}

}  // namespace

bool is_checkpoint_line(std::string_view text) {
  const Link0Line l = read_link0_line(text);
  return l.kind == Link0Line::written && l.checkpoint;
}

bool is_old_checkpoint_line(std::string_view text) {
  return read_link0_line(text).kind == Link0Line::old_checkpoint;
}

std::string read_template_plan(Field& line, TemplatePlan& plan) {
  const std::string name = plan.name;
  plan = TemplatePlan{};
  plan.name = name;
  TemplateReading reading{plan};
  copy_template(line, reading, plan.name);
  const JobSteps& s = reading.steps;
  if (reading.long_line > 0) {
    return at_template_line(plan, reading.long_line) + "the line has " +
           std::to_string(reading.long_length) + " characters, more than the " +
           std::to_string(LINE_BUFFER_LENGTH) +
           " of a line that are read: every job would get only its first " +
           std::to_string(LINE_BUFFER_LENGTH) +
           " (a route cut there may be another method). Break it into lines of at most " +
           std::to_string(LINE_BUFFER_LENGTH) +
           " characters (a route section may go on over several lines).";
  }
  if (s.unreadable_line > 0) {
    return at_template_line(plan, s.unreadable_line) + s.unreadable +
           " Each job step needs its route section (from a line that begins with #), a blank "
           "line, a title, a blank line and the charge and multiplicity line, which each job "
           "gets its own.";
  }
  if (!s.has_route || s.steps.empty()) {
    return file_place(plan.name) +
           "the template has no route section (a line that begins with #), so it has no "
           "charge and multiplicity line to give each job its own: make it a Gaussian input "
           "with \"" +
           std::string(GEOMETRY_MARKER) + "\" where the atoms go.";
  }
  if (plan.charge_lines.empty()) {
    return file_place(plan.name) +
           "no job step has a charge and multiplicity line (every step takes its geometry "
           "from a checkpoint), so the jobs cannot get their own: write the first step with "
           "its charge line and \"" +
           std::string(GEOMETRY_MARKER) + "\".";
  }
  if (reading.first_marker == 0) {
    return file_place(plan.name) + "no line holds \"" + std::string(GEOMETRY_MARKER) +
           "\", so the jobs would have no atoms: put it on the line after the charge and "
           "multiplicity line.";
  }
  for (const JobStep& step : s.steps) {
    if (step.charge_line == 0) continue;
    bool bohr = false;
    for (const auto& [first, route] : plan.routes) {
      if (first == step.route_line) bohr = route_in_bohr(route);
    }
    plan.units.push_back({step.route_line, bohr});
  }
  return {};
}

Refused read_template_file(TemplatePlan& plan) {
  try {
    Field line = make_field(LINE_BUFFER_LENGTH);
    if (std::string problem = read_template_plan(line, plan); !problem.empty()) {
      return Refusal{"", std::move(problem), ""};
    }
  } catch (const RunStop& stop) {
    return Refusal{file_line(plan.name), "cannot be read: " + report_line(stop), ""};
  }
  return std::nullopt;
}

MonomerLines format_monomer_lines(const MbeInput& input, bool ghosts) {
  AtomTable& atoms = const_cast<AtomTable&>(input.system.atoms);
  MonomerLines lines;
  const int32_t monomers = monomer_count(input.monomers);
  lines.real_end.assign(1, 0);
  if (ghosts) lines.ghost_end.assign(1, 0);
  for (int32_t m = 1; m <= monomers; ++m) {
    for (int32_t n : monomer_atoms(input.monomers, m)) {
      const std::string_view label(text_at(atoms.ATMNAME, n), ATMNAME_LENGTH);
      const double* xyz = atom_coordinates(atoms, n);
      append_atom_line(lines.real, label, xyz);
      if (ghosts) {
        append_atom_line(lines.ghost,
                         ghost_label(trimmed(label), input.labels[static_cast<std::size_t>(n - 1)]),
                         xyz);
      }
    }
    lines.real_end.push_back(lines.real.size());
    if (ghosts) lines.ghost_end.push_back(lines.ghost.size());
  }
  return lines;
}

void format_job_file(std::string& out, const MonomerLines& atoms, const TemplatePlan& plan,
                     const JobContent& job) {
  out.clear();
  for (const PlannedLine& l : plan.lines) {
    switch (l.kind) {
      case PlannedLine::copied:
        out += l.text;
        break;
      case PlannedLine::marker:
        append_atoms(out, atoms, job);
        continue;
      case PlannedLine::charge:
        out += job.charge_line;
        break;
      case PlannedLine::own_file:
        out += l.text;
        out += own_link0_value(l.parts, job.stem);
        break;
    }
    out += JOB_LINE_END;
  }
}

int write_job_file(const std::string& path, const MonomerLines& atoms, const TemplatePlan& plan,
                   const JobContent& job, std::string& scratch) {
  format_job_file(scratch, atoms, plan, job);
  // A new name: the folder is new, made by this process.
  return write_fresh_file(path, scratch);
}

}  // namespace quindrelax
