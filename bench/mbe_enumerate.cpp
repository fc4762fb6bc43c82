// The set enumeration of quindrelax-mbe write on its own, as a whole run:
// a whole-system file read as the program reads it, its atoms taken as
// fragments of ATOMS contiguous atoms each (the fragments the shortcut
// "a ATOMS" defines), the monomer pairs within the cutoffs through the cell
// grid, the kept sets and the jobs. Prints the counts.
//
//   mbe_enumerate FILE ATOMS ORDER CUTOFF [BSSE]
//
// The program's fragment table holds the lines of the file times the
// fragments; 100,000 waters (300,000 lines, 100,000 fragments) are beyond
// it, so a run of write cannot define them. This measures what write does
// with them once they are defined.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "mbe/sets/jobs.h"
#include "mbe/sets/kept_sets.h"
#include "textio/errors.h"
#include "chem/system.h"

using namespace quindrelax;

namespace {

int number(const char* text) {
  int value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s FILE ATOMS ORDER CUTOFF [nocp|vmfc]\n", argv[0]);
    return 64;
  }
  report_run_errors_as_values();
  WholeSystem system;
  try {
    read_system(argv[1], system, nullptr);
  } catch (const RunStop& stop) {
    std::fprintf(stderr, "%s\n", report_line(stop).c_str());
    return 2;
  }
  const int atoms_each = number(argv[2]);
  const int order = number(argv[3]);
  double cutoff = 0;
  std::from_chars(argv[4], argv[4] + std::strlen(argv[4]), cutoff);
  const Bsse bsse = argc > 5 && std::string(argv[5]) == "vmfc" ? Bsse::vmfc : Bsse::nocp;

  Monomers monomers;
  const int32_t count = system.atoms.atom_count / atoms_each;
  for (int32_t k = 0; k < count; ++k) {
    for (int i = 1; i <= atoms_each; ++i) monomers.atoms.push_back(k * atoms_each + i);
    monomers.start.push_back(monomers.atoms.size());
  }
  std::span<const double> xyz(atom_coordinates(system.atoms, 1),
                              3 * static_cast<std::size_t>(system.atoms.atom_count));
  Cutoffs cutoffs;
  cutoffs.any = true;
  for (int k = 2; k <= LARGEST_ORDER; ++k) cutoffs.of_size[static_cast<std::size_t>(k)] = cutoff;
  PairSearch search;
  const std::vector<MonomerPair> pairs = close_monomer_pairs(xyz, monomers, cutoff, search);
  KeptSets kept;
  if (search.too_dense || !find_kept_sets(count, order, cutoffs, pairs, 10'000'000, kept)) {
    std::fprintf(stderr, "too dense, or too many sets\n");
    return 2;
  }
  const std::vector<Job> jobs = list_jobs(kept, bsse);
  std::printf("%d monomers, %zu close pairs,", count, pairs.size());
  for (int k = 2; k <= order; ++k)
    std::printf(" %lld sets of %d,", static_cast<long long>(set_count(kept, k)), k);
  std::printf(" %zu jobs\n", jobs.size());
  return 0;
}
