// The fragments of a protein by residue or by chain.
#include "plan/residue_fragments.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

namespace quindrelax {

namespace {

// Splits a protein into fragments by grouping atoms into residues or chains, then merging groups
// whose bonds may not be cut. The merging is a union-find over group numbers: find_root follows
// parents to the root and shortens the path as it goes, and join links two roots. split_residues
// first numbers the groups, then sorts the bonds between them into cuts and joins, and reads the
// fragments off the roots only once all bonds have been seen. Bonds and groups count atoms from 0,
// while the fragments handed out count from 1.
int32_t find_root(std::vector<int32_t>& parent, int32_t x) {
  while (parent[static_cast<std::size_t>(x)] != x) {
    parent[static_cast<std::size_t>(x)] =
        parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    x = parent[static_cast<std::size_t>(x)];
  }
  return x;
}

void join(std::vector<int32_t>& parent, int32_t a, int32_t b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a == b) return;
  // The lower number is the root: fragments keep the order of first atoms.
  if (a < b) {
    parent[static_cast<std::size_t>(b)] = a;
  } else {
    parent[static_cast<std::size_t>(a)] = b;
  }
}

}  // namespace

// Bonds must hold atom indices from 0 that are below the atom count, since they index the group
// table directly.
ResidueSplit split_residues(const WholeSystem& s, const std::vector<Bond>& bonds, SplitBy by,
                            bool cut_disulfides) {
  ResidueSplit out;
  const int32_t count = s.atoms.atom_count;
  // The group of every atom: its residue, or its chain (translation
  // vectors, after the residues, have none).
  std::vector<int32_t> group(static_cast<std::size_t>(count), -1);
  std::vector<std::string> names;
  // Maps a key to its group number, which is also its position in names. Atoms with an equal key
  // share a group even when other residues stand between them in the file.
  std::map<std::tuple<char, int32_t, char, std::string>, int32_t> index;
  for (std::size_t a = 0; a < s.residues.size() && a < group.size(); ++a) {
    const ResidueAtom& r = s.residues[a];
    // By chain, the other parts of the key are held constant, so only the chain letter tells
    // groups apart.
    const auto key = by == SplitBy::chain
                         ? std::make_tuple(r.chain, 0, ' ', std::string())
                         : std::make_tuple(r.chain, r.residue_number, r.insertion, r.residue_name);
    auto [it, added] = index.try_emplace(key, static_cast<int32_t>(names.size()));
    if (added) {
      names.push_back(by == SplitBy::chain
                          ? "chain " + std::string(1, r.chain == ' ' ? '-' : r.chain)
                          : r.residue_name + " " + std::to_string(r.residue_number) +
                                (r.insertion == ' ' ? "" : std::string(1, r.insertion)) +
                                (r.chain == ' ' ? "" : " " + std::string(1, r.chain)));
    }
    group[a] = it->second;
  }
  // Each group starts as its own root; with no joins, every residue or chain stays a fragment.
  std::vector<int32_t> parent(names.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto atom_name = [&](int32_t a) -> const std::string& {
    return s.residues[static_cast<std::size_t>(a)].atom_name;
  };
  auto element = [&](int32_t a) { return s.elements[static_cast<std::size_t>(a)].Z; };
  for (const Bond& b : bonds) {
    const int32_t gi = group[static_cast<std::size_t>(b.i)],
                  gj = group[static_cast<std::size_t>(b.j)];
    // Bonds inside one group need no decision, so by chain a disulfide within a chain is neither
    // counted nor cut. The test for -1 must come before the atom names are read, as atoms without
    // a residue have no entry there.
    if (gi < 0 || gj < 0 || gi == gj) continue;
    // The bond may list its atoms in either order, so both are tried. Name and element must both
    // agree.
    const bool peptide =
        (atom_name(b.i) == "C" && atom_name(b.j) == "N" && element(b.i) == 6 &&
         element(b.j) == 7) ||
        (atom_name(b.j) == "C" && atom_name(b.i) == "N" && element(b.j) == 6 && element(b.i) == 7);
    const bool disulfide = element(b.i) == 16 && element(b.j) == 16;
    if (disulfide) ++out.disulfides;
    if (peptide || (disulfide && cut_disulfides)) {
      out.cuts.push_back(b);
      continue;
    }
    join(parent, gi, gj);
  }
  // Cuts inside a fragment that other bonds have joined are no cuts.
  std::erase_if(out.cuts, [&](const Bond& b) {
    // This has to wait until every bond is seen, as a later bond can join two groups already cut.
    // If residues 5 and 6 share a peptide bond and also an uncut disulfide, both have one root and
    // the peptide bond leaves the cuts.
    return find_root(parent, group[static_cast<std::size_t>(b.i)]) ==
           find_root(parent, group[static_cast<std::size_t>(b.j)]);
  });
  std::map<int32_t, std::size_t> fragment_of_root;
  for (int32_t a = 0; a < count; ++a) {
    if (group[static_cast<std::size_t>(a)] < 0 || is_translation(s, a + 1)) continue;
    const int32_t root = find_root(parent, group[static_cast<std::size_t>(a)]);
    // The current size is the index of the fragment that is appended just below when the root is
    // new; fragments and residues grow together and share that index.
    auto [it, added] = fragment_of_root.try_emplace(root, out.fragments.size());
    if (added) {
      out.fragments.emplace_back();
      out.residues.emplace_back();
    }
    out.fragments[it->second].push_back(a + 1);
    std::vector<std::string>& residues = out.residues[it->second];
    const std::string& name = names[static_cast<std::size_t>(group[static_cast<std::size_t>(a)])];
    // Atoms of joined residues can alternate in the file, so the whole list is searched, not just
    // its last name.
    if (std::find(residues.begin(), residues.end(), name) == residues.end()) {
      residues.push_back(name);
    }
  }
  return out;
}

}  // namespace quindrelax
