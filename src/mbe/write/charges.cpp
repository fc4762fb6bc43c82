// The --charges file and the charges, multiplicities and electrons it gives.
#include "mbe/write/charges.h"

#include <algorithm>
#include <set>

#include "tool/plural.h"
#include "tool/ranges.h"
#include "mbe/folder/bounded_read.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// Turns the text of a charges file into rules, the rules into a charge, multiplicity and electron
// count per monomer, and these into the totals of a job or into sentences about charges that do
// not fit. Reading goes down from the file to a line and its selector and numbers, and stops at
// the first bad line, whose reason travels back up through why. Rules are read without knowing the
// monomers, so a fragment number that is too high comes out in monomer_spins. charge_problems and
// job_spin need the spins that monomer_spins filled, in the order of the facts.
constexpr std::string_view LINE_FORM =
    "write SELECTOR CHARGE [MULTIPLICITY], for example \"Na 1\", \"3-17 -1\" or \"25 0 2\"";

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

// A whole decimal integer, the sign optional ("+1", "-2", "0").
bool whole_number(std::string_view text, int32_t& value) {
  const std::optional<int32_t> given = whole_integer<int32_t>(text, Plus::taken);
  if (given) value = *given;
  return given.has_value();
}

// Fragment numbers and multiplicities must start with a digit, so "+3", which whole_number takes
// for a charge, is refused here.
bool fragment_number(std::string_view text, int32_t& value) {
  return !text.empty() && is_digit(text[0]) && whole_number(text, value);
}

// The match is exact in case and 0 means no such symbol, which is free for that use because atomic
// numbers start at 1.
int element_number(std::string_view symbol) {
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    if (element_symbol(Z) == symbol) return Z;
  }
  return 0;
}

// "C8H15N2", "BF4", "OH2": symbols written as the periodic table writes
// them, each followed by its count when more than one; a symbol may come
// again ("CH3CH2OH"). False with why set for a text that is none.
bool read_formula(std::string_view text, std::vector<std::pair<int32_t, int64_t>>& elements,
                  std::string& why) {
  // Indexed by atomic number, so a symbol that comes again adds to its earlier count: "CH3CH2OH"
  // gives C 1+1=2, H 3+2+1=6 and O 1.
  std::array<int64_t, LAST_ELEMENT + 1> counts{};
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_upper(text[i])) {
      why = c_quoted(text) + " is not a formula: an element symbol begins with a capital letter";
      return false;
    }
    // The symbol takes all lower-case letters that follow its capital, so "Co" is one element
    // while "CO" is two.
    std::size_t j = i + 1;
    while (j < text.size() && is_lower(text[j])) ++j;
    const std::string_view symbol = text.substr(i, j - i);
    const int Z = element_number(symbol);
    if (Z == 0) {
      why = c_quoted(symbol) + " in " + c_quoted(text) + " is not an element symbol";
      return false;
    }
    std::size_t k = j;
    while (k < text.size() && is_digit(text[k])) ++k;
    int32_t count = 1;
    // No digits after the symbol leaves the count at 1; digits that are written must give at least
    // 1, so "C0" is refused, as is a count too large for 32 bits.
    if (k > j && (!whole_number(text.substr(j, k - j), count) || count < 1)) {
      why = "the count " + c_quoted(text.substr(j, k - j)) + " in " + c_quoted(text) +
            " is not a number of atoms";
      return false;
    }
    counts[static_cast<std::size_t>(Z)] += count;
    i = k;
  }
  // The pairs come out in ascending atomic number whatever order was written, the order
  // MonomerFacts keeps. Thus "OH2" and "H2O" both become (1,2), (8,1), and monomer_spins can
  // compare the lists directly.
  elements.clear();
  for (int Z = 1; Z <= LAST_ELEMENT; ++Z) {
    if (counts[static_cast<std::size_t>(Z)] > 0)
      elements.emplace_back(Z, counts[static_cast<std::size_t>(Z)]);
  }
  return true;
}

