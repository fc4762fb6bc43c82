// The options of quindrelax-mbe collect: GNU long options, usage errors with
// status 64.
#include "mbe/collect/collect_options.h"

#include <getopt.h>

#include <string_view>

#include "mbe/sets/jobs.h"
#include "tool/cli.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr const char* COMMAND = "collect";

const char* const usage_text =
    "Usage: quindrelax-mbe collect [OPTION]... [DIR]\n"
    "The many-body energies of the jobs of DIR (default mbe): the energy of each\n"
    "job from its Gaussian output (job_NNNN.log or job_NNNN.out beside its input),\n"
    "summed as jobs.tsv's expansion (nocp, cp or vmfc) into the total, the\n"
    "increment and the interaction energy of every order.\n"
    "\n"
    "      --energy=KIND    the energy of a job, from its last job step: scf (the\n"
    "                       last 'SCF Done'), mp2 (the last EUMP2), mp3, mp4(dq),\n"
    "                       mp4(sdq), mp4(sdtq), ccsd(t) (the last CCSD(T)=),\n"
    "                       double-hybrid, or any other word KEY: the entry KEY=\n"
    "                       of the summary archive (HF, MP2, MP4SDQ, CCSD, ...);\n"
    "                       without it, the kind the route of the jobs asks for\n"
    "      --energies=FILE  the energies from FILE instead of the logs: lines of a\n"
    "                       job number and its energy in hartree, every job once;\n"
    "                       '#' begins a comment\n"
    "      --bsse=TYPE      of a folder of several expansions, the one to sum\n"
    "                       (default the first jobs.tsv lists)\n"
    "      --json           print one JSON document instead of the table\n"
    "      --plot=FILE.svg  draw the interaction energy of each order and each\n"
    "                       order's increment (kJ/mol and kcal/mol) as an SVG picture\n"
    "      --gradient       the gradient of every order too, each job's (from its\n"
    "                       job_NNNN.fchk, else its log's last Forces table)\n"
    "                       summed with the coefficient of its energy, printed\n"
    "                       per system atom (hartree/bohr)\n"
    "      --gradients=FILE the jobs' gradients from FILE instead: per job a line\n"
    "                       'job N', then 'gx gy gz' per atom line of its file\n"
    "      --hessian        the Hessian of every order too (from the jobs'\n"
    "                       job_NNNN.fchk; in the JSON)\n"
    "      --hessians=FILE  the jobs' Hessians from FILE: per job 'job N', then\n"
    "                       3n rows of 3n values (n the atom lines of its file)\n"
    "      --partial        while the jobs run: the orders whose jobs are all\n"
    "                       collected, the rest named (status 1 when one is left out)\n"
    "      --all-failures   every failed job, one line each (by default one line\n"
    "                       per reason, then 20 jobs)\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "A job counts only when every job step of its log ended with 'Normal\n"
    "termination', the log echoes the charge, multiplicity and atom count of the\n"
    "job, and its last step holds the energy asked. Every other job is named on\n"
    "standard error with the reason, and no totals are printed.\n"
    "Exit status: 0 every job collected; 1 (--partial) an order left out; 2 a job\n"
    "failed, or an input cannot be read; 64 a usage error. See quindrelax-mbe(1).\n";

// A KEY of the archive is one word that can stand before "=" in it.
bool valid_kind(std::string_view kind) {
  if (kind.empty()) return false;
  for (char c : kind)
    if (c == '\\' || c == '=' || c == ' ' || c == '\t' || c == ',' ||
        static_cast<unsigned char>(c) < 32)
      return false;
  return true;
}

}  // namespace

int parse_collect_options(int argc, char** argv, CollectOptions& o) {
  enum {
    OPTION_ENERGY = 1000,
    OPTION_ENERGIES,
    OPTION_BSSE,
    OPTION_JSON,
    OPTION_PARTIAL,
    OPTION_ALL_FAILURES,
    OPTION_HELP,
    OPTION_VERSION,
    OPTION_PLOT,
    OPTION_GRADIENT,
    OPTION_GRADIENTS,
    OPTION_HESSIAN,
    OPTION_HESSIANS
  };
  static const option options[] = {
      {"energy", required_argument, nullptr, OPTION_ENERGY},
      {"partial", no_argument, nullptr, OPTION_PARTIAL},
      {"all-failures", no_argument, nullptr, OPTION_ALL_FAILURES},
      {"energies", required_argument, nullptr, OPTION_ENERGIES},
      {"bsse", required_argument, nullptr, OPTION_BSSE},
      {"json", no_argument, nullptr, OPTION_JSON},
      {"plot", required_argument, nullptr, OPTION_PLOT},
      {"gradient", no_argument, nullptr, OPTION_GRADIENT},
      {"gradients", required_argument, nullptr, OPTION_GRADIENTS},
      {"hessian", no_argument, nullptr, OPTION_HESSIAN},
      {"hessians", required_argument, nullptr, OPTION_HESSIANS},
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
          return usage_error(COMMAND, std::string("invalid energy kind ") + single_quoted(optarg) +
                                          ": scf, mp2, ccsd(t) or a key of the summary archive");
        o.kind = optarg;
        energy_given = true;
        o.kind_given = true;
        break;
      case OPTION_ENERGIES:
        o.energies = optarg;
        if (o.energies.empty()) return usage_error(COMMAND, "--energies needs a file name");
        break;
      case OPTION_PLOT:
        o.plot = optarg;
        if (o.plot.empty()) return usage_error(COMMAND, "--plot names no file");
        break;
      case OPTION_GRADIENT:
        o.derivatives.gradient = true;
        break;
      case OPTION_HESSIAN:
        o.derivatives.hessian = true;
        break;
      case OPTION_GRADIENTS:
        o.derivatives.gradient = true;
        o.derivatives.gradients_file = optarg;
        if (o.derivatives.gradients_file.empty())
          return usage_error(COMMAND, "--gradients needs a file name");
        break;
      case OPTION_HESSIANS:
        o.derivatives.hessian = true;
        o.derivatives.hessians_file = optarg;
        if (o.derivatives.hessians_file.empty())
          return usage_error(COMMAND, "--hessians needs a file name");
        break;
      case OPTION_BSSE: {
        Bsse b{};
        if (!bsse_of_word(optarg, b))
          return usage_error(
              COMMAND, std::string("invalid bsse ") + single_quoted(optarg) + ": nocp, cp or vmfc");
        o.bsse = optarg;
        break;
      }
      case OPTION_JSON:
        o.json = true;
        break;
      case OPTION_PARTIAL:
        o.partial = true;
        break;
      case OPTION_ALL_FAILURES:
        o.all_failures = true;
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

}  // namespace quindrelax
