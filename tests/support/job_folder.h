// Test support: a folder of jobs as quindrelax-mbe write leaves it, made by
// the test: jobs.tsv of an expansion of one-atom helium monomers without
// cutoffs, each job's input, and the logs the test gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mbe/folder/manifest.h"
#include "support/files.h"

// A job's input: one step, the helium atoms of its real monomers, 3 apart.
inline std::string helium_job_input(const std::vector<int32_t>& monomers) {
  std::string text = "%chk=job.chk\n# hf/sto-3g\n\nt\n\n0 1\n";
  for (const int32_t m : monomers) text += "He " + std::to_string(3 * m) + ".0 0.0 0.0\n";
  return text + "\n";
}

// The log of a job that ended normally with this SCF energy.
inline std::string helium_log(double energy) {
  char value[64];
  std::snprintf(value, sizeof value, "%.10f", energy);
  return " SCF Done:  E(RHF) =  " + std::string(value) +
         "     A.U. after    5 cycles\n Normal termination of Gaussian 16 at Mon Jan  4.\n";
}

// The manifest of the nocp expansion of `monomers` monomers to `order`: every
// set, by size, then by its members.
inline quindrelax::Manifest helium_manifest(int32_t monomers, int32_t order,
                                            const std::string& bsse = "nocp") {
  quindrelax::Manifest m;
  m.version = "1.0.0";
  m.order = order;
  m.bsse = bsse;
  m.cutoff = "none";
  std::vector<std::vector<int32_t>> sets;
  for (int32_t k = 1; k <= order; ++k) {
    std::vector<int32_t> s(static_cast<std::size_t>(k));
    for (int32_t i = 0; i < k; ++i) s[static_cast<std::size_t>(i)] = i + 1;
    for (;;) {
      sets.push_back(s);
      int32_t i = k - 1;
      while (i >= 0 && s[static_cast<std::size_t>(i)] == monomers - (k - 1 - i)) --i;
      if (i < 0) break;
      ++s[static_cast<std::size_t>(i)];
      for (int32_t j = i + 1; j < k; ++j)
        s[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(j - 1)] + 1;
    }
  }
  for (const std::vector<int32_t>& s : sets) {
    quindrelax::ManifestRow row;
    row.job = static_cast<int32_t>(m.rows.size()) + 1;
    char name[32];
    std::snprintf(name, sizeof name, "job_%04d.gjf", row.job);
    row.file = name;
    row.fragments = s;
    row.basis = s;
    row.atoms = static_cast<int64_t>(s.size());
    row.electrons = 2 * row.atoms;
    row.formula = s.size() == 1 ? "He" : "He" + std::to_string(s.size());
    m.rows.push_back(row);
  }
  return m;
}

// Writes jobs.tsv and every job's input into folder (which exists).
inline void write_helium_folder(const std::string& folder, const quindrelax::Manifest& m) {
  write_file(folder + "/jobs.tsv", quindrelax::format_manifest(m));
  for (const quindrelax::ManifestRow& row : m.rows)
    write_file(folder + "/" + row.file, helium_job_input(row.fragments));
}
