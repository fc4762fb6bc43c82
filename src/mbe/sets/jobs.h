// The jobs of an expansion: without counterpoise one per kept set, its
// atoms real; with Valiron-Mayer function counterpoise one per kept set S and
// every non-empty subset T of S, T's atoms real and the rest of S's atoms
// ghosts. Numbered from 1 by the size of S, then S's monomer numbers, then T.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mbe/sets/kept_sets.h"

namespace quindrelax {

enum class Bsse { nocp, vmfc };

// The words of --bsse and of the manifest.
std::string_view bsse_word(Bsse bsse);

// A job: the set S (its size and its place among the kept sets of that
// size) and the members of S that are real, as bits of their positions in S.
struct Job {
  int64_t set = 0;
  uint8_t size = 0;
  uint8_t real = 0;
};

// How many jobs the kept sets give.
int64_t job_count(const KeptSets& kept, Bsse bsse);

// Every job, in the order of their numbers.
std::vector<Job> list_jobs(const KeptSets& kept, Bsse bsse);

// The monomers of S: every monomer whose atoms are in the job's file.
std::span<const int32_t> job_basis(const KeptSets& kept, const Job& job);

// Whether the i-th monomer of the basis is real.
inline bool is_real(const Job& job, int i) {
  return (job.real >> i) & 1U;
}

// The real monomers, ascending, into out (LARGEST_ORDER at most); returns
// how many.
int real_monomers(const KeptSets& kept, const Job& job, std::array<int32_t, LARGEST_ORDER>& out);

}  // namespace quindrelax
