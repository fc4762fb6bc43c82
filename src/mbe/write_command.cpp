// quindrelax-mbe write: the job files of an expansion and jobs.tsv, in a new
// folder. Everything is read and every job checked before the folder is
// made; a failure while writing takes the folder away again.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "generate/template_copy.h"
#include "mbe/answers.h"
#include "mbe/charges.h"
#include "mbe/cli.h"
#include "mbe/commands.h"
#include "mbe/composition.h"
#include "mbe/job_files.h"
#include "mbe/jobs.h"
#include "mbe/kept_sets.h"
#include "mbe/manifest.h"
#include "mbe/output_folder.h"
#include "mbe/whole_file.h"
#include "plan/run_stop.h"
#include "textio/records.h"

namespace {

constexpr std::string_view COMMAND = "write";
constexpr const char* DEFAULT_OUTPUT = "mbe";
constexpr int DEFAULT_ORDER = 2;
// More jobs than this is no expansion anyone runs: a cutoff was forgotten.
constexpr int64_t LARGEST_JOB_COUNT = 10'000'000;
// Impossible jobs listed before the command stops.
constexpr std::size_t LISTED_IMPOSSIBLE = 10;

const char* const usage_text =
    "Usage: quindrelax-mbe write [OPTION]... < ANSWERS\n"
    "Write the jobs of a many-body expansion of the fragments that the answers of a\n"
    "quindrelax run define (the same answers, read the same way) into a new folder:\n"
    "one Gaussian input job_NNNN.gjf per job, copied from template.gjf in this\n"
    "folder, and jobs.tsv, which lists them.\n"
    "\n"
    "      --order=N          sets of 1 to N monomers (1 to 4; default 2)\n"
    "      --cutoff=R2[,R3[,R4]]  keep a set of k monomers only when each pair of\n"
    "                         them comes within Rk (the shortest distance between\n"
    "                         their atoms, in the units of the coordinates); a\n"
    "                         cutoff not given is the one before it; without\n"
    "                         --cutoff every set is kept\n"
    "      --bsse=nocp|vmfc   nocp (default): one job per set, its atoms real;\n"
    "                         vmfc: one job per set and each of its subsets, the\n"
    "                         subset real and the rest of the set ghost atoms\n"
    "      --charges=FILE     lines SELECTOR CHARGE [MULTIPLICITY]: SELECTOR a\n"
    "                         fragment number, a range 3-17 or a formula (Na, BF4)\n"
    "      --output=DIR       the new folder (default mbe); an existing one is refused\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "A fragment the charges file does not name has charge 0 and multiplicity 1, or\n"
    "2 when its electrons are odd; a job's charge is the sum of its real fragments'\n"
    "and its multiplicity the high-spin sum 1 + sum(m - 1).\n"
    "Exit status: 0 written; 2 nothing written (the reason on standard error);\n"
    "64 a usage error. See quindrelax-mbe(1).\n";

struct Options {
  int order = DEFAULT_ORDER;
  Cutoffs cutoffs;
  std::string cutoff_text = "none";  // for the manifest
  Bsse bsse = Bsse::nocp;
  std::string charges;               // empty: none
  std::string output = DEFAULT_OUTPUT;
};

int usage(std::string_view message) { return usage_error(COMMAND, message); }

bool parse_order(const char* text, int& order) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, order);
  return ec == std::errc() && ptr == end && order >= 1 && order <= LARGEST_ORDER;
}

// "3", "3,4.5": positive finite numbers, at most one per set size above 1.
bool parse_cutoffs(std::string_view text, Options& o, int& given) {
  given = 0;
  std::string normal;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() ||
        !std::isfinite(value) || value <= 0 || given == LARGEST_ORDER - 1) {
      return false;
    }
    o.cutoffs.of_size[static_cast<std::size_t>(2 + given++)] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  for (int k = 2 + given; k <= LARGEST_ORDER; ++k) {
    o.cutoffs.of_size[static_cast<std::size_t>(k)] = o.cutoffs.of_size[static_cast<std::size_t>(k - 1)];
  }
  o.cutoffs.any = true;
  return true;
}

// A name the library opens as it is: no blanks around it, no "*" or "?".
bool plain_folder_name(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         name.find_first_of("*?") == std::string_view::npos;
}

