// The kind of energy of a route.
#include "mbe/folder/route_energy.h"

#include <algorithm>
#include <array>
#include <vector>

#include "chem/charge_line.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

struct Method {
  std::string_view name;  // lower case
  std::string_view kind;  // empty: refused, why below
  std::string_view why;
};

constexpr std::string_view NOT_ONE_ENERGY =
    "its energy is not one value of the log that collect can take for it";

// Methods by name, lower case, options in parentheses part of the name.
constexpr std::array METHODS = {
    Method{"hf", "scf", ""},
    Method{"mp2", "mp2", ""},
    Method{"mp3", "mp3", ""},
    Method{"mp4(dq)", "mp4(dq)", ""},
    Method{"mp4(sdq)", "mp4(sdq)", ""},
    Method{"mp4", "mp4(sdtq)", ""},
    Method{"mp4(sdtq)", "mp4(sdtq)", ""},
    Method{"mp5", "MP5", ""},
    Method{"ccd", "CCD", ""},
    Method{"ccsd", "CCSD", ""},
    Method{"ccsd(t)", "ccsd(t)", ""},
    Method{"qcisd", "QCISD", ""},
    Method{"qcisd(t)", "QCISD(T)", ""},
    Method{"bd", "BD", ""},
    Method{"bd(t)", "BD(T)", ""},
    Method{"am1", "scf", ""},
    Method{"pm3", "scf", ""},
    Method{"pm6", "scf", ""},
    Method{"pm7", "scf", ""},
    Method{"b2plyp", "double-hybrid", ""},
    Method{"b2plypd", "double-hybrid", ""},
    Method{"b2plypd3", "double-hybrid", ""},
    Method{"mpw2plyp", "double-hybrid", ""},
    Method{"mpw2plypd", "double-hybrid", ""},
    Method{"dsdpbep86", "double-hybrid", ""},
    Method{"pbe0dh", "double-hybrid", ""},
    Method{"pbeqidh", "double-hybrid", ""},
    Method{"cis", "", "it computes excited states"},
    Method{"cis(d)", "", "it computes excited states"},
    Method{"td", "", "it computes excited states"},
    Method{"tda", "", "it computes excited states"},
    Method{"eomccsd", "", "it computes excited states"},
    Method{"zindo", "", "it computes excited states"},
    Method{"sac-ci", "", "it computes excited states"},
    Method{"casscf", "", NOT_ONE_ENERGY},
    Method{"gvb", "", NOT_ONE_ENERGY},
    Method{"cisd", "", NOT_ONE_ENERGY},
    Method{"amber", "", "it is molecular mechanics, without an SCF"},
    Method{"uff", "", "it is molecular mechanics, without an SCF"},
    Method{"dreiding", "", "it is molecular mechanics, without an SCF"},
};

// Density functionals that are one name.
constexpr std::array FUNCTIONALS = {
    "b3lyp",     "b3p86",       "b3pw91",
    "b1b95",     "b1lyp",       "mpw1pw91",
    "mpw1lyp",   "mpw1pbe",     "mpw3pbe",
    "b98",       "b971",        "b972",
    "pbe1pbe",   "pbe0",        "hseh1pbe",
    "hse2pbe",   "hse1pbe",     "pbeh1pbe",
    "o3lyp",     "tpssh",       "bmk",
    "m05",       "m052x",       "m06",
    "m06hf",     "m062x",       "m06l",
    "m08hx",     "m11",         "m11l",
    "mn12l",     "mn12sx",      "mn15",
    "mn15l",     "n12",         "n12sx",
    "sogga11",   "sogga11x",    "x3lyp",
    "bhandh",    "bhandhlyp",   "apfd",
    "apf",       "thcthhyb",    "wb97",
    "wb97x",     "wb97xd",      "cam-b3lyp",
    "b97d",      "b97d3",       "vsxc",
    "hcth",      "hcth93",      "hcth147",
    "hcth407",   "tpsstpss",    "revtpssrevtpss",
    "svwn",      "svwn5",       "lsda",
    "b3lyp5",    "lc-wpbe",     "lc-wpbeh",
    "wpbehpbe",  "lc-blyp",     "lc-bp86",
    "lc-pbepbe", "lc-tpsstpss",
};

// Functionals named by their exchange and correlation parts (BLYP, PBEPBE).
constexpr std::array EXCHANGE = {"s", "xa",   "b",       "pw91", "mpw",  "g96",   "pbe",
                                 "o", "tpss", "revtpss", "brx",  "pkzb", "wpbeh", "pbeh"};
