// Reading a Gaussian output file: steps, terminations, energies, echoes.
#include "mbe/folder/gaussian_log.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "mbe/folder/bounded_read.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view NORMAL_TERMINATION = "Normal termination of Gaussian";
constexpr std::string_view ERROR_TERMINATION = "Error termination";
constexpr std::string_view NEXT_STEP = "Proceeding to internal job step";
constexpr std::string_view BANNER = "Entering Gaussian System";
constexpr std::string_view LINK1 = "Link1:";
constexpr std::string_view SCF_DONE = "SCF Done:";
constexpr std::string_view EUMP2 = "EUMP2 =";
constexpr std::string_view CCSD_T = "CCSD(T)=";
constexpr std::string_view EUMP3 = "EUMP3=";
constexpr std::string_view UMP4_DQ = "UMP4(DQ)=";
constexpr std::string_view UMP4_SDQ = "UMP4(SDQ)=";
constexpr std::string_view UMP4_SDTQ = "UMP4(SDTQ)=";
constexpr std::string_view DOUBLE_HYBRID_LINE = "E2(";
constexpr std::string_view CHARGE = "Charge =";
constexpr std::string_view MULTIPLICITY = "Multiplicity =";
constexpr std::string_view NATOMS = "NAtoms=";
constexpr std::string_view ALPHA_ELECTRONS = "alpha electrons";
constexpr std::string_view BETA_ELECTRONS = "beta electrons";
constexpr std::string_view PSEUDOPOTENTIALS = "Pseudopotential Parameters";
constexpr std::string_view ARCHIVE_START = " 1\\1\\";
constexpr std::string_view ARCHIVE_END = "\\\\@";
constexpr std::size_t LONGEST_ARCHIVE = 1 << 20;

std::optional<double> log_value(std::string_view text);

// The number that follows marker in line, when the line holds it, and the
// unit of its last digit.
std::optional<double> number_after(std::string_view line, std::string_view marker, double& unit) {
  size_t at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view word = first_word(line.substr(at + marker.size()));
  unit = last_digit_unit(word);
  return log_value(word);
}

std::optional<long> integer_word(std::string_view text) {
  return whole_integer<long>(first_word(text));
}

// "l" and the digits of a link's number.
std::string link_of(std::string_view digits) {
  std::string link = "l";
  link.append(digits);
  return link;
}

// "l301" from "... in /g16/l301.exe at ..." or from "... by link 9999."
std::string link_named(std::string_view line) {
  size_t exe = line.find(".exe");
  if (exe != std::string_view::npos) {
    size_t begin = exe;
    while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
    if (begin < exe && begin > 0 && (line[begin - 1] == 'l' || line[begin - 1] == 'L'))
      return link_of(line.substr(begin, exe - begin));
  }
  size_t link = line.find("link ");
  if (link != std::string_view::npos) {
    std::string_view digits = line.substr(link + 5);
    size_t n = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9') ++n;
    if (n > 0) return link_of(digits.substr(0, n));
  }
  return {};
}

// What one step of the reading keeps between lines.
struct StepReader {
  LogStep step;
  size_t lines = 0;  // lines of the step so far
  // The last non-blank line, for the message of an error termination: a
  // view of the line as it was read, or of kept once the block that held
  // it is read over.
  std::string_view last_nonblank;
  std::string kept;
  bool in_archive = false;
};

// The line of "    5 alpha electrons        5 beta electrons": a whole
// integer, blanks, "alpha electrons" (text without its leading blanks).
bool may_count_electrons(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i).starts_with(ALPHA_ELECTRONS);
}

void read_electrons(std::string_view text, StepReader& r) {
  const size_t a = text.find(ALPHA_ELECTRONS);
  const size_t b = text.find(BETA_ELECTRONS, a);
  const std::optional<long> alpha = integer_word(text.substr(0, a));
  if (b != std::string_view::npos && alpha &&
      first_word(text.substr(0, a)).size() == without_trailing_blanks(text.substr(0, a)).size()) {
    const std::string_view between =
        text.substr(a + ALPHA_ELECTRONS.size(), b - a - ALPHA_ELECTRONS.size());
    if (const std::optional<long> beta = integer_word(between)) {
      r.step.alpha = alpha;
      r.step.beta = beta;
    }
  }
}