// Parses the options; returns -1 to go on, or the exit status.
int parse_options(int argc, char** argv, Options& o) {
  enum { OPTION_HELP = 1000, OPTION_VERSION };
  static const option options[] = {
      {"order", required_argument, nullptr, 'n'},
      {"cutoff", required_argument, nullptr, 'c'},
      {"bsse", required_argument, nullptr, 'b'},
      {"charges", required_argument, nullptr, 'q'},
      {"output", required_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program by argv[0] in its own messages.
  static char program_name[] = "quindrelax-mbe";
  argv[0] = program_name;
  int cutoffs_given = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'n':
        if (!parse_order(optarg, o.order)) {
          return usage(std::string("invalid order '") + optarg + "': 1 to 4");
        }
        break;
      case 'c':
        if (!parse_cutoffs(optarg, o, cutoffs_given)) {
          return usage(std::string("invalid cutoff '") + optarg +
                       "': one to three numbers above 0, separated by commas (R2,R3,R4)");
        }
        o.cutoff_text = optarg;
        break;
      case 'b':
        if (std::string_view(optarg) == "nocp") {
          o.bsse = Bsse::nocp;
        } else if (std::string_view(optarg) == "vmfc") {
          o.bsse = Bsse::vmfc;
        } else {
          return usage(std::string("invalid bsse '") + optarg + "': nocp or vmfc");
        }
        break;
      case 'q':
        o.charges = optarg;
        if (o.charges.empty()) return usage("--charges names no file");
        break;
      case 'o':
        o.output = optarg;
        if (!plain_folder_name(o.output)) {
          return usage(std::string("invalid output folder '") + optarg +
                       "': a name without blanks around it, '*' or '?'");
        }
        break;
      case OPTION_HELP:
        write_out(stdout, usage_text);
        return finish(0);
      case OPTION_VERSION:
        return print_version();
      default:  // getopt_long has said what was wrong
        return usage("");
    }
  }
  if (optind < argc) {
    return usage("write reads the answers from standard input and takes no operand ('" +
                 std::string(argv[optind]) + "')");
  }
  if (o.cutoffs.any && cutoffs_given > o.order - 1) {
    return usage("--cutoff gives " + std::to_string(cutoffs_given) + " cutoffs, but --order " +
                 std::to_string(o.order) + " makes sets of at most " + std::to_string(o.order) +
                 (o.order == 1 ? " monomer: give --order" : " monomers: give --order") +
                 " or fewer cutoffs");
  }
  return -1;
}

// Fails: the reason on standard error, status 2.
int refuse(const std::string& message) {
  say_error(message);
  return 2;
}

std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* const SET_NAMES[][2] = {
    {"", ""}, {"monomer", "monomers"}, {"dimer", "dimers"}, {"trimer", "trimers"},
    {"tetramer", "tetramers"}};

// "3 monomers, 3 dimers and 1 trimer".
std::string sets_text(const KeptSets& kept) {
  std::string text;
  for (int k = 1; k <= kept.order; ++k) {
    if (k > 1) text += k == kept.order ? " and " : ", ";
    text += plural(set_count(kept, k), SET_NAMES[k][0], SET_NAMES[k][1]);
  }
  return text;
}

struct Expansion {
  std::vector<MonomerFacts> facts;
  std::vector<MonomerSpin> spins;
  KeptSets kept;
  std::vector<Job> jobs;
};

