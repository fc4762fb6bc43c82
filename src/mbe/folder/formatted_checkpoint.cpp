// Reading Gaussian's formatted checkpoint: the header, then one entry after
// another, the values of the arrays asked for kept, the others skipped.
#include "mbe/folder/formatted_checkpoint.h"

#include <algorithm>

#include "mbe/folder/bounded_read.h"
#include "mbe/folder/gaussian_log.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::size_t NAME_WIDTH = 40;
constexpr std::size_t TYPE_COLUMN = 43;  // from 0: column 44
constexpr std::size_t JOB_TYPE_WIDTH = 10;
constexpr std::size_t METHOD_END = 70;

constexpr std::string_view ATOMS = "Number of atoms";
constexpr std::string_view ATOMIC_NUMBERS = "Atomic numbers";
constexpr std::string_view COORDINATES = "Current cartesian coordinates";
constexpr std::string_view GRADIENT = "Cartesian Gradient";
constexpr std::string_view FORCE_CONSTANTS = "Cartesian Force Constants";
constexpr std::string_view ENERGY = "Energy";
constexpr std::string_view CHARGE = "Charge";
constexpr std::string_view MULTIPLICITY = "Multiplicity";
constexpr std::string_view TOTAL_ENERGY = "Total Energy";

// The energy kinds and the entries that hold them: the words of collect's
// --energy, then the keys of the summary archive that name the same.
struct KindEntry {
  std::string_view kind;
  std::string_view entry;
};
constexpr KindEntry KIND_ENTRIES[] = {
    {"scf", "SCF Energy"},
    {"HF", "SCF Energy"},
    {"mp2", "MP2 Energy"},
    {"MP2", "MP2 Energy"},
    {"mp3", "MP3 Energy"},
    {"MP3", "MP3 Energy"},
    {"MP4D", "MP4D Energy"},
    {"mp4(dq)", "MP4DQ Energy"},
    {"MP4DQ", "MP4DQ Energy"},
    {"mp4(sdq)", "MP4SDQ Energy"},
    {"MP4SDQ", "MP4SDQ Energy"},
    {"mp4(sdtq)", "MP4SDTQ Energy"},
    {"MP4SDTQ", "MP4SDTQ Energy"},
    {"CCSD", "Cluster Energy"},
    {"ccsd(t)", "Cluster Energy with triples"},
    {"CCSD(T)", "Cluster Energy with triples"},
};

// The values of one type that formchk writes to a line, for the arrays
// whose lines are counted rather than read (characters and logicals).
int64_t per_line(char type) {
  switch (type) {
    case 'C':
      return 5;
    case 'H':
      return 9;
    case 'L':
      return 72;
    default:
      return 0;  // integers and reals: their words are counted
  }
}

std::string trimmed_text(std::string_view text) {
  return std::string(without_blanks(text, LINE_BLANKS));
}

// Where an array kept goes, and how long it must be.
enum class Array { none, atomic_numbers, coordinates, gradient, force_constants };

struct CheckpointParser {
  std::string_view file;
  FormattedCheckpoint& fchk;
  const CheckpointParts& parts;
  std::string& error;
  int64_t line = 0;

  // The array whose values are being read: its name, its type, what is
  // left of its count, and where its values go.
  std::string array_name;
  char array_type = 0;
  int64_t left = 0;
  Array keep = Array::none;

  bool fail(const std::string& why) {
    error = file_place(file, line) + why;
    return false;
  }