constexpr std::array CORRELATION = {"vwn",  "vwn5",    "lyp",  "pl",  "p86",  "pw91", "b95",  "pbe",
                                    "tpss", "revtpss", "kcis", "brc", "pkzb", "vp86", "v5lyp"};

// Words that are methods of their own kind, refused.
bool refused_family(std::string_view m, std::string& why) {
  if (m.starts_with("oniom")) {
    why = "ONIOM mixes the energies of its layers";
    return true;
  }
  for (std::string_view composite :
       {"g1", "g2", "g2mp2", "g3", "g3mp2", "g3b3", "g3mp2b3", "g4", "g4mp2"}) {
    if (m == composite) {
      why = "a composite method's energy is a sum of several computations";
      return true;
    }
  }
  if (m.starts_with("cbs-") || m.starts_with("w1")) {
    why = "a composite method's energy is a sum of several computations";
    return true;
  }
  if (m.starts_with("td(") || m.starts_with("td=") || m.starts_with("cis(") ||
      m.starts_with("cis=") || m.starts_with("eomccsd") || m.starts_with("sac-ci") ||
      m.starts_with("zindo")) {
    why = "it computes excited states";
    return true;
  }
  if (m.starts_with("casscf") || m.starts_with("cas(") || m.starts_with("gvb")) {
    why = std::string(NOT_ONE_ENERGY);
    return true;
  }
  return false;
}