// The lines that begin with E: the terminations, the banner, and, on the
// lines that begin with E2, E3 or E4, the energies of the perturbation
// series (" E2 =    -0.38D-01 EUMP2 = -0.75D+02", " E3= ...  EUMP3= ...",
// " E4(DQ)= ...  UMP4(DQ)= ...") and of a double hybrid ("E2(B2PLYP) =").
void read_e_line(std::string_view text, StepReader& r) {
  if (text.starts_with(ERROR_TERMINATION)) {
    r.step.termination = Termination::error;
    r.step.error_link = link_named(text);
    r.step.error_message = std::string(without_leading_blanks(r.last_nonblank));
  } else if (text.size() > 1 && text[1] >= '2' && text[1] <= '4') {
    // E2, E3, E4(...): the orders of the series.
    if (text.find(EUMP2) != std::string_view::npos) {
      r.step.mp2 = number_after(text, EUMP2, r.step.units.mp2);
    } else if (text.find(EUMP3) != std::string_view::npos) {
      r.step.mp3 = number_after(text, EUMP3, r.step.units.mp3);
    } else if (text.find(UMP4_DQ) != std::string_view::npos) {
      r.step.mp4dq = number_after(text, UMP4_DQ, r.step.units.mp4dq);
    } else if (text.find(UMP4_SDQ) != std::string_view::npos) {
      r.step.mp4sdq = number_after(text, UMP4_SDQ, r.step.units.mp4sdq);
    } else if (text.find(UMP4_SDTQ) != std::string_view::npos) {
      r.step.mp4sdtq = number_after(text, UMP4_SDTQ, r.step.units.mp4sdtq);
    } else if (text.starts_with(DOUBLE_HYBRID_LINE)) {
      if (const size_t total = text.find(" E("); total != std::string_view::npos)
        r.step.double_hybrid = number_after(text.substr(total), ") =", r.step.units.double_hybrid);
    }
  }
}

// The first characters (after the blanks) of the lines read_line and the
// step markers read: the terminations, NAtoms=, the energies, the banner
// (E), SCF Done:, CCSD(T)= and Charge = (C), Pseudopotential Parameters and
// Proceeding to internal job step (P), Link1: (L), the archive (1), the
// electron counts (a digit or a sign).
constexpr std::array<bool, 256> BEGINS_A_LINE_OF_INTEREST = [] {
  std::array<bool, 256> begins{};
  for (const char c : std::string_view("NESCPL0123456789-+"))
    begins[static_cast<unsigned char>(c)] = true;
  return begins;
}();

// The first characters of the lines of numbers among them.
constexpr std::array<bool, 256> BEGINS_A_NUMBER = [] {
  std::array<bool, 256> begins{};
  for (const char c : std::string_view("0123456789-+"))
    begins[static_cast<unsigned char>(c)] = true;
  return begins;
}();