  // False with error on a fault; the reading stops there.
  bool feed(std::string_view text) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() > LONGEST_CHECKPOINT_LINE)
      return fail("a line longer than " + std::to_string(LONGEST_CHECKPOINT_LINE) +
                  " characters, not a formatted checkpoint");
    if (line == 1) {
      fchk.title = std::string(without_trailing_blanks(text, LINE_BLANKS));
      return true;
    }
    if (line == 2) return header(text);
    if (left > 0) return values(text);
    return entry(text);
  }

  // Line 2: the job type, the method and the basis in fixed columns.
  bool header(std::string_view text) {
    const auto field = [&](std::size_t from, std::size_t to) {
      if (from >= text.size()) return std::string();
      return trimmed_text(text.substr(from, to - from));
    };
    fchk.job_type = field(0, JOB_TYPE_WIDTH);
    fchk.method = field(JOB_TYPE_WIDTH, METHOD_END);
    fchk.basis = field(METHOD_END, std::string_view::npos);
    if (fchk.job_type.empty() || fchk.method.empty())
      return fail("no job type and method on line 2, not a formatted checkpoint");
    return true;
  }

  // The count of values an array kept must have, from the atom count.
  std::optional<int64_t> kept_length(Array array) const {
    if (!fchk.atoms) return std::nullopt;
    const int64_t n = *fchk.atoms;
    switch (array) {
      case Array::atomic_numbers:
        return n;
      case Array::coordinates:
      case Array::gradient:
        return 3 * n;
      case Array::force_constants:
        return 3 * n * (3 * n + 1) / 2;
      case Array::none:
        break;
    }
    return std::nullopt;
  }

  Array array_of(std::string_view name, char type) const {
    if (name == ATOMIC_NUMBERS && type == 'I' && parts.atoms) return Array::atomic_numbers;
    if (type != 'R') return Array::none;
    if (name == COORDINATES && parts.atoms) return Array::coordinates;
    if (name == GRADIENT && parts.gradient) return Array::gradient;
    if (name == FORCE_CONSTANTS && parts.force_constants) return Array::force_constants;
    return Array::none;
  }

  bool entry(std::string_view text) {
    if (only_blanks(text, LINE_BLANKS)) return fail("a blank line where an entry should begin");
    if (text.size() <= TYPE_COLUMN || text[0] == ' ' ||
        !only_blanks(text.substr(NAME_WIDTH, TYPE_COLUMN - NAME_WIDTH), LINE_BLANKS))
      return fail("not an entry (a name of 40 columns, then its type in column 44): " +
                  c_quoted(text));
    const std::string name(without_trailing_blanks(text.substr(0, NAME_WIDTH), LINE_BLANKS));
    const char type = text[TYPE_COLUMN];
    if (type != 'I' && type != 'R' && type != 'C' && type != 'L' && type != 'H')
      return fail("entry " + c_quoted(name) + " has type " + c_quoted(text.substr(TYPE_COLUMN, 1)) +
                  ", not I, R, C, L or H");
    const std::string_view rest = without_blanks(text.substr(TYPE_COLUMN + 1), LINE_BLANKS);
    if (rest.starts_with("N=")) return array(name, type, rest.substr(2));
    return scalar(name, type, rest);
  }

  bool scalar(const std::string& name, char type, std::string_view value) {
    if (type == 'I') {
      const std::optional<int64_t> n = whole_integer<int64_t>(value, Plus::taken);
      if (!n) return fail("entry " + c_quoted(name) + ": " + c_quoted(value) + " is no integer");
      if (name == CHARGE && !fchk.charge) fchk.charge = *n;
      if (name == MULTIPLICITY && !fchk.multiplicity) fchk.multiplicity = *n;
      if (name == ATOMS) {
        if (fchk.atoms) return fail("a second " + c_quoted(name));
        if (*n < 1 || *n > LARGEST_CHECKPOINT_ATOMS)
          return fail(c_quoted(name) + " is " + std::to_string(*n) + ", not 1 to " +
                      std::to_string(LARGEST_CHECKPOINT_ATOMS));
        fchk.atoms = *n;
      }
    } else if (type == 'R') {
      double x = 0;
      if (read_gaussian_number(value, x) != NumberText::number)
        return fail("entry " + c_quoted(name) + ": " + c_quoted(value) + " is no finite number");
      if (name.find(ENERGY) != std::string::npos)
        fchk.energies.push_back({name, x, std::string(value), line});
    }
    return true;
  }

  bool array(const std::string& name, char type, std::string_view count) {
    const std::optional<int64_t> n = whole_integer<int64_t>(without_blanks(count, LINE_BLANKS));
    if (!n || *n < 0)
      return fail("entry " + c_quoted(name) + ": N=" + c_quoted(count) + " is no count");
    keep = array_of(name, type);
    if (keep != Array::none) {
      const std::optional<int64_t> length = kept_length(keep);
      if (!length) return fail(c_quoted(name) + " before " + c_quoted(ATOMS));
      if (*n != *length)
        return fail(c_quoted(name) + " has " + std::to_string(*n) + " values, " +
                    std::to_string(*fchk.atoms) + " atoms give " + std::to_string(*length));
      if (!target_empty()) return fail("a second " + c_quoted(name));
    }
    array_name = name;
    array_type = type;
    left = *n;
    return true;
  }

  bool target_empty() const {
    switch (keep) {
      case Array::atomic_numbers:
        return fchk.atomic_numbers.empty();
      case Array::coordinates:
        return fchk.coordinates.empty();
      case Array::gradient:
        return fchk.gradient.empty();
      case Array::force_constants:
        return fchk.force_constants.empty();
      case Array::none:
        break;
    }
    return true;
  }

  std::vector<double>* real_target() {
    switch (keep) {
      case Array::coordinates:
        return &fchk.coordinates;
      case Array::gradient:
        return &fchk.gradient;
      case Array::force_constants:
        return &fchk.force_constants;
      default:
        return nullptr;
    }
  }

  bool values(std::string_view text) {
    if (const int64_t each = per_line(array_type); each > 0) {
      left -= std::min(left, each);
      return true;
    }
    std::vector<double>* reals = real_target();
    for (std::string_view word : words(text, LINE_BLANKS)) {
      if (left == 0)
        return fail("entry " + c_quoted(array_name) + " has more values than its count");
      if (array_type == 'I') {
        const std::optional<int64_t> v = whole_integer<int64_t>(word, Plus::taken);
        if (!v) return fail(c_quoted(word) + " in " + c_quoted(array_name) + " is no integer");
        if (keep == Array::atomic_numbers) {
          if (*v < 0 || *v > 200)
            return fail(c_quoted(word) + " in " + c_quoted(array_name) + " is no atomic number");
          fchk.atomic_numbers.push_back(static_cast<int32_t>(*v));
        }
      } else if (reals != nullptr) {
        double x = 0;
        if (read_gaussian_number(word, x) != NumberText::number)
          return fail(c_quoted(word) + " in " + c_quoted(array_name) + " is no finite number");
        reals->push_back(x);
      }
      --left;
    }
    return true;
  }

  bool finish() {
    if (line < 2) return fail("ends before its second line, not a formatted checkpoint");
    if (left > 0)
      return fail("ends inside entry " + c_quoted(array_name) + ", " + std::to_string(left) +
                  " of its values missing");
    return true;
  }
};

}  // namespace

