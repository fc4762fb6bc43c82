// Reading Gaussian's formatted checkpoint (the .fchk file formchk writes):
// its header, the atoms, the energies at full precision, the Cartesian
// gradient and force constants, in hartree and bohr in the standard
// orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

// A checkpoint of more atoms than this is not read (Gaussian's own limit on
// the atoms of a molecule is far below it).
inline constexpr int64_t LARGEST_CHECKPOINT_ATOMS = 1'000'000;

// The longest line of a formatted checkpoint: formchk writes at most 80
// characters; a longer line is no line of one.
inline constexpr std::size_t LONGEST_CHECKPOINT_LINE = 4096;

// A scalar real entry whose name holds "Energy", as the file spells its
// name ("SCF Energy", "MP2 Energy", "Cluster Energy with triples", "Total
// Energy": the energy of the job's highest method).
struct CheckpointEnergy {
  std::string name;
  double value = 0;
  std::string text;  // the value as the file prints it ("-7.500228212745357E+01")
  int64_t line = 0;  // of the file, from 1
};

struct FormattedCheckpoint {
  std::string title;                       // line 1, without trailing blanks
  std::string job_type;                    // line 2, columns 1 to 10: "SP", "Freq", "FOpt", ...
  std::string method;                      // line 2, columns 11 to 70: "RMP2-FC", "RB3LYP", ...
  std::string basis;                       // line 2, from column 71: "STO-3G", ...
  std::optional<int64_t> atoms;            // "Number of atoms"
  std::optional<int64_t> charge;           // "Charge"
  std::optional<int64_t> multiplicity;     // "Multiplicity"
  std::vector<int32_t> atomic_numbers;     // "Atomic numbers": one per atom, or empty
  std::vector<double> coordinates;         // "Current cartesian coordinates": x y z per atom, bohr
  std::vector<CheckpointEnergy> energies;  // in the order of the file
  // "Cartesian Gradient": dE/dx, dE/dy, dE/dz per atom (hartree/bohr), or
  // empty when the file holds none (or it was not asked for). formchk
  // writes one for jobs that computed none too (zeros for a single point,
  // or one left in the checkpoint by an earlier job): only the route says
  // whether the job computed it. Printed with 9 significant digits.
  std::vector<double> gradient;
  // "Cartesian Force Constants": the lower triangle of the 3N x 3N second
  // derivatives by rows (H11, H21, H22, H31, ...), hartree/bohr², or empty.
  std::vector<double> force_constants;
};

// What a reading keeps of the arrays it meets (the others are skipped in
// constant memory). The header, the atom count and the energies are always
// kept.
struct CheckpointParts {
  bool atoms = true;            // atomic numbers and coordinates
  bool gradient = true;         // Cartesian Gradient
  bool force_constants = true;  // Cartesian Force Constants
};

// Reads the text of a formatted checkpoint. Each entry is a line of its
// name (columns 1 to 40), its type (column 44: I, R, C, L or H) and either
// its value or "N=" and the count of the values on the lines that follow
// (reals and integers as many to a line as the file has them; C 5, H 9, L
// 72 to a line). Numbers are read exactly (std::from_chars; a Fortran D
// exponent as E). Every array kept must have the length the atom count
// gives it (3N, or 3N(3N+1)/2 force constants) and the atom count must come
// before them. False with error "FILE:LINE: what is wrong" (file as
// c_name shows it) on the first fault: a line that is no entry, a number
// that is none, fewer or more values than the count, a file that ends
// inside an array.
bool read_formatted_checkpoint(std::string_view text, std::string_view file,
                               FormattedCheckpoint& fchk, std::string& error,
                               const CheckpointParts& parts = {});

// The same for the regular file at path, read line by line (a line longer
// than LONGEST_CHECKPOINT_LINE is a fault): false with error "FILE: the
// system's reason" when it cannot be read.
bool read_formatted_checkpoint_file(const std::string& path, FormattedCheckpoint& fchk,
                                    std::string& error, const CheckpointParts& parts = {});

// The value of the energy entry named name ("Total Energy"), or none.
std::optional<double> checkpoint_energy(const FormattedCheckpoint& fchk, std::string_view name);

// The entries that hold the energy of kind (collect's --energy words
// "scf", "mp2", "mp3", "mp4(dq)", "mp4(sdq)", "mp4(sdtq)", "ccsd(t)",
// "double-hybrid", or a key of the summary archive: "HF", "MP2", "CCSD",
// ...), in the order to look for them; with highest (the kind is that of
// the route's method, the job's highest) "Total Energy" last, the one entry
// of methods with none of their own. Empty when no entry holds it.
std::vector<std::string_view> checkpoint_energy_entries(std::string_view kind, bool highest);

// The first of checkpoint_energy_entries(kind, highest) that the checkpoint
// holds, or none.
const CheckpointEnergy* checkpoint_energy_of(const FormattedCheckpoint& fchk, std::string_view kind,
                                             bool highest);

}  // namespace quindrelax
