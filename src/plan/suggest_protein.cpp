// suggest on a protein: fragments by residue or chain, charges at pH 7.
#include "plan/suggest_protein.h"

#include <algorithm>
#include <map>

#include "chem/residue_charges.h"
#include "tool/plural.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

std::string_view by_word(SplitBy by) {
  return by == SplitBy::chain ? "chain" : "residue";
}

std::string signed_text(int q) {
  return (q > 0 ? "+" : "") + std::to_string(q);
}

}  // namespace

bool protein_fragments(SuggestResult& r, const WholeSystem& system, const std::vector<Bond>& bonds,
                       const SuggestOptions& o, std::vector<std::vector<int32_t>>& fragments,
                       std::vector<Bond>& cuts) {
  if (o.by == SplitBy::molecule) return true;
  if (system.residues.empty()) {
    r.stops.push_back(file_place(system.name) + "--by " + std::string(by_word(o.by)) +
                      " needs the residues of a PDB file, and this is " +
                      std::string(format_name(system.format)));
    r.status = 2;
    return false;
  }
  ResidueSplit split = split_residues(system, bonds, o.by, o.cut_disulfides);
  fragments = std::move(split.fragments);
  int64_t peptide = 0, disulfide_cuts = 0;
  for (const Bond& b : split.cuts) {
    if (system.elements[static_cast<std::size_t>(b.i)].Z == 16) {
      ++disulfide_cuts;
    } else {
      ++peptide;
    }
  }
  std::string note = file_place(system.name) +
                     plural(static_cast<int64_t>(fragments.size()), "fragment", "fragments") +
                     " by " + std::string(by_word(o.by)) + "; " + std::to_string(peptide) +
                     (peptide == 1 ? " peptide bond is cut" : " peptide bonds are cut");
  if (split.disulfides > 0) {
    note += o.cut_disulfides ? ", and " + std::to_string(disulfide_cuts) + " disulfide bonds"
                             : "; " + std::to_string(split.disulfides) +
                                   (split.disulfides == 1 ? " disulfide joins its cysteines"
                                                          : " disulfides join their cysteines");
  }
  if (!split.cuts.empty()) note += " (quindrelax-mbe write --caps hydrogen caps the cuts)";
  cuts = split.cuts;
  r.notes.push_back(std::move(note));
  return true;
}

std::string charges_file_text(SuggestResult& r, const WholeSystem& system) {
  if (system.residues.empty()) {
    r.stops.push_back(file_place(system.name) +
                      "--charges-out needs the residues of a PDB file, and this is " +
                      std::string(format_name(system.format)));
    r.status = 2;
    return {};
  }
  const std::vector<ChargedResidue> residues = residue_charges(system.residues);
  std::map<int32_t, std::size_t> fragment_of;  // atom -> fragment
  for (std::size_t k = 0; k < r.fragments.size(); ++k) {
    for (int32_t a : r.fragments[k]) fragment_of[a] = k;
  }
  struct Sum {
    int charge = 0;
    bool known = true;
    std::vector<std::string> parts;
  };
  std::vector<Sum> sums(r.fragments.size());
  std::vector<std::string> unknown;
  for (const ChargedResidue& c : residues) {
    const auto first = fragment_of.find(c.atoms[0]);
    if (first == fragment_of.end()) continue;
    bool whole = true;
    for (int32_t a : c.atoms) {
      const auto f = fragment_of.find(a);
      whole = whole && f != fragment_of.end() && f->second == first->second;
    }
    Sum& s = sums[first->second];
    std::string part = c.name;
    if (c.n_terminus && c.c_terminus) {
      part += " (both termini)";
    } else if (c.n_terminus) {
      part += " (N terminus)";
    } else if (c.c_terminus) {
      part += " (C terminus)";
    }
    if (!whole) {
      // Any of the fragments may hold the residue's charged group: none of
      // their charges is known.
      part += " split between fragments";
      std::vector<std::size_t> holding;
      for (int32_t a : c.atoms) {
        const auto f = fragment_of.find(a);
        if (f != fragment_of.end() &&
            std::find(holding.begin(), holding.end(), f->second) == holding.end()) {
          holding.push_back(f->second);
        }
      }
      for (std::size_t k : holding) {
        if (k == first->second) continue;
        sums[k].known = false;
        sums[k].parts.push_back(part);
      }
      s.known = false;
      unknown.push_back(c.name + " (its atoms are in more than one fragment)");
    } else if (!c.known) {
      s.known = false;
      part += " unknown";
      unknown.push_back(c.name);
    } else {
      s.charge += c.charge;
      if (c.charge != 0) part += " " + signed_text(c.charge);
      if (c.formal) part += " (formal charges)";
    }
    s.parts.push_back(std::move(part));
  }
  std::string out = "# charges at pH 7 of the fragments of " + c_name(system.name) +
                    ", by fragment number (quindrelax-plan suggest --charges-out)\n";
  int whole_charge = 0;
  bool all_known = true;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    const Sum& s = sums[k];
    std::string names;
    for (const std::string& p : s.parts) names += (names.empty() ? "" : ", ") + p;
    if (s.known) {
      out += std::to_string(k + 1) + " " + std::to_string(s.charge) + "  # " + names + "\n";
      whole_charge += s.charge;
    } else {
      out += "# " + std::to_string(k + 1) + " ?  # " + names + ": give this fragment's charge\n";
      all_known = false;
    }
  }
  out += all_known
             ? "# the whole system: " + signed_text(whole_charge) + "\n"
             : "# the whole system: the known fragments give " + signed_text(whole_charge) + "\n";
  for (const std::string& u : unknown) {
    r.notes.push_back(file_place(system.name) + "no charge is known of the residue " + u +
                      ": its fragment's line of the charges file is left for you to write");
  }
  return out;
}

}  // namespace quindrelax
