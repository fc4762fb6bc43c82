// The options of quindrelax-mbe write: GNU long options, usage errors with
// status 64.
#include "mbe/write/write_options.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "tool/cli.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view COMMAND = "write";

const char* const usage_text =
    "Usage: quindrelax-mbe write [OPTION]... < ANSWERS\n"
    "  or:  quindrelax-mbe write [OPTION]... --system=FILE --fragments=LISTS\n"
    "Write the jobs of a many-body expansion of the fragments that the answers of a\n"
    "quindrelax run define (the same answers, read the same way) into a new folder:\n"
    "one Gaussian input job_NNNN.gjf per job, copied from template.gjf in this\n"
    "folder, and jobs.tsv, which lists them.\n"
    "\n"
    "      --order=N          sets of 1 to N monomers (1 to 16; default 2)\n"
    "      --cutoff=R2[,R3...]  keep a set of k monomers only when each pair of\n"
    "                         them comes within Rk (the shortest distance between\n"
    "                         their atoms, in angstrom, also for Units=Bohr); a\n"
    "                         cutoff not given is the one before it; without\n"
    "                         --cutoff every set is kept\n"
    "      --bsse=LIST        nocp (default): one job per set, its atoms real;\n"
    "                         cp: each monomer alone, and each set in the basis\n"
    "                         of every monomer (the others ghost atoms);\n"
    "                         vmfc: one job per set and each of its subsets, the\n"
    "                         subset real and the rest of the set ghost atoms;\n"
    "                         several (cp,nocp,vmfc): the jobs of each, once\n"
    "      --charges=FILE     lines SELECTOR CHARGE [MULTIPLICITY]: SELECTOR a\n"
    "                         fragment number, a range 3-17 or a formula (Na, BF4)\n"
    "      --caps=hydrogen    cap every bond a job cuts with a hydrogen (link atoms)\n"
    "      --allow-cut-bonds  write fragments that cut covalent bonds as cut\n"
    "      --spin=high|low    a set's multiplicity: the high-spin sum of its\n"
    "                         fragments' (default) or the lowest its electrons allow\n"
    "      --max-jobs=N       refuse more than N jobs (default 100000)\n"
    "  -t, --tolerance=T      bond when 0.4 < d < r1 + r2 + T angstrom (default 0.45)\n"
    "  -e, --element=LABEL=SYMBOL  read the atoms labelled LABEL as SYMBOL\n"
    "  -r, --radius=SYMBOL=R  bond the element SYMBOL with radius R angstrom\n"
    "      --system=FILE      the whole system (a Gaussian input, an XYZ file, a PDB\n"
    "                         file or a Gaussian log); the fragments are then lists\n"
    "                         of atoms, one per line (of --fragments, or of\n"
    "                         standard input)\n"
    "      --fragments=FILE   the answers, or with --system the lists, from FILE\n"
    "                         instead of standard input\n"
    "      --template=FILE    the template of the jobs (default template.gjf)\n"
    "      --output=DIR       the new folder (default mbe); an existing one is refused\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "A fragment the charges file does not name has charge 0 and multiplicity 1; one\n"
    "of odd electrons is refused, and the fragments' charges must add up to the\n"
    "whole system's. A job's charge is the sum of its real fragments' and its\n"
    "multiplicity the high-spin sum 1 + sum(m - 1).\n"
    "Exit status: 0 written; 2 nothing written (the reason on standard error);\n"
    "64 a usage error. See quindrelax-mbe(1).\n";

int usage(std::string_view message) {
  return usage_error(COMMAND, message);
}

bool parse_order(const char* text, int& order) {
  const std::optional<int> given = whole_integer<int>(text);
  if (given) order = *given;
  return given && order >= 1 && order <= LARGEST_ORDER;
}

// "3", "3,4.5": positive finite numbers, at most one per set size above 1.
bool parse_cutoffs(std::string_view text, WriteOptions& o, int& given) {
  given = 0;
  std::string normal;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const double value = whole_real(part).value_or(0);
    if (value <= 0 || given == LARGEST_ORDER - 1) return false;
    o.cutoffs.of_size[static_cast<std::size_t>(2 + given++)] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  for (int k = 2 + given; k <= LARGEST_ORDER; ++k) {
    o.cutoffs.of_size[static_cast<std::size_t>(k)] =
        o.cutoffs.of_size[static_cast<std::size_t>(k - 1)];
  }
  o.cutoffs.any = true;
  return true;
}

// A name the library opens as it is: no blanks around it, no "*" or "?".
bool plain_folder_name(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         name.find_first_of("*?") == std::string_view::npos;
}