bool is_functional(std::string_view m) {
  if (std::find(FUNCTIONALS.begin(), FUNCTIONALS.end(), m) != FUNCTIONALS.end()) return true;
  for (std::string_view x : EXCHANGE) {
    if (!m.starts_with(x)) continue;
    const std::string_view c = m.substr(x.size());
    if (std::find(CORRELATION.begin(), CORRELATION.end(), c) != CORRELATION.end()) return true;
  }
  return false;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// The method of a word of the route without its reference (R, U, RO) and
// its kind: true when the word is a method.
bool method_of(std::string_view word, RouteEnergy& found) {
  const std::string w = lower(word);
  // Options of a method in parentheses count only where they change the
  // method (MP4(SDQ), CCSD(T), QCISD(T), BD(T)); "MP2(Full)" is MP2.
  for (std::string_view reference : {"", "r", "u", "ro"}) {
    if (!std::string_view(w).starts_with(reference)) continue;
    const std::string m = w.substr(reference.size());
    const std::string base = m.substr(0, m.find_first_of("(="));
    std::string why;
    if (refused_family(m, why)) {
      found = {std::string(word), "", why};
      return true;
    }
    const auto named = [&](std::string_view name) {
      for (const Method& method : METHODS) {
        if (method.name == name) {
          found = {std::string(word), std::string(method.kind), std::string(method.why)};
          return true;
        }
      }
      return false;
    };
    if (named(m)) return true;
    // The options of a method that changes its kind: "CCSD(T,MaxCyc=99)".
    for (std::string_view with : {"ccsd(t", "qcisd(t", "bd(t", "mp4(sdq", "mp4(dq", "mp4(sdtq"}) {
      if (m.starts_with(with) &&
          (m.size() == with.size() || m[with.size()] == ',' || m[with.size()] == ')'))
        return named(std::string(with) + ")");
    }
    // Other options leave the method as it is: "MP2(Full)" is MP2.
    if (base != m && base.find('(') == std::string::npos && named(base)) return true;
    if (is_functional(base)) {
      found = {std::string(word), "scf", ""};
      return true;
    }
  }
  return false;
}

// The words of a route: split at blanks outside parentheses, so that
// "iop(3/33=1,3 3/36=-1)" or "opt=(calcfc, tight)" is one word.
std::vector<std::string_view> route_words(std::string_view route) {
  std::vector<std::string_view> out;
  int depth = 0;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= route.size(); ++i) {
    const bool end = i == route.size();
    const char c = end ? ' ' : route[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    const bool blank = c == ' ' || c == '\t';
    if (blank && (depth == 0 || end)) {
      if (start != std::string_view::npos) out.push_back(route.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = i;
    }
  }
  return out;
}

// A word before a slash that names a basis set, not a method ("6-31G(d)/
// Auto", "Def2SVP/W06").
bool basis_like(std::string_view word) {
  const std::string w = lower(word);
  if (w.empty() || !(w[0] >= 'a' && w[0] <= 'z')) return true;
  for (std::string_view family :
       {"sto-",  "cc-",  "aug-", "def2", "lanl", "sdd", "gen", "dgdzvp", "tzvp", "svp",  "qzvp",
        "midix", "cbsb", "ugbs", "d95",  "shc",  "cep", "epr", "jun-",   "jul-", "may-", "apr-"}) {
    if (w.starts_with(family)) return true;
  }
  return false;
}

}  // namespace

RouteEnergy route_energy(std::string_view route) {
  std::vector<RouteEnergy> methods;
  std::string unknown;
  for (std::string_view word : route_words(route)) {
    // "#p", "#", "#B3LYP/Gen": the route's mark, and a word after it.
    while (word.starts_with("#")) word.remove_prefix(1);
    if (!word.empty() &&
        (word[0] == 'p' || word[0] == 'P' || word[0] == 'n' || word[0] == 'N' || word[0] == 't' ||
         word[0] == 'T') &&
        word.size() == 1)
      continue;
    if (word.empty()) continue;
    const std::string w = lower(word);
    if (w.starts_with("iop")) continue;  // iop(3/33=1): not a method and a basis
    // The model of an energy: "method/basis", "method/basis//method/basis"
    // (the energy of the first on the geometry of the second).
    std::string_view head = word.substr(0, word.find("//"));
    const std::size_t slash = head.find('/');
    const bool has_basis = slash != std::string_view::npos;
    const std::string_view candidate = has_basis ? head.substr(0, slash) : head;
    RouteEnergy found;
    if (method_of(candidate, found)) {
      methods.push_back(found);
    } else if (has_basis && unknown.empty() && !basis_like(candidate)) {
      unknown = std::string(candidate);
    }
  }
  if (!unknown.empty() && methods.empty())
    return {unknown, "", "the method " + unknown + " is not in collect's table of routes"};
  if (methods.empty()) return {"HF", "scf", ""};  // no method: Gaussian's default
  // A refused method says why, whatever else the route names.
  for (const RouteEnergy& m : methods)
    if (m.kind.empty()) return m;
  for (std::size_t i = 1; i < methods.size(); ++i) {
    if (lower(methods[i].method) != lower(methods[0].method))
      return {methods[0].method + " " + methods[i].method, "",
              "the route names two methods, " + methods[0].method + " and " + methods[i].method};
  }
  if (!unknown.empty())
    return {methods[0].method, "",
            "the route names " + methods[0].method + " and " + unknown +
                ", which is not in collect's table of routes"};
  return methods[0];
}

namespace {

// The job steps of input and its lines (without their CR).
JobSteps read_steps(std::string_view input, std::vector<std::string_view>& lines) {
  JobSteps steps;
  while (!input.empty()) {
    const std::size_t lf = input.find('\n');
    std::string_view line = input.substr(0, lf);
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    read_step_line(steps, line);
  }
  end_job_steps(steps);
  return steps;
}

// The route section from line route_line (from 1) to the first blank line.
std::string route_at(const std::vector<std::string_view>& lines, int64_t route_line) {
  std::string route;
  for (auto i = static_cast<std::size_t>(route_line - 1); i < lines.size(); ++i) {
    if (only_blanks(lines[i])) break;
    if (!route.empty()) route += ' ';
    route += lines[i];
  }
  return route;
}

}  // namespace

std::vector<std::string> step_routes(std::string_view input) {
  std::vector<std::string_view> lines;
  const JobSteps steps = read_steps(input, lines);
  std::vector<std::string> routes;
  for (const JobStep& step : steps.steps)
    if (step.route_line != 0) routes.push_back(route_at(lines, step.route_line));
  return routes;
}

std::string last_route(std::string_view input) {
  std::vector<std::string_view> lines;
  const JobSteps steps = read_steps(input, lines);
  if (steps.steps.empty() || steps.steps.back().route_line == 0) return {};
  return route_at(lines, steps.steps.back().route_line);
}

bool route_moves_atoms(std::string_view route) {
  constexpr std::array<std::string_view, 8> MOVING = {"opt",    "fopt", "popt", "irc",
                                                      "ircmax", "scan", "admp", "bomd"};
  for (std::string_view word : words(route, LINE_BLANKS)) {
    // "#opt": the route's first word may hold a keyword after its #.
    if (word.starts_with('#')) word.remove_prefix(1);
    const std::string_view name = word.substr(0, word.find_first_of("=(:"));
    for (std::string_view m : MOVING)
      if (equal_ignoring_case(name, m)) return true;
  }
  return false;
}

std::string route_moving_atoms(std::string_view input) {
  for (std::string& route : step_routes(input))
    if (route_moves_atoms(route)) return route;
  return {};
}

}  // namespace quindrelax