// One line of a step (without its CR), text the line without its leading
// blanks. A line is told by the first character of its text: only those
// that can begin a line of interest are read on.
void read_line(std::string_view line, std::string_view text, StepReader& r) {
  ++r.lines;
  if (r.in_archive) {
    if (text.empty()) {
      r.in_archive = false;
      return;
    }
    // Its end looked for in what this line adds (and the characters before
    // it that an end across the break would begin with): what came before
    // held none.
    const std::size_t from = r.step.archive.size() < ARCHIVE_END.size()
                                 ? 0
                                 : r.step.archive.size() - (ARCHIVE_END.size() - 1);
    r.step.archive += line.substr(1);
    // An archive is a few kilobytes; one that does not end is not read on.
    if (r.step.archive.find(ARCHIVE_END, from) != std::string::npos ||
        r.step.archive.size() > LONGEST_ARCHIVE)
      r.in_archive = false;
    return;
  }
  if (text.empty()) return;
  if (r.step.termination == Termination::error) {
    if (r.step.error_link.empty() && text.starts_with(ERROR_TERMINATION))
      r.step.error_link = link_named(text);
    return;
  }
  switch (text[0]) {
    case 'N':
      if (text.starts_with(NORMAL_TERMINATION))
        r.step.termination = Termination::normal;
      else if (text.starts_with(NATOMS) && !r.step.atoms)
        r.step.atoms = integer_word(text.substr(NATOMS.size()));
      break;
    case 'E':
      read_e_line(text, r);
      break;
    case 'S':
      if (text.starts_with(SCF_DONE)) {
        if (size_t eq = text.find('='); eq != std::string_view::npos) {
          const std::string_view word = first_word(text.substr(eq + 1));
          r.step.scf = log_value(word);
          r.step.units.scf = last_digit_unit(word);
        }
      }
      break;
    case 'C':
      if (text.starts_with(CCSD_T)) {
        // The last value printed is the value: asterisks leave none.
        r.step.ccsd_t = number_after(text, CCSD_T, r.step.units.ccsd_t);
      } else if (text.starts_with(CHARGE) && !r.step.charge) {
        size_t m = text.find(MULTIPLICITY);
        if (m != std::string_view::npos) {
          auto charge = integer_word(text.substr(CHARGE.size(), m - CHARGE.size()));
          auto multiplicity = integer_word(text.substr(m + MULTIPLICITY.size()));
          if (charge && multiplicity) {
            r.step.charge = charge;
            r.step.multiplicity = multiplicity;
          }
        }
      }
      break;
    case 'P':
      if (text.starts_with(PSEUDOPOTENTIALS)) r.step.pseudopotentials = true;
      break;
    case '1':
      if (line.starts_with(ARCHIVE_START)) {
        r.step.archive.assign(line.substr(1));
        r.in_archive = r.step.archive.find(ARCHIVE_END) == std::string::npos;
        break;
      }
      [[fallthrough]];
    case '0':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case '-':
    case '+':
      if (may_count_electrons(text)) read_electrons(text, r);
      break;
    default:
      break;
  }
  r.last_nonblank = line;
}

}  // namespace

NumberText read_gaussian_number(std::string_view text, double& value) {
  // The grammar first: from_chars alone would take "inf", "nan" and a
  // second sign after a plus dropped here.
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return NumberText::not_a_number;
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    if (digits() == 0) return NumberText::not_a_number;
  }
  if (i != text.size()) return NumberText::not_a_number;

  char buffer[128];
  if (text.size() >= sizeof buffer) return NumberText::not_a_number;
  std::size_t n = 0;
  for (std::size_t k = text[0] == '+' ? 1 : 0; k < text.size(); ++k) {  // from_chars takes no plus
    const char c = text[k];
    buffer[n++] = (c == 'D' || c == 'd') ? 'E' : c;
  }
  const bool negative = text[0] == '-';
  const auto [end, ec] = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large: beyond the range; too small: the zero of its sign.
    if (!negative_exponent) {
      value = negative ? -HUGE_VAL : HUGE_VAL;
      return NumberText::beyond_range;
    }
    value = negative ? -0.0 : 0.0;
    return NumberText::number;
  }
  if (ec != std::errc() || end != buffer + n || !std::isfinite(value))
    return NumberText::not_a_number;
  return NumberText::number;
}

std::optional<double> gaussian_number(std::string_view text) {
  double value = 0;
  if (read_gaussian_number(text, value) != NumberText::number) return std::nullopt;
  return value;
}

namespace {

// A value of the log: the number, an infinity beyond the range of a
// double, or none.
std::optional<double> log_value(std::string_view text) {
  double value = 0;
  if (read_gaussian_number(text, value) == NumberText::not_a_number) return std::nullopt;
  return value;
}

}  // namespace

namespace {

// A log of more steps than this is no log of one job: reading stops there,
// so that memory stays bounded whatever the file holds.
constexpr std::size_t MOST_STEPS = 100'000;

// The reading of a log, one line at a time.
struct LogParser {
  GaussianLog log;
  StepReader r;