// Why a level's template cannot go by its name in jobs.tsv (a list of
// names separated by commas on a line of words separated by blanks, a
// column of a row separated by tabs), or empty.
std::string level_file_problem(const std::string& file) {
  const std::string name = level_name(file);
  if (name.empty() || name == "." || name == "..") return "the template's file is not named";
  if (has_control_character(name) || name.find_first_of(" ,") != std::string::npos)
    return "the template's file name holds a blank, a comma or a control character, which "
           "jobs.tsv cannot list: rename it";
  return {};
}

// The levels sorted and held together: contiguous from 1, one name each,
// the order theirs; one level of every order is the template alone.
std::string settle_levels(WriteOptions& o, bool order_given, bool template_given) {
  if (o.levels.empty() && o.supersystem.empty()) return {};
  if (!o.levels.empty() && template_given)
    return "--template and --level both name the jobs' template: give each level's in --level";
  if (o.levels.empty()) o.levels.push_back({{1, o.order}, o.template_file});
  std::stable_sort(o.levels.begin(), o.levels.end(),
                   [](const LevelTemplate& a, const LevelTemplate& b) {
                     return a.orders.first < b.orders.first;
                   });
  std::vector<LevelOrders> orders;
  for (const LevelTemplate& l : o.levels) orders.push_back(l.orders);
  if (std::string problem = levels_problem(orders); !problem.empty())
    return "--level: " + problem +
           ": the levels must give every order from 1 to the order once (--level 1-2=A.gjf "
           "--level 3=B.gjf)";
  const int32_t top = o.levels.back().orders.last;
  if (order_given && o.order != top)
    return "--order " + std::to_string(o.order) + " but the levels give orders 1 to " +
           std::to_string(top) + ": give one of them";
  o.order = top;
  std::vector<std::string> names;
  for (const LevelTemplate& l : o.levels) names.push_back(level_name(l.file));
  if (!o.supersystem.empty()) names.push_back(level_name(o.supersystem));
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (names[i] == names[j])
        return "two levels have templates named " + single_quoted(names[i]) +
               (i + 1 == names.size() && !o.supersystem.empty()
                    ? ": the supersystem's method must be another than the levels' (and "
                      "templates of different folders need different names)"
                    : ": one method for several orders is one level (--level 1-2=FILE); "
                      "templates of different folders need different names");
  if (o.levels.size() == 1 && o.supersystem.empty()) {
    // One method for every order: the template alone, as without levels.
    o.template_file = o.levels.front().file;
    o.levels.clear();
  }
  return {};
}

}  // namespace