// The first character decides the kind: a digit means a number or a range, a capital a formula.
// The text must not be empty, since that character is read without a check.
bool read_selector(std::string_view text, ChargeRule& rule, std::string& why) {
  rule.selector = std::string(text);
  if (is_digit(text[0])) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
      rule.kind = ChargeRule::number;
      if (fragment_number(text, rule.first) && rule.first >= 1) {
        rule.last = rule.first;
        return true;
      }
    } else {
      // The text is split at the first dash, so "3-17" gives 3 and 17, and "5-5" is a range of
      // one. In "3--1" the second part starts with a dash, which fragment_number refuses.
      rule.kind = ChargeRule::range;
      if (fragment_number(text.substr(0, dash), rule.first) &&
          fragment_number(text.substr(dash + 1), rule.last) && rule.first >= 1) {
        if (rule.last >= rule.first) return true;
        why = "the range " + c_quoted(text) + " runs backwards: write the lower number first";
        return false;
      }
    }
    why = c_quoted(text) + " is neither a fragment number nor a range such as 3-17";
    return false;
  }
  if (is_upper(text[0])) {
    rule.kind = ChargeRule::formula;
    return read_formula(text, rule.elements, why);
  }
  why = c_quoted(text) + " is not a fragment number, a range such as 3-17 or a formula such as Na";
  return false;
}

// Fills the rule from the words of a line whose comment is already cut off. The rule may be half
// filled when this returns false; read_charge_rules then drops it.
bool read_rule(std::string_view text, ChargeRule& rule, std::string& why) {
  const std::vector<std::string_view> values = words(text);
  if (values.size() < 2 || values.size() > 3) {
    why = std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") + "; " +
          std::string(LINE_FORM);
    return false;
  }
  if (!read_selector(values[0], rule, why)) return false;
  if (!whole_number(values[1], rule.charge) || rule.charge < -LARGEST_CHARGE_VALUE ||
      rule.charge > LARGEST_CHARGE_VALUE) {
    why = "the charge " + c_quoted(values[1]) + " is not a whole number such as -1, 0 or 2";
    return false;
  }
  // Zero marks a multiplicity that was not given, which is why a written 0 is refused below
  // instead of being taken as that mark.
  rule.multiplicity = 0;
  if (values.size() == 3 && (!fragment_number(values[2], rule.multiplicity) ||
                             rule.multiplicity < 1 || rule.multiplicity > LARGEST_CHARGE_VALUE)) {
    why = "the multiplicity " + c_quoted(values[2]) + " is not a whole number of 1 or more";
    return false;
  }
  return true;
}

// Names the distinct formulas in the order the monomers first show them. Eight are listed; meeting
// a ninth adds ", ..." and ends the search.
std::string fragments_formulas(const std::vector<MonomerFacts>& facts) {
  std::set<std::string> seen;
  std::string list;
  for (const MonomerFacts& f : facts) {
    if (!seen.insert(f.formula).second) continue;
    if (seen.size() > 8) {
      list += ", ...";
      break;
    }
    if (!list.empty()) list += ", ";
    list += f.formula.empty() ? "no element" : f.formula;
  }
  return list;
}

// Fragments listed in a refusal before "and N more".
constexpr std::size_t LISTED_CANDIDATES = 8;

// The selector of a line for monomer m: its formula when no other monomer
// has that formula (so the line gives it alone), otherwise its number.
std::string selector_of(const std::vector<MonomerFacts>& facts,
                        const std::vector<MonomerSpin>& spins, std::size_t m) {
  // Compositions are compared by their element lists, and the monomer itself is left out of the
  // comparison.
  bool alone = true;
  for (std::size_t n = 0; n < facts.size() && alone; ++n) {
    if (n != m && facts[n].elements == facts[m].elements) alone = false;
  }
  // Several monomers of one formula, all odd and unnamed: one line for all.
  bool all_alike = !alone;
  // Three unnamed sodium atoms with 11 electrons each can share the selector "Na". If a line
  // already names one of them, the number is used, because a formula line would also overwrite
  // that one.
  for (std::size_t n = 0; n < facts.size() && all_alike; ++n) {
    if (facts[n].elements == facts[m].elements &&
        (spins[n].listed || spins[n].electrons % 2 == 0)) {
      all_alike = false;
    }
  }
  // A monomer without elements has no formula to write as a selector, so its number is used even
  // when it is alone.
  if (facts[m].formula.empty()) return std::to_string(m + 1);
  return alone || all_alike ? facts[m].formula : std::to_string(m + 1);
}

