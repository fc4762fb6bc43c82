// quindrelax-mbe write: the job files of an expansion and jobs.tsv, in a new
// folder. Everything is read and every job checked before the folder is
// made; a failure while writing, or a signal that ends the process, takes
// the folder away again.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/buffers.h"
#include "generate/template_copy.h"
#include "mbe/write/answers.h"
#include "mbe/write/charges.h"
#include "tool/cli.h"
#include "mbe/commands.h"
#include "mbe/write/expansion.h"
#include "mbe/write/interruptions.h"
#include "mbe/write/job_files.h"
#include "mbe/folder/manifest.h"
#include "mbe/write/output_folder.h"
#include "tool/whole_file.h"
#include "mbe/write/write_options.h"
#include "tool/run_stop.h"
#include "textio/records.h"

namespace quindrelax {

namespace {

// Fails: the reason on standard error, status 2.
int refuse(const std::string& message) {
  say_error(message);
  return 2;
}

// Whether the route words ask Gaussian for counterpoise of its own.
bool asks_counterpoise(std::string_view route) {
  constexpr std::string_view KEY = "counterpoise";
  std::string lower(route);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
// numbers); no Counterpoise keyword with --bsse vmfc, whose jobs carry their
// ghost atoms already.
std::string template_fits(const WriteOptions& o, const MbeInput& input, const TemplatePlan& plan) {
  const bool system_bohr = input.system.length_unit != 1.0;
  for (const StepUnits& u : plan.units) {
    if (u.bohr == system_bohr) continue;
    return std::string(TEMPLATE_NAME) + ":" + std::to_string(u.route_line) +
           ": the route of this step reads the coordinates in " + (u.bohr ? "bohr" : "angstrom") +
           ", but " + input.system.name + " gives them in " +
           (system_bohr ? "bohr (Units=Bohr)" : "angstrom") + ", and the jobs keep its numbers: " +
           (system_bohr ? "add Units=Bohr to the route of the template"
                        : "remove Units=Bohr from the route of the template");
  }
  if (o.bsse == Bsse::vmfc) {
    for (const auto& [line, route] : plan.routes) {
      if (!asks_counterpoise(route)) continue;
      return std::string(TEMPLATE_NAME) + ":" + std::to_string(line) +
             ": the route asks for Counterpoise, but --bsse vmfc makes the counterpoise jobs "
             "itself (each with its ghost atoms), and Gaussian would add its own to each: "
             "remove Counterpoise from the route";
    }
  }
  return {};
}

}  // namespace

int write_command(int argc, char** argv) {
  WriteOptions o;
  if (const int status = parse_write_options(argc, argv, o); status >= 0) return status;
  report_run_errors_as_values();

  if (!file_exists(TEMPLATE_NAME)) {
    return refuse(std::string(TEMPLATE_NAME) +
                  ": not found in this folder: the jobs are copies of it, with \"" +
                  std::string(GEOMETRY_MARKER) + "\" where the atoms go");
  }
  if (name_taken(o.output)) {
    return refuse(o.output +
                  ": exists; it may hold the logs of jobs already run, so it is not touched: "
                  "remove it, or give another folder with --output");
  }
  std::vector<ChargeRule> rules;
  if (!o.charges.empty()) {
    std::string text, why;
    if (!read_whole_file(o.charges, text, why))
      return refuse(o.charges + ": cannot be read: " + why +
                    ": give --charges the path of a file of lines SELECTOR CHARGE [MULTIPLICITY]");
    if (!read_charge_rules(text, o.charges, rules, why)) return refuse(why);
  }

  MbeInput input;
  Where where;
  try {
    read_answers(input, where);
  } catch (const RunStop& stop) {
    return refuse(where.file + ":" + std::to_string(where.line) +
                  ": the answers stop the run here, with the report '" + stop.report +
                  "'; 'quindrelax-plan check < ANSWERS' says what to change");
  }
  if (const std::string problem = monomer_problem(input); !problem.empty()) return refuse(problem);

  Expansion e;
  if (const std::string problem = plan_expansion(o, input, rules, e); !problem.empty()) {
    return refuse(problem);
  }
  TemplatePlan plan;
  try {
    Field line = make_field(LINE_BUFFER_LENGTH);
    if (const std::string problem = read_template_plan(line, plan); !problem.empty()) {
      return refuse(problem);
    }
  } catch (const RunStop& stop) {
    return refuse(std::string(TEMPLATE_NAME) + ": cannot be read: " + stop.report);
  }
  if (const std::string problem = template_fits(o, input, plan); !problem.empty()) {
    return refuse(problem);
  }

  OutputFolder folder;
  std::string why;
  if (!make_output_folder(o.output, folder, why)) {
    return refuse(o.output + ": " +
                  (why == "exists" ? "exists; it may hold the logs of jobs already run, so it "
                                     "is not touched: remove it, or give another folder with "
                                     "--output"
                                   : "cannot be made: " + why +
                                         ": give --output a new folder in a folder that exists "
                                         "and can be written"));
  }
  // From here a signal that would end the process is held until the folder
  // is taken away again.
  catch_interruptions();
  std::string problem;
  try {
    problem = write_jobs(o, input, e, plan, folder);
  } catch (const RunStop& stop) {
    problem = stop.report;
  } catch (...) {
    remove_output(folder);
    end_interruptions();
    throw;
  }
  if (const int signal = interruption(); signal != 0) {
    remove_output(folder);
    say_error(std::string("interrupted by ") + interruption_name(signal) + ": nothing is left of " +
              o.output);
    return end_interruptions();
  }
  end_interruptions();
  if (!problem.empty()) {
    remove_output(folder);
    return refuse(problem + "; nothing is left of " + o.output);
  }
  write_out(stdout, o.output + ": " + plural(static_cast<int64_t>(e.jobs.size()), "job", "jobs") +
                        " for " + sets_text(e.kept) + " (" + std::string(bsse_word(o.bsse)) +
                        "), listed in " + o.output + "/" + std::string(MANIFEST_NAME) + "\n");
  return finish(0);
}

}  // namespace quindrelax