// The monomers' facts and spins, the kept sets and the jobs, each job
// checked; an empty text, or why not.
std::string plan_expansion(const Options& o, MbeInput& input, const std::vector<ChargeRule>& rules,
                           Expansion& e) {
  int32_t bad_atom = 0;
  if (!monomer_facts(input.labels, input.monomers, e.facts, bad_atom)) {
    const std::string label(trimmed(std::string_view(text_at(input.system.atoms.ATMNAME, bad_atom), 10)));
    return input.system.name + ":" + std::to_string(atom_line(input.system, bad_atom)) +
           ": the label \"" + label + "\" of atom " + std::to_string(bad_atom) +
           " names no element, so its electrons are unknown: write an element symbol or an "
           "atomic number (a ghost atom: Bq or H-Bq)";
  }
  std::string error;
  if (!monomer_spins(e.facts, rules, o.charges, e.spins, error)) return error;
  for (const std::string& note : odd_monomer_notes(e.facts, e.spins)) say_error(note);

  std::vector<MonomerPair> pairs;
  if (o.cutoffs.any) {
    double reach = 0;
    for (int k = 2; k <= o.order; ++k) reach = std::max(reach, o.cutoffs.of_size[static_cast<std::size_t>(k)]);
    PairSearch search;
    pairs = close_monomer_pairs(coordinates(input), input.monomers, reach, search);
    if (search.too_dense) {
      return "--cutoff " + o.cutoff_text + ": atom " + std::to_string(search.dense_atom + 1) +
             " has " + std::to_string(search.dense_candidates) +
             " atoms near it, too many to search the pairs in reasonable time: give a shorter "
             "cutoff";
    }
  }
  const int32_t monomers = monomer_count(input.monomers);
  const std::string too_many = "the expansion would make more than " +
                               std::to_string(LARGEST_JOB_COUNT) +
                               " jobs: give a cutoff, a shorter one or a lower order";
  if (!find_kept_sets(monomers, o.order, o.cutoffs, pairs, LARGEST_JOB_COUNT, e.kept) ||
      job_count(e.kept, o.bsse) > LARGEST_JOB_COUNT) {
    return too_many;
  }
  e.jobs = list_jobs(e.kept, o.bsse);

  // Every job checked before anything is written.
  std::vector<std::string> impossible;
  int64_t impossible_count = 0;
  FormulaCounter counter;
  for (std::size_t j = 0; j < e.jobs.size(); ++j) {
    std::array<int32_t, LARGEST_ORDER> real{};
    const int n = real_monomers(e.kept, e.jobs[j], real);
    const std::span<const int32_t> real_span(real.data(), static_cast<std::size_t>(n));
    const JobSpin s = job_spin(e.spins, real_span);
    if (possible(s)) continue;
    if (++impossible_count > static_cast<int64_t>(LISTED_IMPOSSIBLE)) continue;
    std::array<const MonomerFacts*, LARGEST_ORDER> parts{};
    for (int i = 0; i < n; ++i) parts[static_cast<std::size_t>(i)] = &e.facts[static_cast<std::size_t>(real[static_cast<std::size_t>(i)] - 1)];
    impossible.push_back("  job " + std::to_string(j + 1) + " (fragments " +
                         format_monomer_list(std::vector<int32_t>(real_span.begin(), real_span.end())) +
                         ", " + std::string(counter.formula_of(std::span(parts.data(), static_cast<std::size_t>(n)))) +
                         "): " + std::to_string(s.electrons) + " electrons, charge " +
                         std::to_string(s.charge) + ", multiplicity " +
                         std::to_string(s.multiplicity));
  }
  if (impossible_count > 0) {
    std::string text = plural(impossible_count, "job", "jobs") +
                       " would stop Gaussian at once: the electrons and the multiplicity must "
                       "have opposite parity, and the multiplicity at most one more than the "
                       "electrons\n";
    for (const std::string& line : impossible) text += line + "\n";
    if (impossible_count > static_cast<int64_t>(LISTED_IMPOSSIBLE)) {
      text += "  and " + std::to_string(impossible_count - static_cast<int64_t>(LISTED_IMPOSSIBLE)) + " more\n";
    }
    text += "give these fragments their charge and multiplicity in --charges (lines SELECTOR "
            "CHARGE [MULTIPLICITY]); nothing was written";
    return text;
  }
  return {};
}