// The elements that are not metals: a monomer of one atom of any other
// element, or ammonium, is most likely a cation.
bool nonmetal(int Z) {
  constexpr int NONMETALS[] = {1,  2,  5,  6,  7,  8,  9,  10, 14, 15, 16,
                               17, 18, 33, 34, 35, 36, 52, 53, 54, 85, 86};
  for (int n : NONMETALS)
    if (n == Z) return true;
  return false;
}

// The charge an odd monomer most likely has as an ion: that of the whole
// system's difference when there is one, otherwise +1 for a metal atom
// alone or ammonium and -1 for anything else (a halide, a hydroxide, an
// anion of several atoms).
int32_t ion_charge(const MonomerFacts& f, int64_t difference) {
  // A known difference settles the sign and the composition is not looked at. The size of the
  // result is 1 even for a difference of 3.
  if (difference != 0) return difference > 0 ? 1 : -1;
  // The count must be 1 as well: a lone sodium atom gives +1, but two sodium atoms in one monomer
  // fall through to -1.
  if (f.elements.size() == 1 && f.elements[0].second == 1 && !nonmetal(f.elements[0].first))
    return 1;
  // A Hill formula without carbon is alphabetical, so ammonium appears as "H4N" and not as "NH4".
  if (f.formula == "H4N") return 1;
  return -1;
}

}  // namespace

// Earlier contents of rules are discarded. After a failure it holds the rules of the good lines
// before the bad one, so use it only when the result is true.
bool read_charge_rules(std::string_view text, std::string_view path, std::vector<ChargeRule>& rules,
                       std::string& error) {
  rules.clear();
  int64_t number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // place in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The comment is cut before the test for blanks, so a line holding just a comment is skipped,
    // and "Na 1 # salt" is read as "Na 1".
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    if (only_blanks(line)) continue;
    ChargeRule rule;
    rule.line = number;
    std::string why;
    if (!read_rule(line, rule, why)) {
      error = file_place(path, number) + why;
      return false;
    }
    rules.push_back(std::move(rule));
  }
  return true;
}

// A charges file has a line per fragment at most, a few dozen bytes each:
// one larger than this is not one (and /dev/zero would never end).
constexpr std::size_t LARGEST_CHARGES_FILE = 64 * 1024 * 1024;

Refused read_charges_file(const std::string& path, std::vector<ChargeRule>& rules) {
  std::string text, why;
  if (!read_regular_file(path, LARGEST_CHARGES_FILE, text, why)) {
    return Refusal{file_line(path), "cannot be read: " + why,
                   "give --charges the path of a file of lines SELECTOR CHARGE [MULTIPLICITY]"};
  }
  // The reader's sentence already begins with the path and line, so the place of the refusal stays
  // empty.
  if (!read_charge_rules(text, path, rules, why)) return Refusal{"", why, ""};
  return std::nullopt;
}

