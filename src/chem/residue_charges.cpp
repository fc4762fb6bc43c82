// The charges of a protein's residues at pH 7.
#include "chem/residue_charges.h"

#include <map>
#include <tuple>

namespace quindrelax {

namespace {

struct Known {
  std::string_view name;
  int charge;
  bool amino_acid;
};

constexpr Known KNOWN[] = {
    // The standard amino acids and their named protonation states.
    {"ALA", 0, true},
    {"ARG", 1, true},
    {"ASN", 0, true},
    {"ASP", -1, true},
    {"ASH", 0, true},
    {"CYS", 0, true},
    {"CYX", 0, true},
    {"CYM", -1, true},
    {"GLN", 0, true},
    {"GLU", -1, true},
    {"GLH", 0, true},
    {"GLY", 0, true},
    {"HIS", 0, true},
    {"HID", 0, true},
    {"HIE", 0, true},
    {"HIP", 1, true},
    {"HSD", 0, true},
    {"HSE", 0, true},
    {"HSP", 1, true},
    {"ILE", 0, true},
    {"LEU", 0, true},
    {"LYS", 1, true},
    {"LYN", 0, true},
    {"MET", 0, true},
    {"PHE", 0, true},
    {"PRO", 0, true},
    {"SER", 0, true},
    {"THR", 0, true},
    {"TRP", 0, true},
    {"TYR", 0, true},
    {"VAL", 0, true},
    // The caps of a chain: the chain's terminus is the cap, neutral.
    {"ACE", 0, true},
    {"NME", 0, true},
    {"NMA", 0, true},
    {"NH2", 0, true},
    // Water.
    {"HOH", 0, false},
    {"WAT", 0, false},
    {"SOL", 0, false},
    {"TIP3", 0, false},
    {"TIP", 0, false},
    {"DOD", 0, false},
    // The common ions, by their PDB and force-field names.
    {"NA", 1, false},
    {"K", 1, false},
    {"LI", 1, false},
    {"SOD", 1, false},
    {"POT", 1, false},
    {"CL", -1, false},
    {"BR", -1, false},
    {"CLA", -1, false},
    {"CA", 2, false},
    {"MG", 2, false},
    {"ZN", 2, false},
    {"CAL", 2, false},
};

const Known* find_known(std::string_view name) {
  for (const Known& k : KNOWN) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

bool is_cap(std::string_view name) {
  return name == "ACE" || name == "NME" || name == "NMA" || name == "NH2";
}

}  // namespace

std::optional<int> residue_charge(std::string_view name) {
  if (const Known* k = find_known(name)) return k->charge;
  return std::nullopt;
}

bool is_amino_acid(std::string_view name) {
  const Known* k = find_known(name);
  return k != nullptr && k->amino_acid;
}

std::vector<ChargedResidue> residue_charges(const std::vector<ResidueAtom>& atoms) {
  std::vector<ChargedResidue> residues;
  std::map<std::tuple<char, int32_t, char, std::string>, std::size_t> index;
  std::vector<char> chain_of;
  for (std::size_t a = 0; a < atoms.size(); ++a) {
    const ResidueAtom& r = atoms[a];
    const auto key = std::make_tuple(r.chain, r.residue_number, r.insertion, r.residue_name);
    auto [it, added] = index.try_emplace(key, residues.size());
    if (added) {
      ChargedResidue c;
      c.name = r.residue_name + " " + std::to_string(r.residue_number) +
               (r.insertion == ' ' ? "" : std::string(1, r.insertion)) +
               (r.chain == ' ' ? "" : " " + std::string(1, r.chain));
      residues.push_back(std::move(c));
      chain_of.push_back(r.chain);
    }
    ChargedResidue& c = residues[it->second];
    c.atoms.push_back(static_cast<int32_t>(a) + 1);
    if (r.has_formal_charge) {
      if (!c.formal) c.charge = 0;
      c.formal = true;
      c.charge += r.formal_charge;
    }
  }
  // The termini: the first and last link of each chain.
  std::map<char, std::pair<std::size_t, std::size_t>> ends;
  for (std::size_t k = 0; k < residues.size(); ++k) {
    const std::string& name =
        atoms[static_cast<std::size_t>(residues[k].atoms[0] - 1)].residue_name;
    if (!is_amino_acid(name)) continue;
    auto [it, added] = ends.try_emplace(chain_of[k], k, k);
    if (!added) it->second.second = k;
  }
  for (const auto& [chain, span] : ends) {
    (void)chain;
    residues[span.first].n_terminus = true;
    residues[span.second].c_terminus = true;
  }
  for (ChargedResidue& c : residues) {
    if (c.formal) {
      c.known = true;
      continue;
    }
    const std::string& name = atoms[static_cast<std::size_t>(c.atoms[0] - 1)].residue_name;
    const std::optional<int> q = residue_charge(name);
    if (!q) continue;
    c.known = true;
    c.charge = *q;
    if (!is_cap(name)) {
      if (c.n_terminus) c.charge += 1;
      if (c.c_terminus) c.charge -= 1;
    }
  }
  return residues;
}

}  // namespace quindrelax
