// quindrelax-plan: the answers of a run from the molecules of the system
// (suggest), and a replay of a run that writes nothing (check).
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "chem/atom_rules.h"
#include "chem/bonds.h"
#include "plan/check.h"
#include "plan/check_report.h"
#include "plan/convert.h"
#include "tool/cli.h"
#include "tool/text.h"
#include "plan/suggest.h"
#include "textio/errors.h"
#include "textio/records.h"

using namespace quindrelax;

namespace {

const char* const usage_text =
    "Usage: quindrelax-plan [OPTION]... suggest SYSTEM\n"
    "  or:  quindrelax-plan [OPTION]... check < ANSWERS\n"
    "  or:  quindrelax-plan [OPTION]... convert STRUCTURE [-o SYSTEM.gjf]\n"
    "Plan a quindrelax run: write the answers that make one fragment per molecule\n"
    "(suggest), or replay the run that the answers on standard input would make in\n"
    "this folder, without writing anything, and report its problems (check), or\n"
    "write the whole-system Gaussian input of a structure (convert). SYSTEM and\n"
    "STRUCTURE: a Gaussian input, an XYZ file, a PDB file or a Gaussian log.\n"
    "\n"
    "  -t, --tolerance=T   bond when 0.4 < d < r1 + r2 + T angstrom (default 0.45,\n"
    "                      at most 5); covalent radii of Cordero et al. 2008\n"
    "  -e, --element=LABEL=SYMBOL  read the atoms labelled LABEL as the element\n"
    "                      SYMBOL (or Bq, X), such as CA=C; repeatable\n"
    "  -r, --radius=SYMBOL=R  bond the element SYMBOL with radius R angstrom (0 to\n"
    "                      5; 0 bonds it to nothing), such as Na=0; repeatable\n"
    "      --json          print the answers (suggest) or the report (check) as one\n"
    "                      JSON document\n"
    "suggest:\n"
    "      --by=molecule|residue|chain  one fragment per molecule (default), or per\n"
    "                      residue or chain of a PDB file: the peptide bonds are\n"
    "                      cut, a disulfide joins its cysteines\n"
    "      --cut-disulfides  with --by residue, cut the disulfides too\n"
    "      --charges-out=FILE  write the --charges file of quindrelax-mbe: each\n"
    "                      fragment's charge at pH 7 from its residues (a new file)\n"
    "      --view=FILE.pdb  (suggest and check) write the system as a PDB file, each\n"
    "                      fragment its own residue, for VMD, PyMOL or Avogadro\n"
    "convert:\n"
    "      --route=R       the route section (default #p)\n"
    "      --title=T       the title (default: the file's name)\n"
    "      --charge=C, --multiplicity=M  the charge line (default: the log's, the\n"
    "                      PDB file's residues at pH 7, else 0 and the lowest)\n"
    "  -o, --output=FILE   write the input to FILE, a new file (default: standard\n"
    "                      output)\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "Exit status of check: 0 no problem; 1 problems, but the run would succeed;\n"
    "2 the run would fail, its fragment files would be unusable, or an input cannot\n"
    "be read. Of suggest: 0 answers that make the run succeed were written\n"
    "(warnings go to standard error); 2 the run would fail with them, or the file\n"
    "cannot be read. 64 a usage error.\n"
    "\n"
    "Example: quindrelax-plan suggest mol.gjf > answers.txt && quindrelax < answers.txt\n"
    "See quindrelax-plan(1) for the problems check reports and the JSON document.\n";

int run(int argc, char** argv) {
  double tolerance = DEFAULT_TOLERANCE;
  AtomRules rules;
  std::string rule_error;
  bool json = false;
  ConvertOptions convert;
  std::string output;
  bool convert_options = false;
  enum {
    OPTION_JSON = 1000,
    OPTION_HELP,
    OPTION_VERSION,
    OPTION_ROUTE,
    OPTION_TITLE,
    OPTION_CHARGE,
    OPTION_MULTIPLICITY,
    OPTION_BY,
    OPTION_CUT_DISULFIDES,
    OPTION_CHARGES_OUT,
    OPTION_VIEW
  };
  SuggestOptions suggesting;
  std::string view;
  bool suggest_options = false;
  static const option options[] = {
      {"tolerance", required_argument, nullptr, 't'},
      {"element", required_argument, nullptr, 'e'},
      {"radius", required_argument, nullptr, 'r'},
      {"json", no_argument, nullptr, OPTION_JSON},
      {"route", required_argument, nullptr, OPTION_ROUTE},
      {"title", required_argument, nullptr, OPTION_TITLE},
      {"charge", required_argument, nullptr, OPTION_CHARGE},
      {"multiplicity", required_argument, nullptr, OPTION_MULTIPLICITY},
      {"output", required_argument, nullptr, 'o'},
      {"by", required_argument, nullptr, OPTION_BY},
      {"cut-disulfides", no_argument, nullptr, OPTION_CUT_DISULFIDES},
      {"charges-out", required_argument, nullptr, OPTION_CHARGES_OUT},
      {"view", required_argument, nullptr, OPTION_VIEW},
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program in its messages; every other
  // message says "quindrelax-plan", however the program was started.
  name_program(argc > 0 ? argv : nullptr, PLAN_PROGRAM);
  for (;;) {
    const int c = getopt_long(argc, argv, "t:e:r:o:", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 't': {
        const std::optional<double> t = read_tolerance(optarg);
        if (!t) {
          return usage_error("", std::string("invalid tolerance ") + single_quoted(optarg) +
                                     ": a number of angstrom from 0 to 5");
        }
        tolerance = *t;
        break;
      }
      case 'e':
        if (!add_element_rule(rules, optarg, &rule_error)) return usage_error("", rule_error);
        break;
      case 'r':
        if (!add_radius_rule(rules, optarg, &rule_error)) return usage_error("", rule_error);
        break;
      case OPTION_JSON:
        json = true;
        break;
      case OPTION_ROUTE:
        convert.route = optarg;
        convert_options = true;
        if (without_leading_blanks(convert.route).substr(0, 1) != "#" ||
            convert.route.find('\n') != std::string::npos) {
          return usage_error("", std::string("invalid route ") + single_quoted(optarg) +
                                     ": one line that begins with #");
        }
        break;
      case OPTION_TITLE:
        convert.title = optarg;
        convert_options = true;
        if (only_blanks(convert.title) || convert.title.find('\n') != std::string::npos) {
          return usage_error("", "invalid title: one line that is not blank");
        }
        break;
      case OPTION_CHARGE:
        convert.charge = whole_integer<int>(optarg, Plus::taken);
        convert_options = true;
        if (!convert.charge) {
          return usage_error(
              "", std::string("invalid charge ") + single_quoted(optarg) + ": a whole number");
        }
        break;
      case OPTION_MULTIPLICITY:
        convert.multiplicity = whole_integer<int>(optarg);
        convert_options = true;
        if (!convert.multiplicity || *convert.multiplicity < 1) {
          return usage_error("", std::string("invalid multiplicity ") + single_quoted(optarg) +
                                     ": a whole number from 1");
        }
        break;
      case 'o':
        output = optarg;
        convert_options = true;
        if (output.empty()) return usage_error("", "--output names no file");
        break;
      case OPTION_BY:
        suggest_options = true;
        if (std::string_view(optarg) == "molecule") {
          suggesting.by = SplitBy::molecule;
        } else if (std::string_view(optarg) == "residue") {
          suggesting.by = SplitBy::residue;
        } else if (std::string_view(optarg) == "chain") {
          suggesting.by = SplitBy::chain;
        } else {
          return usage_error("", std::string("invalid --by ") + single_quoted(optarg) +
                                     ": molecule, residue or chain");
        }
        break;
      case OPTION_CUT_DISULFIDES:
        suggest_options = true;
        suggesting.cut_disulfides = true;
        break;
      case OPTION_CHARGES_OUT:
        suggest_options = true;
        suggesting.charges_out = optarg;
        if (suggesting.charges_out.empty()) return usage_error("", "--charges-out names no file");
        break;
      case OPTION_VIEW:
        view = optarg;
        if (view.empty()) return usage_error("", "--view names no file");
        break;
      case OPTION_HELP:
        write_out(stdout, usage_text);
        return finish(0);
      case OPTION_VERSION:
        return print_version();
      default:  // getopt_long has said what was wrong
        return usage_error("", "");
    }
  }
  if (optind >= argc) {
    return usage_error("", "missing command: suggest SYSTEM, check, or convert STRUCTURE");
  }
  const std::string_view command = argv[optind];
  const int operands = argc - optind - 1;
  report_run_errors_as_values();
  if (command == "convert") {
    if (operands != 1) return usage_error("", "convert takes one structure file");
    const ConvertResult result = convert_structure(argv[optind + 1], convert);
    for (const std::string& w : result.warnings) say_error(w);
    if (!result.refusal.empty()) {
      say_error(result.refusal);
      return finish(2);
    }
    if (output.empty()) {
      write_out(stdout, result.input);
      return finish(0);
    }
    if (const std::string why = write_new_output(output, result.input); !why.empty()) {
      say_error(why);
      return finish(2);
    }
    return finish(0);
  }
  if (suggest_options && command != "suggest") {
    return usage_error("", "--by, --cut-disulfides and --charges-out are options of suggest");
  }
  if (convert_options) {
    return usage_error("",
                       "--route, --title, --charge, --multiplicity and --output are "
                       "options of convert");
  }
  if (command == "suggest") {
    if (operands != 1) return usage_error("", "suggest takes one whole-system file");
    suggesting.view = view;
    SuggestResult result = suggest(argv[optind + 1], tolerance, rules, json, suggesting);
    // The files beside the answers first: answers are written only when
    // they are.
    if (!result.view.empty()) {
      if (std::string why = write_new_output(view, result.view); !why.empty()) {
        result.stops.push_back(std::move(why));
        result.answers.clear();
        result.charges.clear();
        result.status = 2;
      }
    }
    if (!result.charges.empty()) {
      if (std::string why = write_new_output(suggesting.charges_out, result.charges);
          !why.empty()) {
        result.stops.push_back(std::move(why));
        result.answers.clear();
        result.status = 2;
      }
    }
    // The document holds the problems and the stops; the answers come with
    // their messages on standard error.
    write_out(stdout, json ? suggest_json(result) : result.answers);
    if (!json) write_out(stderr, suggest_messages(result));
    return finish(result.status);
  }
  if (command == "check") {
    if (operands != 0) {
      return usage_error("", "check reads the answers from standard input and takes no operand");
    }
    // Answers typed at a terminal: say what is awaited instead of waiting
    // silently.
    if (isatty(STDIN_FILENO) == 1) {
      say_error("reading the answers from the terminal; end with Ctrl-D");
    }
    // The run is fed these answers the same way (quindrelax < answers.txt),
    // so a fragment file that is the answers file is refused as the run
    // refuses it.
    note_answers_file();
    std::string picture;
    const CheckResult result = check_run(tolerance, rules, view.empty() ? nullptr : &picture);
    if (!view.empty()) {
      if (picture.empty()) {
        say_error(view + ": no picture: the replay did not define every fragment");
      } else if (std::string why = write_new_output(view, picture); !why.empty()) {
        say_error(why);
        return finish(2);
      }
    }
    write_out(stdout, json ? check_json(result) : check_text(result));
    return finish(check_status(result));
  }
  return usage_error("",
                     "unknown command " + single_quoted(command) + ": suggest, check or convert");
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_limit();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    say_error("memory exhausted");
    return 2;
  } catch (const RunStop& stop) {
    // A run error outside the replay (reading an input the tool itself needs).
    say_error(report_line(stop));
    return 2;
  }
}