// Applies the rules first and derives electrons and missing multiplicities afterwards, because
// both depend on the charge left by the last matching rule.
bool monomer_spins(const std::vector<MonomerFacts>& facts, const std::vector<ChargeRule>& rules,
                   std::string_view path, std::vector<MonomerSpin>& spins, std::string& error) {
  const auto count = static_cast<int32_t>(facts.size());
  spins.assign(facts.size(), {});
  for (const ChargeRule& rule : rules) {
    const std::string where = file_place(path, rule.line);
    // A later rule replaces the multiplicity too, even with "not given". After "1-5 0 2" and then
    // "3 -1", fragment 3 has charge -1 and its multiplicity comes from its electrons again.
    auto set = [&](std::size_t m) {
      spins[m].charge = rule.charge;
      spins[m].multiplicity = rule.multiplicity;
      spins[m].listed = true;
    };
    if (rule.kind == ChargeRule::formula) {
      bool any = false;
      for (std::size_t m = 0; m < facts.size(); ++m) {
        if (facts[m].elements != rule.elements) continue;
        set(m);
        any = true;
      }
      if (!any) {
        error = where + "no fragment has the formula " + rule.selector + " (the fragments are " +
                fragments_formulas(facts) + "): correct the formula or remove the line";
        return false;
      }
      continue;
    }
    // Checking the upper end is enough: read_selector made sure that first is at least 1 and not
    // above last. This keeps the index k - 1 below inside spins.
    if (rule.last > count) {
      error = where + (rule.kind == ChargeRule::number ? "fragment " : "the range ") +
              rule.selector + " goes beyond the " + std::to_string(count) +
              " fragments that the answers define: correct the number or remove the line";
      return false;
    }
    for (int32_t k = rule.first; k <= rule.last; ++k) set(static_cast<std::size_t>(k - 1));
  }
  for (std::size_t m = 0; m < facts.size(); ++m) {
    MonomerSpin& s = spins[m];
    // A positive charge takes electrons away: sodium with charge 1 has 11 - 1 = 10. A hydrogen cap
    // brings one, so a CH3 monomer with one cap has 9 + 1 = 10.
    s.electrons = facts[m].protons + facts[m].caps - s.charge;
    // An unlisted monomer still holds the default multiplicity 1 and not 0, so listed has to be
    // tested as well, or an odd one would stay a singlet.
    if (s.multiplicity == 0 || !s.listed) s.multiplicity = lowest_multiplicity(s.electrons);
  }
  return true;
}