std::string level_name(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

int parse_write_options(int argc, char** argv, WriteOptions& o) {
  enum {
    OPTION_HELP = 1000,
    OPTION_VERSION,
    OPTION_CAPS,
    OPTION_ALLOW_CUT_BONDS,
    OPTION_SPIN,
    OPTION_MAX_JOBS,
    OPTION_SYSTEM,
    OPTION_FRAGMENTS,
    OPTION_TEMPLATE,
    OPTION_LEVEL,
    OPTION_SUPERSYSTEM
  };
  static const option options[] = {
      {"order", required_argument, nullptr, 'n'},
      {"cutoff", required_argument, nullptr, 'c'},
      {"bsse", required_argument, nullptr, 'b'},
      {"charges", required_argument, nullptr, 'q'},
      {"output", required_argument, nullptr, 'o'},
      {"system", required_argument, nullptr, OPTION_SYSTEM},
      {"fragments", required_argument, nullptr, OPTION_FRAGMENTS},
      {"template", required_argument, nullptr, OPTION_TEMPLATE},
      {"level", required_argument, nullptr, OPTION_LEVEL},
      {"supersystem", required_argument, nullptr, OPTION_SUPERSYSTEM},
      {"caps", required_argument, nullptr, OPTION_CAPS},
      {"allow-cut-bonds", no_argument, nullptr, OPTION_ALLOW_CUT_BONDS},
      {"spin", required_argument, nullptr, OPTION_SPIN},
      {"max-jobs", required_argument, nullptr, OPTION_MAX_JOBS},
      {"tolerance", required_argument, nullptr, 't'},
      {"element", required_argument, nullptr, 'e'},
      {"radius", required_argument, nullptr, 'r'},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program in its own messages.
  name_program(argv, MBE_PROGRAM);
  optind = 0;  // a fresh scan, whatever parsed arguments before
  int cutoffs_given = 0;
  bool order_given = false, template_given = false;
  for (;;) {
    const int c = getopt_long(argc, argv, "t:e:r:", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'n':
        if (!parse_order(optarg, o.order)) {
          return usage(std::string("invalid order ") + single_quoted(optarg) + ": 1 to " +
                       std::to_string(LARGEST_ORDER));
        }
        order_given = true;
        break;
      case 'c':
        if (!parse_cutoffs(optarg, o, cutoffs_given)) {
          return usage(std::string("invalid cutoff ") + single_quoted(optarg) + ": one to " +
                       std::to_string(LARGEST_ORDER - 1) +
                       " numbers above 0, separated by commas (R2,R3,...)");
        }
        o.cutoff_text = optarg;
        break;
      case 'b':
        if (!parse_bsse_list(optarg, o.bsse)) {
          return usage(std::string("invalid bsse ") + single_quoted(optarg) +
                       ": nocp, cp or vmfc, or several of them once each (cp,nocp,vmfc)");
        }
        break;
      case 'q':
        o.charges = optarg;
        if (o.charges.empty()) return usage("--charges names no file");
        break;
      case 'o':
        o.output = optarg;
        if (!plain_folder_name(o.output)) {
          return usage(std::string("invalid output folder ") + single_quoted(optarg) +
                       ": a name without blanks around it, '*' or '?'");
        }
        break;
      case OPTION_SYSTEM:
        o.system = optarg;
        if (o.system.empty()) return usage("--system names no file");
        break;
      case OPTION_FRAGMENTS:
        o.fragments = optarg;
        if (o.fragments.empty()) return usage("--fragments names no file");
        break;
      case OPTION_TEMPLATE:
        o.template_file = optarg;
        if (o.template_file.empty()) return usage("--template names no file");
        template_given = true;
        break;
      case OPTION_LEVEL: {
        const std::string_view text(optarg);
        const std::size_t equals = text.find('=');
        LevelTemplate level;
        if (equals == std::string_view::npos ||
            !parse_level_orders(text.substr(0, equals), level.orders) ||
            equals + 1 == text.size()) {
          return usage(std::string("invalid level ") + single_quoted(optarg) +
                       ": ORDERS=TEMPLATE, ORDERS an order (3) or a range (1-2) from 1 to " +
                       std::to_string(LARGEST_ORDER));
        }
        level.file = std::string(text.substr(equals + 1));
        if (std::string why = level_file_problem(level.file); !why.empty())
          return usage("invalid level " + single_quoted(optarg) + ": " + why);
        o.levels.push_back(level);
        break;
      }
      case OPTION_SUPERSYSTEM:
        o.supersystem = optarg;
        if (o.supersystem.empty()) return usage("--supersystem names no file");
        if (std::string why = level_file_problem(o.supersystem); !why.empty())
          return usage("invalid supersystem " + single_quoted(optarg) + ": " + why);
        break;
      case OPTION_CAPS:
        if (std::string_view(optarg) != "hydrogen") {
          return usage(std::string("invalid caps ") + single_quoted(optarg) + ": hydrogen");
        }
        if (o.cut_bonds == CutBondRule::allowed) {
          return usage("--caps and --allow-cut-bonds say two things of the bonds: give one");
        }
        o.cut_bonds = CutBondRule::hydrogen_caps;
        break;
      case OPTION_ALLOW_CUT_BONDS:
        if (o.cut_bonds == CutBondRule::hydrogen_caps) {
          return usage("--caps and --allow-cut-bonds say two things of the bonds: give one");
        }
        o.cut_bonds = CutBondRule::allowed;
        break;
      case OPTION_SPIN:
        if (std::string_view(optarg) == "high") {
          o.spin = SetSpin::high;
        } else if (std::string_view(optarg) == "low") {
          o.spin = SetSpin::low;
        } else {
          return usage(std::string("invalid spin ") + single_quoted(optarg) + ": high or low");
        }
        break;
      case OPTION_MAX_JOBS: {
        const std::optional<int64_t> n = whole_integer<int64_t>(optarg);
        if (!n || *n < 1) {
          return usage(std::string("invalid maximum of jobs ") + single_quoted(optarg) +
                       ": a whole number of 1 or more");
        }
        o.max_jobs = *n;
        break;
      }
      case 't': {
        const std::optional<double> t = read_tolerance(optarg);
        if (!t) {
          return usage(std::string("invalid tolerance ") + single_quoted(optarg) +
                       ": 0 to 5 angstrom");
        }
        o.tolerance = *t;
        break;
      }
      case 'e':
      case 'r': {
        std::string rule_error;
        if (!(c == 'e' ? add_element_rule(o.rules, optarg, &rule_error)
                       : add_radius_rule(o.rules, optarg, &rule_error))) {
          return usage(rule_error);
        }
        break;
      }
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
    return usage("write reads the answers from standard input and takes no operand (" +
                 single_quoted(argv[optind]) + ")");
  }
  if (std::string problem = settle_levels(o, order_given, template_given); !problem.empty())
    return usage(problem);
  if (o.cutoffs.any && cutoffs_given > o.order - 1) {
    return usage("--cutoff gives " + std::to_string(cutoffs_given) + " cutoffs, but --order " +
                 std::to_string(o.order) + " makes sets of at most " + std::to_string(o.order) +
                 (o.order == 1 ? " monomer: give --order" : " monomers: give --order") +
                 " or fewer cutoffs");
  }
  return -1;
}

// Fails: the reason on standard error, status 2.

}  // namespace quindrelax