  // False once the log has too many steps to be read on. Most lines of a
  // log begin with none of the characters of a line of interest: within a
  // step, outside its archive, such a line is only counted and kept as the
  // last non-blank one, a blank line only counted.
  bool feed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t blanks = 0;
    while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t')) ++blanks;
    const std::string_view text = line.substr(blanks);
    if (!r.in_archive && r.step.termination == Termination::none) {
      if (text.empty()) {
        ++r.lines;
        return true;
      }
      // A line of numbers (a table's row) is of interest only as the
      // electron count or the first line of the archive.
      const unsigned char first = static_cast<unsigned char>(text[0]);
      if (!BEGINS_A_LINE_OF_INTEREST[first] ||
          (BEGINS_A_NUMBER[first] && !may_count_electrons(text) &&
           !(first == '1' && line.starts_with(ARCHIVE_START)))) {
        ++r.lines;
        r.last_nonblank = line;
        return true;
      }
    }
    return feed_line(line, text);
  }

  // A line that may be of interest, text without its leading blanks.
  [[gnu::noinline]] bool feed_line(std::string_view line, std::string_view text) {
    // A step ends before " Link1:  Proceeding to internal job step" (or the
    // line "Proceeding to ..." alone), a banner after a termination, and
    // (nothing but the next step follows a normal termination in a log) any
    // other line after a normal termination: it begins a step too, one
    // without a termination.
    if (r.lines > 0 && !r.in_archive && !text.empty()) {
      const char first = text[0];
      const bool marker =
          (first == 'L' && text.starts_with(LINK1) &&
           text.find(NEXT_STEP) != std::string_view::npos) ||
          (first == 'P' && text.starts_with(NEXT_STEP)) ||
          (first == 'E' && r.step.termination != Termination::none && text.starts_with(BANNER)) ||
          r.step.termination == Termination::normal;
      if (marker) {
        if (log.steps.size() + 1 >= MOST_STEPS) {
          log.too_many_steps = true;
          return false;
        }
        // Only the last step's archive is asked for.
        r.step.archive.clear();
        r.step.archive.shrink_to_fit();
        log.steps.push_back(std::move(r.step));
        r = StepReader();
      }
    }
    read_line(line, text, r);
    return true;
  }

  // The block that holds the lines read so far is read over next.
  void keep() {
    if (r.last_nonblank.empty() || r.last_nonblank.data() == r.kept.data()) return;
    r.kept.assign(r.last_nonblank);
    r.last_nonblank = r.kept;
  }

  GaussianLog finish() {
    log.steps.push_back(std::move(r.step));
    return std::move(log);
  }
};

// One buffer for the logs a thread reads, so that no log costs an
// allocation of its own.
thread_local std::vector<char> log_buffer;

}  // namespace

GaussianLog read_gaussian_log(std::string_view text) {
  LogParser parser;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!parser.feed(line)) break;
  }
  return parser.finish();
}

LogFile read_gaussian_log_at(const std::string& path, GaussianLog& log, std::string& error) {
  OpenFile file;
  switch (open_regular(path, file, error)) {
    case Opened::regular:
      break;
    case Opened::folder:
      return LogFile::folder;
    case Opened::not_regular:
      return LogFile::not_regular;
    case Opened::missing:
      return LogFile::missing;
    case Opened::failed:
      return LogFile::failed;
  }
  LogParser parser;
  LineCounts counts;
  const bool read = each_line(
      file, LONGEST_LOG_LINE, log_buffer, [&](std::string_view line) { return parser.feed(line); },
      [&] { parser.keep(); }, counts, error);
  close_file(file);
  if (!read) return LogFile::failed;
  log = parser.finish();
  log.skipped_lines = counts.skipped;
  return LogFile::read;
}

