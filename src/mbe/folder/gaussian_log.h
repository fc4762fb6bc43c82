// Reading a Gaussian output file (.log or .out): its job steps, how each
// ended, the energies it printed and what it echoed of its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

// How a job step ended: with "Normal termination of Gaussian", with an
// "Error termination" line, or not at all (still running, or killed).
enum class Termination { none, normal, error };

// One job step of a log: the part up to and including its termination (the
// steps of a --Link1-- job follow one another in one log).
struct LogStep {
  Termination termination = Termination::none;
  std::string error_link;         // the link an error termination names ("l301"), or empty
  std::string error_message;      // the last non-blank line printed before "Error termination"
  std::optional<double> scf;      // the last "SCF Done:  E(...) =" value
  std::optional<double> mp2;      // the last "EUMP2 =" value
  std::optional<double> ccsd_t;   // the last "CCSD(T)=" value
  std::optional<double> mp3;      // the last "EUMP3=" value
  std::optional<double> mp4dq;    // the last "UMP4(DQ)=" value
  std::optional<double> mp4sdq;   // the last "UMP4(SDQ)=" value
  std::optional<double> mp4sdtq;  // the last "UMP4(SDTQ)=" value
  // The last double-hybrid energy: "E(B2PLYP) =" of a line that begins
  // with "E2(" (" E2(B2PLYP) =    -0.31D-01 E(B2PLYP) =    -0.76D+02").
  std::optional<double> double_hybrid;
  // The unit of the last digit each energy above was printed with
  // ("-74.9643287914": 1e-10, "-0.75002282127453D+02": 1e-12), the log's
  // precision, against which a value read elsewhere is held; 0 for none.
  struct Units {
    double scf = 0, mp2 = 0, ccsd_t = 0, mp3 = 0, mp4dq = 0, mp4sdq = 0, mp4sdtq = 0,
           double_hybrid = 0;
  } units;
  std::string archive;         // the summary archive ("1\1\...\\@"), its lines joined
  std::optional<long> charge;  // the first "Charge = C Multiplicity = M" echo
  std::optional<long> multiplicity;
  std::optional<long> atoms;  // the first "NAtoms=" count (ghost centres in, dummies out)
  // The last "N alpha electrons  M beta electrons" line, and whether the
  // step printed pseudopotential parameters (electrons of the cores they
  // replace are then not counted there).
  std::optional<long> alpha;
  std::optional<long> beta;
  bool pseudopotentials = false;
};

struct GaussianLog {
  std::vector<LogStep> steps;   // at least one; in the order of the log
  bool too_many_steps = false;  // reading stopped at 100,000 steps
  int64_t skipped_lines = 0;    // lines longer than LONGEST_LOG_LINE, not read
};

// Reads the text of a log. A step ends at its termination line; a new one
// begins at "Proceeding to internal job step", at a banner ("Entering
// Gaussian System") that follows a termination, or at any line not blank
// after a normal termination. Lines may end in LF or CR LF.
// Numbers are converted exactly (Fortran D exponents read as E); a value
// Gaussian could not print ("*****") counts as absent, and the last value
// printed is the value: asterisks after a number leave none. A value beyond
// the range of a double is kept as an infinity, for the reader to refuse.
GaussianLog read_gaussian_log(std::string_view text);

// Reads the log file at path into log, line by line in bounded memory (the
// archive of each step but the last dropped, a longer line than
// LONGEST_LOG_LINE skipped and counted); false with a reason in error ("not
// a regular file", the system's message) when it cannot be read.
bool read_gaussian_log_file(const std::string& path, GaussianLog& log, std::string& error);

// What reading the log at a path found: the log read, a folder, another
// file than a regular one (a FIFO, a device: never read), no file, or a
// failure (the system's reason in error).
enum class LogFile { read, folder, not_regular, missing, failed };

// read_gaussian_log_file without a look at path before it is opened (the
// folder's listing told what it is): opened without waiting, looked at
// once, read in one pass.
LogFile read_gaussian_log_at(const std::string& path, GaussianLog& log, std::string& error);

// True when every step of the log ended with "Normal termination".
bool log_ends_normally(const GaussianLog& log);

// The value of the entry KEY= of a joined summary archive ("HF", "MP2",
// "CCSD(T)", ...): the last entry of that name, and of a list of values
// ("HF=-1.1,-1.2" of a scan) the last value. Empty when there is none or it
// is not a number; an infinity when it is beyond the range of a double.
std::optional<double> archive_entry(std::string_view archive, std::string_view key);

// The energy of the kind asked from the last step: "scf", "mp2", "mp3",
// "mp4(dq)", "mp4(sdq)", "mp4(sdtq)", "ccsd(t)", "double-hybrid", or any
// other word KEY, the archive entry KEY=. Empty when the last step has none.
std::optional<double> step_energy(const LogStep& step, std::string_view kind);

// The unit of the last digit of step_energy(step, kind) as the log printed
// it (an archive entry's too: "HF=-74.9643288" 1e-7); 0 when there is none.
double step_energy_unit(const LogStep& step, std::string_view kind);

// The unit of the last digit of a number as Gaussian prints it
// ("-74.9643287914" 1e-10, "-0.75002282127453D+02" 1e-12, "-76." 1), the
// power of ten nearest to it; 0 when the text is no number.
double last_digit_unit(std::string_view text);

// True when value, read at full precision elsewhere (a formatted
// checkpoint), is what the log printed as printed with the unit of its last
// digit: within half that unit, and the few ulps of the two conversions
// from decimal.
bool agrees_to_printed(double value, double printed, double unit);

// What a field that should hold a number holds.
enum class NumberText { number, beyond_range, not_a_number };

// The exact conversion of a decimal number as Gaussian prints it: at most
// one sign, digits with at most one point (digits on at least one side),
// and an exponent with E or D (either case), its own sign and digits. The
// whole text must be the number: "+-76", "--76", "1..2", "76D", "inf" and
// "nan" are not numbers. A number beyond the range of a double
// ("-0.17976931D+309") is beyond_range, value then the infinity of its
// sign; one too small for a double is the zero of its sign.
NumberText read_gaussian_number(std::string_view text, double& value);

// read_gaussian_number's value when it is a finite number.
std::optional<double> gaussian_number(std::string_view text);

}  // namespace quindrelax
