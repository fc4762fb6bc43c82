// The jobs of an expansion: without counterpoise (nocp) one per kept set,
// its atoms real; with Valiron-Mayer function counterpoise (vmfc) one per
// kept set S and every non-empty subset T of S, T's atoms real and the rest
// of S's atoms ghosts; with Boys-Bernardi counterpoise (cp) each monomer
// alone (for the total energies) and, from order 2, every kept set in the
// basis of the whole system (every other monomer's atoms ghosts). Numbered
// from 1 by the size of S, then S's monomer numbers, then T; the whole-basis
// jobs of cp after its monomers. Several expansions from one folder: the
// jobs of the first, then those of the next that no earlier one has.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbe/sets/kept_sets.h"

namespace quindrelax {

enum class Bsse { nocp, vmfc, cp };

// The words of --bsse and of the manifest.
std::string_view bsse_word(Bsse bsse);
// The word's expansion; false for a word that names none.
bool bsse_of_word(std::string_view word, Bsse& bsse);
// "cp,nocp": the words of a list, joined by commas.
std::string bsse_list_word(std::span<const Bsse> list);
// Reads "cp,nocp,vmfc" (each word once, at least one); false otherwise.
bool parse_bsse_list(std::string_view text, std::vector<Bsse>& list);

// A job: the set S (its size and its place among the kept sets of that
// size) and the members of S that are real, as bits of their positions in
// S; or, with whole set, S's atoms real in the basis of every monomer; or,
// with everyone set, every monomer real (the whole system, a supersystem's
// job). level: the index of the level whose method computes it (0 without
// levels).
struct Job {
  int64_t set = 0;
  uint8_t size = 0;
  uint16_t real = 0;
  bool whole = false;
  bool everyone = false;
  uint8_t level = 0;
};

// Whether an expansion up to order of a system of n monomers computes the
// job of `real` monomers in the basis of `basis` monomers (real within the
// basis, both among the kept sets of the expansions). whole_kept: the set
// of every monomer is kept (within the order and the cutoffs), so that a
// job in the basis of every monomer may be nocp's or vmfc's as well as cp's.
bool expansion_has_job(Bsse bsse, int order, int32_t monomers, bool whole_kept, std::size_t real,
                       std::size_t basis);

// How many jobs the kept sets give, for one expansion or several at once
// (each computation once).
int64_t job_count(const KeptSets& kept, Bsse bsse);
int64_t job_count(const KeptSets& kept, std::span<const Bsse> list);

// Every job, in the order of their numbers.
std::vector<Job> list_jobs(const KeptSets& kept, Bsse bsse);
std::vector<Job> list_jobs(const KeptSets& kept, std::span<const Bsse> list);

// The monomers whose atoms are in the job's file: S, or every monomer.
std::span<const int32_t> job_basis(const KeptSets& kept, const Job& job);

// The real monomers, ascending, into out (LARGEST_ORDER at most); returns
// how many.
int real_monomers(const KeptSets& kept, const Job& job, std::array<int32_t, LARGEST_ORDER>& out);

}  // namespace quindrelax