// Checks the whole system, then the sum of the charges, then the odd monomers. The second step
// leaves its suggested line and the monomer it names for the third, so the order matters.
std::vector<std::string> charge_problems(const std::vector<MonomerFacts>& facts,
                                         const std::vector<MonomerSpin>& spins,
                                         const SystemCharge& system) {
  std::vector<std::string> problems;
  if (system.stated) {
    const int64_t electrons = system.protons - system.charge;
    const int64_t m = system.multiplicity;
    if (!spin_possible(electrons, m)) {
      problems.push_back(
          system.where + "the whole system has " + plural(electrons, "electron", "electrons") +
          " (charge " + std::to_string(system.charge) + "), which multiplicity " +
          std::to_string(m) + " cannot have: correct the charge and multiplicity line of the file");
    }
  }
  int64_t sum = 0;
  for (const MonomerSpin& s : spins) sum += s.charge;
  // Zero also stands for "nothing to compare", when the file states no charge or some atoms are in
  // no monomer. With a system charge of 0 and fragments adding up to -1 the difference is +1, the
  // charge still to be placed.
  const int64_t difference = system.stated && system.whole ? system.charge - sum : 0;
  // The line that gives the difference, and the monomer it names.
  std::string difference_line;
  // One past the last monomer means no carrier, which no m in the loops below can equal.
  std::size_t carrier = facts.size();
  if (difference != 0) {
    // Odd monomers first, of them first those that are ions of the sign
    // wanted, then the others, each in the order of their numbers.
    std::vector<std::size_t> candidates;
    // ion_charge gets 0 here so that it judges by composition; given the difference it would
    // return the same sign for all monomers and the ranking would be lost. For a difference of +1,
    // an odd sodium atom ranks 0, an odd chlorine atom 1 and a water molecule 2.
    auto rank = [&](std::size_t m) {
      if (spins[m].electrons % 2 == 0) return 2;
      return (ion_charge(facts[m], 0) > 0) == (difference > 0) ? 0 : 1;
    };
    for (int r = 0; r <= 2; ++r) {
      for (std::size_t m = 0; m < facts.size(); ++m) {
        if (!spins[m].listed && rank(m) == r) candidates.push_back(m);
      }
    }
    std::string text = system.where + "the whole system has charge " +
                       std::to_string(system.charge) +
                       ", but the charges of its fragments add up to " + std::to_string(sum) +
                       " (a difference of " + std::to_string(difference) + ")";
    if (candidates.empty()) {
      text += "; every fragment is named in --charges: correct its lines";
    } else {
      text += "; the fragments that could carry it: ";
      for (std::size_t i = 0; i < candidates.size() && i < LISTED_CANDIDATES; ++i) {
        const std::size_t m = candidates[i];
        if (i > 0) text += ", ";
        text += std::to_string(m + 1) + " (" + facts[m].formula + ", " +
                plural(spins[m].electrons, "electron", "electrons") + ")";
      }
      if (candidates.size() > LISTED_CANDIDATES) {
        text += " and " + std::to_string(candidates.size() - LISTED_CANDIDATES) + " more";
      }
      const std::size_t m = candidates[0];
      // Candidates are unlisted and so have charge 0, which lets the difference itself be the new
      // charge. Sodium with a difference of 1 keeps 10 electrons and needs no multiplicity; with 2
      // it keeps 9, and the line becomes "Na 2 2".
      const int64_t electrons = spins[m].electrons - difference;
      std::string line = selector_of(facts, spins, m) + " " + std::to_string(difference);
      if (electrons % 2 != 0) {
        // The only fragment takes the whole system's multiplicity.
        line += " " + std::to_string(facts.size() == 1 && system.multiplicity % 2 == 0
                                         ? system.multiplicity
                                         : 2);
      }
      text += "; the --charges line \"" + line + "\" would give it to fragment " +
              std::to_string(m + 1);
      difference_line = line;
      carrier = m;
    }
    problems.push_back(text);
  }
  // Odd monomers no line names, together by formula.
  std::vector<bool> told(facts.size(), false);
  std::size_t groups = 0, more = 0;
  for (std::size_t m = 0; m < facts.size(); ++m) {
    if (told[m] || spins[m].listed || spins[m].electrons % 2 == 0) continue;
    std::vector<int32_t> same;
    // Starting at m is enough, as earlier members of a group would have marked this one as told.
    for (std::size_t n = m; n < facts.size(); ++n) {
      if (!told[n] && !spins[n].listed && spins[n].electrons % 2 != 0 &&
          facts[n].elements == facts[m].elements) {
        told[n] = true;
        same.push_back(static_cast<int32_t>(n + 1));
      }
    }
    // Groups past the eighth are still collected, so their monomers are marked and enter the
    // closing count once; that count is of monomers, not of groups.
    if (++groups > LISTED_CANDIDATES) {
      more += same.size();
      continue;
    }
    const std::string selector = selector_of(facts, spins, m);
    const int32_t ion = ion_charge(facts[m], difference);
    // When the carrier is the sole member of its group, the line suggested with the difference is
    // repeated, so the two sentences do not give different charges for one fragment.
    const std::string charge_line =
        m == carrier && same.size() == 1
            ? difference_line
            : selector + " " + (ion > 0 ? "+" : "") + std::to_string(ion);
    const std::string which =
        same.size() == 1 ? "fragment " + std::to_string(same[0]) : "fragments " + atom_ranges(same);
    problems.push_back(
        which + " (" + facts[m].formula + ") " + (same.size() == 1 ? "has " : "have ") +
        plural(spins[m].electrons, "electron", "electrons") + (same.size() == 1 ? "" : " each") +
        ", an odd number, and no line of --charges names " + (same.size() == 1 ? "it" : "them") +
        (same.size() == 1 ? ": give its charge (\"" : ": give their charge (\"") + charge_line +
        (same.size() == 1 ? "\") or say that it is a radical (\""
                          : "\") or say that they are radicals (\"") +
        selector + " 0 2\")");
  }
  if (more > 0) {
    problems.push_back("and " +
                       plural(static_cast<int64_t>(more), "more fragment", "more fragments") +
                       " with an odd number of electrons that no line of --charges names");
  }
  return problems;
}

// Adds the unpaired electrons, multiplicity minus 1, of the monomers numbered in real: two
// doublets give 1 + 1 + 1 = 3. An empty list gives charge 0, multiplicity 1 and no electrons.
JobSpin job_spin(const std::vector<MonomerSpin>& spins, std::span<const int32_t> real) {
  JobSpin j;
  for (int32_t k : real) {
    const MonomerSpin& s = spins[static_cast<std::size_t>(k - 1)];
    j.charge += s.charge;
    j.multiplicity += s.multiplicity - 1;
    j.electrons += s.electrons;
  }
  return j;
}

}  // namespace quindrelax
