// quindrelax-mbe write: the job files of an expansion and jobs.tsv, in a new
// folder. Everything is read and every job checked before the folder is
// made; a failure while writing, or a signal that ends the process, takes
// the folder away again.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/buffers.h"
#include "generate/template_copy.h"
#include "mbe/write/answers.h"
#include "mbe/write/answers_from_files.h"
#include "mbe/write/charges.h"
#include "tool/cli.h"
#include "mbe/commands.h"
#include "mbe/write/expansion.h"
#include "mbe/write/interruptions.h"
#include "mbe/write/job_files.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/route_energy.h"
#include "mbe/write/output_folder.h"
#include "tool/refusal.h"
#include "mbe/write/write_options.h"
#include "textio/errors.h"
#include "tool/text.h"
#include "textio/fields.h"
#include "textio/records.h"

namespace quindrelax {

namespace {

// The template is there: the jobs are copies of it.
Refused template_here(const std::string& name) {
  Field field = make_field(LINE_BUFFER_LENGTH);
  store_text(field, name);
  if (name.size() <= LINE_BUFFER_LENGTH && file_exists(field)) return std::nullopt;
  return Refusal{file_line(name), name == TEMPLATE_NAME ? "not found in this folder" : "not found",
                 "the jobs are copies of it, with \"" + std::string(GEOMETRY_MARKER) +
                     "\" where the atoms go"};
}

// Whether the route words ask Gaussian for counterpoise of its own.
bool asks_counterpoise(std::string_view route) {
  constexpr std::string_view KEY = "counterpoise";
  std::string lower(route);
  for (char& c : lower) c = ascii_lower(c);
  for (std::size_t at = lower.find(KEY); at != std::string::npos; at = lower.find(KEY, at + 1)) {
    const bool starts =
        at == 0 || std::string_view(" \t,#/(").find(lower[at - 1]) != std::string_view::npos;
    const std::size_t end = at + KEY.size();
    const bool ends = end == lower.size() ||
                      std::string_view(" \t=(,)").find(lower[end]) != std::string_view::npos;
    if (starts && ends) return true;
  }
  return false;
}

// The template held against the system and the options: the units of every
// step with atoms those of the whole-system file (the job files keep its
// numbers); no Counterpoise keyword with a counterpoise expansion (cp,
// vmfc), whose jobs carry their ghost atoms already.
Refused template_fits(const WriteOptions& o, const MbeInput& input, const TemplatePlan& plan) {
  const bool system_bohr = input.system.length_unit != 1.0;
  for (const StepUnits& u : plan.units) {
    if (u.bohr == system_bohr) continue;
    return Refusal{file_line(plan.name, u.route_line),
                   std::string("the route of this step reads the coordinates in ") +
                       (u.bohr ? "bohr" : "angstrom") + ", but " + c_name(input.system.name) +
                       " gives them in " + (system_bohr ? "bohr (Units=Bohr)" : "angstrom") +
                       ", and the jobs keep its numbers",
                   system_bohr ? "add Units=Bohr to the route of the template"
                               : "remove Units=Bohr from the route of the template"};
  }
  if (o.bsse != std::vector<Bsse>{Bsse::nocp}) {
    for (const auto& [line, route] : plan.routes) {
      if (!asks_counterpoise(route)) continue;
      return Refusal{file_line(plan.name, line),
                     "the route asks for Counterpoise, but --bsse " + bsse_list_word(o.bsse) +
                         " makes the counterpoise jobs itself (each with its ghost atoms), and "
                         "Gaussian would add its own to "
                         "each",
                     "remove Counterpoise from the route"};
    }
  }
  return std::nullopt;
}

// No step of a template moves the atoms: the jobs' energies (and forces)
// must all be at the system's geometry for the expansion to sum them.
Refused atoms_stay(const TemplatePlan& plan) {
  for (const auto& [line, joined] : plan.routes) {
    if (!route_moves_atoms(joined)) continue;
    return Refusal{file_line(plan.name, line),
                   "the route " + single_quoted(std::string(without_blanks(joined))) +
                       std::string(MOVES_ATOMS),
                   std::string(INSTEAD_OF_MOVING)};
  }
  return std::nullopt;
}

// A level's template must say which energy collect reads, as collect
// reads it for one template: each level's own route decides it, since no
// one --energy can say it for several methods.
Refused energy_decided(const TemplatePlan& plan) {
  if (plan.routes.empty()) return std::nullopt;  // read_template_plan has refused it
  const auto& [line, joined] = plan.routes.back();
  const std::string route(without_blanks(joined));
  const RouteEnergy e = route_energy(route);
  if (!e.kind.empty()) return std::nullopt;
  return Refusal{
      file_line(plan.name, line),
      "the route " + single_quoted(route) + " does not decide the energy to read: " + e.why,
      "give this level a route of one method (HF, a functional, MP2, CCSD(T), ...): "
      "collect reads each level's energy by its own route"};
}

// What is left of the folder once what this write made is taken away: when
// another process put a file of its own in it, the folder stays with that
// file, which is not this write's to remove.
std::string what_is_left(const std::string& output, bool gone) {
  if (gone) return "nothing is left of " + c_name(output);
  return "nothing this write made is left, but " + c_name(output) +
         " stays with the files another process put in it";
}

}  // namespace

int write_command(int argc, char** argv) {
  WriteOptions o;
  if (const int status = parse_write_options(argc, argv, o); status >= 0) return status;
  report_run_errors_as_values();

  // Everything is read and checked before the folder is made. The
  // templates: one, or each level's and the supersystem's in their order.
  std::vector<std::string> templates;
  for (const LevelTemplate& l : o.levels) templates.push_back(l.file);
  if (!o.supersystem.empty()) templates.push_back(o.supersystem);
  if (templates.empty()) templates.push_back(o.template_file);
  for (const std::string& t : templates)
    if (const Refused r = template_here(t)) return refuse(*r);
  if (name_taken(o.output)) return refuse(folder_taken(o.output));
  std::vector<ChargeRule> rules;
  if (!o.charges.empty()) {
    if (const Refused r = read_charges_file(o.charges, rules)) return refuse(*r);
  }
  MbeInput input;
  if (const Refused r = answers_from_files(o, input)) return refuse(*r);
  if (const Refused r = read_monomers(input)) return refuse(*r);
  Expansion e;
  if (const Refused r = plan_expansion(o, input, rules, e)) return refuse(*r);
  std::vector<TemplatePlan> plans(templates.size());
  for (std::size_t i = 0; i < templates.size(); ++i) {
    plans[i].name = templates[i];
    if (const Refused r = read_template_file(plans[i])) return refuse(*r);
    if (const Refused r = template_fits(o, input, plans[i])) return refuse(*r);
    if (const Refused r = atoms_stay(plans[i])) return refuse(*r);
    if (!o.levels.empty())
      if (const Refused r = energy_decided(plans[i])) return refuse(*r);
  }

  OutputFolder folder;
  if (const Refused r = make_output_folder(o.output, folder)) return refuse(*r);
  // From here a signal that would end the process is held until the folder
  // is taken away again.
  catch_interruptions();
  Refused written;
  try {
    written = write_jobs(o, input, e, plans, folder);
  } catch (...) {
    remove_output(folder);
    end_interruptions();
    throw;
  }
  // The summary is the last part of the write: a write that cannot say what
  // it made leaves nothing (a folder nobody was told of would block the
  // next write).
  if (!written && interruption() == 0) {
    // "3 monomers, 3 dimers and the whole system" with a supersystem.
    std::string sets = sets_text(e.kept);
    if (!o.supersystem.empty()) {
      if (const std::size_t last_and = sets.rfind(" and "); last_and != std::string::npos)
        sets.replace(last_and, 5, ", ");
      sets += " and the whole system";
    }
    write_out(stdout,
              file_place(o.output) + plural(static_cast<int64_t>(e.jobs.size()), "job", "jobs") +
                  " for " + sets + " (" + bsse_list_word(o.bsse) +
                  (o.levels.empty()
                       ? ""
                       : "; " + std::to_string(o.levels.size() + (o.supersystem.empty() ? 0 : 1)) +
                             " methods") +
                  "), listed in " + c_name(o.output + "/" + std::string(MANIFEST_NAME)) + "\n");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      written = Refusal{"", "write error on standard output", ""};
    }
  }
  if (const int signal = interruption(); signal != 0) {
    const bool gone = remove_output(folder);
    say_error("interrupted by " + interruption_name(signal) + ": " + what_is_left(o.output, gone));
    return end_interruptions();
  }
  end_interruptions();
  if (written) {
    const bool gone = remove_output(folder);
    written->what += "; " + what_is_left(o.output, gone);
    return refuse(*written);
  }
  return finish(0);
}

}  // namespace quindrelax
