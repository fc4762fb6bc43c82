// quindrelax-mbe collect: the energy of every job of a folder, from its
// Gaussian output or from a file of energies, summed into the many-body
// energies of each order; every job that failed named, one line each.
#include <getopt.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tool/cli.h"
#include "mbe/collect/collect_report.h"
#include "mbe/commands.h"
#include "mbe/collect/energies_file.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest.h"
#include "mbe/folder/manifest_sets.h"
#include "mbe/collect/sums.h"
#include "tool/problems.h"

namespace quindrelax {

namespace {

constexpr const char* COMMAND = "collect";

const char* const usage_text =
    "Usage: quindrelax-mbe collect [OPTION]... [DIR]\n"
    "The many-body energies of the jobs of DIR (default mbe): the energy of each\n"
    "job from its Gaussian output (job_NNNN.log or job_NNNN.out beside its input),\n"
    "summed as jobs.tsv's expansion (nocp or vmfc) into the total, the increment\n"
    "and the interaction energy of every order.\n"
    "\n"
    "      --energy=KIND    the energy of a job, from its last job step: scf (the\n"
    "                       last 'SCF Done', default), mp2 (the last EUMP2),\n"
    "                       ccsd(t) (the last CCSD(T)=), or any other word KEY:\n"
    "                       the entry KEY= of the summary archive (HF, MP2,\n"
    "                       MP4SDQ, CCSD(T), ...)\n"
    "      --energies=FILE  the energies from FILE instead of the logs: lines of a\n"
    "                       job number and its energy in hartree, every job once;\n"
    "                       '#' begins a comment\n"
    "      --json           print one JSON document instead of the table\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "A job counts only when every job step of its log ended with 'Normal\n"
    "termination', the log echoes the charge, multiplicity and atom count of the\n"
    "job, and its last step holds the energy asked. Every other job is named on\n"
    "standard error with the reason, and no totals are printed.\n"
    "Exit status: 0 every job collected; 2 a job failed, or an input cannot be\n"
    "read; 64 a usage error. See quindrelax-mbe(1).\n";

struct Options {
  std::string kind = std::string(DEFAULT_ENERGY_KIND);
  std::string energies;  // the file of --energies, or empty
  bool json = false;
  std::string dir = std::string(DEFAULT_JOB_FOLDER);
};

// A KEY of the archive is one word that can stand before "=" in it.
bool valid_kind(std::string_view kind) {
  if (kind.empty()) return false;
  for (char c : kind)
    if (c == '\\' || c == '=' || c == ' ' || c == '\t' || c == ',' ||
        static_cast<unsigned char>(c) < 32)
      return false;
  return true;
}

// Parses the options; returns -1 to go on, or the exit status.
int parse_options(int argc, char** argv, Options& o) {
  enum { OPTION_ENERGY = 1000, OPTION_ENERGIES, OPTION_JSON, OPTION_HELP, OPTION_VERSION };
  static const option options[] = {
      {"energy", required_argument, nullptr, OPTION_ENERGY},
      {"energies", required_argument, nullptr, OPTION_ENERGIES},
      {"json", no_argument, nullptr, OPTION_JSON},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program in its messages.
  name_program(argv, MBE_PROGRAM);
  optind = 0;
  bool energy_given = false;
  for (;;) {
    const int c = getopt_long(argc, argv, "", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case OPTION_ENERGY:
        if (!valid_kind(optarg))
          return usage_error(COMMAND, std::string("invalid energy kind '") + optarg +
                                          "': scf, mp2, ccsd(t) or a key of the summary archive");
        o.kind = optarg;
        energy_given = true;
        break;
      case OPTION_ENERGIES:
        o.energies = optarg;
        if (o.energies.empty()) return usage_error(COMMAND, "--energies needs a file name");
        break;
      case OPTION_JSON:
        o.json = true;
        break;
      case OPTION_HELP:
        write_out(stdout, usage_text);
        return finish(0);
      case OPTION_VERSION:
        return print_version();
      default:  // getopt_long has said what was wrong
        return usage_error(COMMAND, "");
    }
  }
  if (energy_given && !o.energies.empty())
    return usage_error(COMMAND,
                       "--energy reads the logs; --energies takes the energies from a file");
  if (argc - optind > 1) return usage_error(COMMAND, "collect takes one folder");
  if (optind < argc) o.dir = argv[optind];
  return -1;
}

std::string what_was_summed(const Manifest& m, const Options& o) {
  std::string from =
      o.energies.empty() ? o.kind + " energies of the logs" : "energies of " + c_name(o.energies);
  return "quindrelax-mbe collect " + c_name(o.dir) + ": " + std::to_string(m.rows.size()) +
         " jobs, " + from + ", bsse=" + m.bsse + ", order=" + std::to_string(m.order);
}

}  // namespace

int collect_command(int argc, char** argv) {
  Options o;
  if (int status = parse_options(argc, argv, o); status >= 0) return status;

  Manifest manifest;
  std::string error;
  if (!read_manifest(path_in(o.dir, MANIFEST_NAME), manifest, error)) {
    say_error(error);
    return 2;
  }
  std::string note;
  error = manifest_sets_problem(manifest, path_in(o.dir, MANIFEST_NAME), &note);
  if (!note.empty()) say_error(note);
  if (!error.empty()) {
    say_error(error);
    return 2;
  }
  std::map<int32_t, GivenEnergy> given;
  if (!o.energies.empty() &&
      !read_energies(o.energies, static_cast<int32_t>(manifest.rows.size()), given, error)) {
    say_error(error);
    return 2;
  }

  std::vector<JobEnergy> sum_jobs;
  std::vector<CollectedJob> collected;
  std::vector<FailedJob> failures;
  for (const ManifestRow& row : manifest.rows) {
    if (!o.energies.empty()) {
      auto found = given.find(row.job);
      if (found == given.end()) {
        failures.push_back({row.job, "not in " + c_name(o.energies)});
        continue;
      }
      collected.push_back(
          {row.job, found->second.energy, o.energies + ":" + std::to_string(found->second.line)});
    } else {
      JobOutcome outcome = read_job_outcome(o.dir, row, o.kind);
      if (outcome.state != JobState::done) {
        failures.push_back({row.job, outcome.why});
        continue;
      }
      collected.push_back({row.job, outcome.energy, outcome.source});
    }
    sum_jobs.push_back({row.job, row.fragments, row.basis, collected.back().energy});
  }

  std::vector<OrderEnergy> orders;
  if (failures.empty() &&
      !many_body_energies(sum_jobs, manifest.bsse == "vmfc", manifest.order, orders, error)) {
    say_error(path_in(o.dir, MANIFEST_NAME) + ": " + error);
    return 2;
  }
  for (const FailedJob& f : failures) say_error("job " + std::to_string(f.job) + ": " + f.why);
  if (!failures.empty())
    say_error(std::to_string(failures.size()) + " of " + std::to_string(manifest.rows.size()) +
              " jobs failed: no totals");
  write_out(stdout, o.json             ? format_json(orders, collected, failures)
                    : failures.empty() ? format_table(orders, what_was_summed(manifest, o))
                                       : std::string());
  return finish(failures.empty() ? 0 : 2);
}

}  // namespace quindrelax