// Writes every job file and jobs.tsv into the new folder. A run error of
// the library throws RunStop; a manifest that cannot be written is a text.
std::string write_jobs(const Options& o, MbeInput& input, const Expansion& e,
                       const TemplatePlan& plan, OutputFolder& folder) {
  const int width = job_number_width(e.jobs.size());
  Manifest head;
  head.version = mbe_version();
  head.order = o.order;
  head.bsse = std::string(bsse_word(o.bsse));
  head.cutoff = o.cutoff_text;
  std::string manifest = manifest_head(head);

  Field line = make_field(LINE_BUFFER_LENGTH);
  FormulaCounter counter;
  ManifestRow row;
  std::string scratch;
  for (std::size_t j = 0; j < e.jobs.size(); ++j) {
    const Job& job = e.jobs[j];
    const auto number = static_cast<int32_t>(j + 1);
    std::array<int32_t, LARGEST_ORDER> real{};
    const int n = real_monomers(e.kept, job, real);
    const std::span<const int32_t> real_span(real.data(), static_cast<std::size_t>(n));
    const std::span<const int32_t> basis = job_basis(e.kept, job);
    const JobSpin s = job_spin(e.spins, real_span);
    const std::string charge_line = std::to_string(s.charge) + " " + std::to_string(s.multiplicity);
    const std::string checkpoint = job_stem(number, width) + ".chk";
    row.job = number;
    row.file = job_file_name(number, width);
    write_job_file(line, output_file(folder, row.file), input, plan,
                   JobContent{basis, job.real, charge_line, checkpoint}, scratch);

    row.fragments.assign(real_span.begin(), real_span.end());
    row.basis.assign(basis.begin(), basis.end());
    row.atoms = 0;
    for (int32_t m : basis) row.atoms += static_cast<int64_t>(monomer_atoms(input.monomers, m).size());
    row.charge = static_cast<int32_t>(s.charge);
    row.multiplicity = static_cast<int32_t>(s.multiplicity);
    row.electrons = s.electrons;
    std::array<const MonomerFacts*, LARGEST_ORDER> parts{};
    for (int i = 0; i < n; ++i) parts[static_cast<std::size_t>(i)] = &e.facts[static_cast<std::size_t>(real[static_cast<std::size_t>(i)] - 1)];
    row.formula.assign(counter.formula_of(std::span(parts.data(), static_cast<std::size_t>(n))));
    append_manifest_row(manifest, row);
  }

  const std::string path = output_file(folder, std::string(MANIFEST_NAME));
  FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f != nullptr && std::fwrite(manifest.data(), 1, manifest.size(), f) == manifest.size();
  const int error = errno;
  if (f != nullptr && std::fclose(f) != 0) written = false;
  if (!written) return path + ": cannot be written: " + std::strerror(error);
  return {};
}

}  // namespace

int write_command(int argc, char** argv) {
  Options o;
  if (const int status = parse_options(argc, argv, o); status >= 0) return status;
  report_run_errors_as_values();

  if (!file_exists(TEMPLATE_NAME)) {
    return refuse(std::string(TEMPLATE_NAME) +
                  ": not found in this folder: the jobs are copies of it, with \"[GEOMETRY]\" "
                  "where the atoms go");
  }
  if (name_taken(o.output)) {
    return refuse(o.output +
                  ": exists; it may hold the logs of jobs already run, so it is not touched: "
                  "remove it, or give another folder with --output");
  }
  std::vector<ChargeRule> rules;
  if (!o.charges.empty()) {
    std::string text, why;
    if (!read_whole_file(o.charges, text, why)) return refuse(o.charges + ": cannot be read: " + why);
    if (!read_charge_rules(text, o.charges, rules, why)) return refuse(why);
  }

  MbeInput input;
  AnswerPlace where;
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

  OutputFolder folder;
  std::string why;
  if (!make_output_folder(o.output, folder, why)) {
    return refuse(o.output + ": " +
                  (why == "exists" ? "exists; it may hold the logs of jobs already run, so it "
                                     "is not touched: remove it, or give another folder with "
                                     "--output"
                                   : "cannot be made: " + why));
  }
  try {
    if (const std::string problem = write_jobs(o, input, e, plan, folder); !problem.empty()) {
      remove_output(folder);
      return refuse(problem + "; nothing is left of " + o.output);
    }
  } catch (const RunStop& stop) {
    remove_output(folder);
    return refuse(stop.report + "; nothing is left of " + o.output);
  } catch (const TemplateChanged&) {
    remove_output(folder);
    return refuse(std::string(TEMPLATE_NAME) +
                  ": changed while the jobs were written (its charge and multiplicity lines "
                  "are not where they were); nothing is left of " + o.output +
                  ": write again once the template stays as it is");
  } catch (...) {
    remove_output(folder);
    throw;
  }
  write_out(stdout, o.output + ": " + plural(static_cast<int64_t>(e.jobs.size()), "job", "jobs") +
                        " for " + sets_text(e.kept) + " (" + std::string(bsse_word(o.bsse)) +
                        "), listed in " + o.output + "/" + std::string(MANIFEST_NAME) + "\n");
  return finish(0);
}
