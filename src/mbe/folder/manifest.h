// jobs.tsv, the manifest of a folder of many-body jobs: which monomers each
// job holds as real atoms and which as ghosts, and what the job file must
// hold (atoms, charge, multiplicity, electrons, formula). Written by `write`;
// read by `slurm`, `status` and `collect`. A first comment line names the
// expansion, then a header row and one row per job, separated by tabs, so
// that spreadsheet and data-frame readers take it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mbe/sets/levels.h"

namespace quindrelax {

inline constexpr std::string_view MANIFEST_NAME = "jobs.tsv";
// The folder of jobs when a command names none: the one `write` makes, and
// the one `slurm`, `status` and `collect` read.
inline constexpr std::string_view DEFAULT_JOB_FOLDER = "mbe";
// The header row, columns in order.
inline constexpr std::string_view MANIFEST_HEADER =
    "job\tfile\tfragments\tbasis\tatoms\tcharge\tmultiplicity\telectrons\tformula";
// The column after them in a folder whose jobs have hydrogen caps: how many
// each job has.
inline constexpr std::string_view CAPS_COLUMN = "\tcaps";
// The last column of a folder of several levels: the file name of the
// template of the job's method.
inline constexpr std::string_view LEVEL_COLUMN = "\tlevel";
// Job files are job_ and the number with at least this many digits.
inline constexpr int JOB_NUMBER_DIGITS = 4;

struct ManifestRow {
  int32_t job = 0;                 // from 1, in the order of the rows
  std::string file;                // "job_0001.gjf"
  std::vector<int32_t> fragments;  // the monomers whose atoms are real, ascending
  std::vector<int32_t> basis;      // every monomer whose atoms are in the file, ascending
  int64_t atoms = 0;               // atoms of the job, ghosts included (the atom lines
                                   // that each marker line of the template becomes)
  int32_t charge = 0;
  int32_t multiplicity = 1;
  int64_t electrons = 0;  // of the real atoms, less the charge
  std::string formula;    // Hill formula of the real atoms
  int64_t caps = -1;      // hydrogen caps of the job (counted in atoms, electrons and formula);
                          // -1: a folder without caps, no such column
  std::string level{};    // the template of the job's level; empty: a folder of one method
};

// A level of the first line: its orders and its template's file name.
struct ManifestLevel {
  LevelOrders orders;
  std::string name;
};

struct Manifest {
  std::string version;  // of the quindrelax-mbe that wrote it
  int32_t order = 0;    // the largest set of monomers, 1 to LARGEST_ORDER
  std::string bsse;     // "nocp" or "vmfc"
  std::string cutoff;   // as given to --cutoff ("3,4"), "none" without
  int64_t added = 0;    // sets added as subsets of kept sets (beyond their cutoff)
  bool caps = false;    // the rows have the caps column (every row's caps >= 0)
  // levels= of the first line ("1:mp2.gjf,2-3:hf.gjf", ascending and
  // contiguous from 1 to order) and supersystem= (a template's name), both
  // empty for a folder of one method; with levels the rows have the level
  // column, each naming a level or the supersystem.
  std::vector<ManifestLevel> levels;
  std::string supersystem;
  // What lets a reader tell an edit: rows= and digest= of the first line
  // (-1 and empty when a manifest of an earlier version has none), and, as
  // read, the digest of the rows below the header row.
  int64_t declared_rows = -1;
  std::string declared_digest;
  std::string rows_digest;
  std::vector<ManifestRow> rows;
};

// The digits every job number of a folder of `jobs` jobs is written with:
// JOB_NUMBER_DIGITS, or more when the largest number needs more.
int job_number_width(std::size_t jobs);

// "job_0007" for job 7 at width 4: the stem of the job's .gjf, .log, .chk.
std::string job_stem(int32_t job, int width);

// "job_0007.gjf".
std::string job_file_name(int32_t job, int width);

// The digest of the rows of a manifest: FNV-1a of 64 bits over the bytes of
// each row and its LF (a CR before the LF not counted, so that a file
// passed through another system keeps it), as "fnv1a64:" and 16 hex digits.
// It tells an edit or a cut, not a forgery.
std::string manifest_digest(std::string_view rows);

// The bytes of jobs.tsv (lines end in LF), rows= and digest= those of the
// rows of manifest.
std::string format_manifest(const Manifest& manifest);
// The same in parts, for a writer that does not hold every row at once: the
// first line (rows= and digest= of manifest, written when declared_rows is
// not negative) and the header row, and one row appended to text.
std::string manifest_head(const Manifest& manifest);
void append_manifest_row(std::string& text, const ManifestRow& row);

// Reads the text of a manifest. On failure returns false with error set to
// "PATH:LINE: what is wrong" (PATH as given, for messages). Every row is
// checked: the columns, numbers, job numbers 1, 2, 3 ... in order, a file
// name of the form job_NNNN.gjf that is the job's own, monomer lists
// ascending, the real monomers within the basis.
bool parse_manifest(std::string_view text, std::string_view path, Manifest& manifest,
                    std::string& error);

// Reads the manifest file at path (parse_manifest of its bytes); a file that
// cannot be read is "PATH: cannot be read: REASON".
bool read_manifest(const std::string& path, Manifest& manifest, std::string& error);

// "3,17": a list of monomer numbers as the manifest writes it.
std::string format_monomer_list(const std::vector<int32_t>& monomers);

}  // namespace quindrelax