bool read_formatted_checkpoint(std::string_view text, std::string_view file,
                               FormattedCheckpoint& fchk, std::string& error,
                               const CheckpointParts& parts) {
  fchk = FormattedCheckpoint();
  CheckpointParser parser{file, fchk, parts, error, 0, {}, 0, 0, Array::none};
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    if (!parser.feed(text.substr(0, nl))) return false;
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return parser.finish();
}

bool read_formatted_checkpoint_file(const std::string& path, FormattedCheckpoint& fchk,
                                    std::string& error, const CheckpointParts& parts) {
  fchk = FormattedCheckpoint();
  CheckpointParser parser{path, fchk, parts, error, 0, {}, 0, 0, Array::none};
  bool faulty = false;
  LineCounts counts;
  std::string why;
  // A line too long for read_lines to hand over is skipped by it: counted
  // here, a fault at its own line.
  const bool read = read_lines(
      path, LONGEST_CHECKPOINT_LINE + 2,
      [&](std::string_view line) {
        if (counts.lines != parser.line + 1) {
          parser.line = counts.lines - 1;
          faulty = !parser.fail("a line longer than " + std::to_string(LONGEST_CHECKPOINT_LINE) +
                                " characters, not a formatted checkpoint");
          return false;
        }
        faulty = !parser.feed(line);
        return !faulty;
      },
      counts, why);
  if (!read) {
    error = file_place(path) + why;
    return false;
  }
  if (faulty) return false;
  if (counts.skipped > 0) {
    parser.line = counts.lines;
    return parser.fail("a line longer than " + std::to_string(LONGEST_CHECKPOINT_LINE) +
                       " characters, not a formatted checkpoint");
  }
  return parser.finish();
}

std::optional<double> checkpoint_energy(const FormattedCheckpoint& fchk, std::string_view name) {
  for (const CheckpointEnergy& e : fchk.energies)
    if (e.name == name) return e.value;
  return std::nullopt;
}

std::vector<std::string_view> checkpoint_energy_entries(std::string_view kind, bool highest) {
  std::vector<std::string_view> entries;
  for (const KindEntry& k : KIND_ENTRIES)
    if (k.kind == kind) entries.push_back(k.entry);
  if (highest) entries.push_back(TOTAL_ENERGY);
  return entries;
}

const CheckpointEnergy* checkpoint_energy_of(const FormattedCheckpoint& fchk, std::string_view kind,
                                             bool highest) {
  for (std::string_view name : checkpoint_energy_entries(kind, highest))
    for (const CheckpointEnergy& e : fchk.energies)
      if (e.name == name) return &e;
  return nullptr;
}

}  // namespace quindrelax