bool read_gaussian_log_file(const std::string& path, GaussianLog& log, std::string& error) {
  if (!is_regular_file(path, error)) return false;
  switch (read_gaussian_log_at(path, log, error)) {
    case LogFile::read:
      return true;
    case LogFile::folder:
    case LogFile::not_regular:
      error = std::string(NOT_A_REGULAR_FILE);
      return false;
    case LogFile::missing:
    case LogFile::failed:
      return false;
  }
  return false;
}

bool log_ends_normally(const GaussianLog& log) {
  if (log.steps.empty()) return false;
  for (const LogStep& step : log.steps)
    if (step.termination != Termination::normal) return false;
  return true;
}

namespace {

// The text of the last value of the last entry KEY= of an archive, or none.
std::optional<std::string_view> archive_text(std::string_view archive, std::string_view key) {
  std::optional<std::string_view> found;
  while (!archive.empty()) {
    size_t sep = archive.find('\\');
    std::string_view field = archive.substr(0, sep);
    archive = sep == std::string_view::npos ? std::string_view() : archive.substr(sep + 1);
    if (field.size() > key.size() && field.starts_with(key) && field[key.size()] == '=') {
      std::string_view values = field.substr(key.size() + 1);
      size_t comma = values.rfind(',');
      found = comma == std::string_view::npos ? values : values.substr(comma + 1);
    }
  }
  return found;
}

}  // namespace

std::optional<double> archive_entry(std::string_view archive, std::string_view key) {
  const std::optional<std::string_view> text = archive_text(archive, key);
  if (!text) return std::nullopt;
  return log_value(*text);
}

double step_energy_unit(const LogStep& step, std::string_view kind) {
  if (!step_energy(step, kind)) return 0;
  if (kind == "scf") return step.units.scf;
  if (kind == "mp2") return step.units.mp2;
  if (kind == "ccsd(t)") return step.units.ccsd_t;
  if (kind == "mp3") return step.units.mp3;
  if (kind == "mp4(dq)") return step.units.mp4dq;
  if (kind == "mp4(sdq)") return step.units.mp4sdq;
  if (kind == "mp4(sdtq)") return step.units.mp4sdtq;
  if (kind == "double-hybrid") return step.units.double_hybrid;
  const std::optional<std::string_view> text = archive_text(step.archive, kind);
  return text ? last_digit_unit(*text) : 0;
}

bool agrees_to_printed(double value, double printed, double unit) {
  const double slack = 4 * std::numeric_limits<double>::epsilon() * std::abs(printed);
  return std::abs(value - printed) <= unit / 2 + slack;
}

double last_digit_unit(std::string_view text) {
  double value = 0;
  if (read_gaussian_number(text, value) != NumberText::number) return 0;
  // The decimals after the point, less the exponent.
  int64_t decimals = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '.' && text[i] != 'E' && text[i] != 'e' && text[i] != 'D' &&
         text[i] != 'd')
    ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      ++decimals;
      ++i;
    }
  }
  if (i < text.size()) {
    int64_t exponent = 0;
    std::string_view e = text.substr(i + 1);
    if (!e.empty() && e.front() == '+') e.remove_prefix(1);
    const auto [end, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
    if (ec != std::errc() || end != e.data() + e.size() || exponent > 400 || exponent < -400)
      return 0;
    decimals -= exponent;
  }
  // 10 to the power -decimals, the double nearest to it.
  const std::string power = "1e" + std::to_string(-decimals);
  double unit = 0;
  std::from_chars(power.data(), power.data() + power.size(), unit);
  return unit;
}

std::optional<double> step_energy(const LogStep& step, std::string_view kind) {
  if (kind == "scf") return step.scf;
  if (kind == "mp2") return step.mp2;
  if (kind == "ccsd(t)") return step.ccsd_t;
  if (kind == "mp3") return step.mp3;
  if (kind == "mp4(dq)") return step.mp4dq;
  if (kind == "mp4(sdq)") return step.mp4sdq;
  if (kind == "mp4(sdtq)") return step.mp4sdtq;
  if (kind == "double-hybrid") return step.double_hybrid;
  return archive_entry(step.archive, kind);
}

}  // namespace quindrelax
