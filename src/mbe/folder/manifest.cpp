// The manifest of a folder of many-body jobs, written and read.
#include "mbe/folder/manifest.h"

#include <algorithm>
#include <limits>

#include "mbe/folder/bounded_read.h"
#include "mbe/sets/jobs.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

constexpr std::string_view FIRST_LINE_START = "# quindrelax-mbe ";
constexpr std::size_t MANIFEST_COLUMNS = 9;
// The manifest of the largest expansion write makes (10,000,000 jobs) is
// well below this.
constexpr std::size_t LARGEST_MANIFEST = std::size_t{2} << 30;

// The path as c_name shows it: a folder named with control characters
// cannot move the terminal's cursor or colour through a message.
bool fail(std::string& error, std::string_view path, std::size_t line, const std::string& what) {
  error = file_place(path, static_cast<int64_t>(line)) + what;
  return false;
}

template <typename Int>
bool parse_int(std::string_view text, Int& value) {
  const std::optional<Int> given = whole_integer<Int>(text);
  if (given) value = *given;
  return given.has_value();
}

// "3,17" into ascending positive monomer numbers.
bool parse_monomers(std::string_view text, std::vector<int32_t>& monomers) {
  monomers.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    int32_t n = 0;
    if (!parse_int(text.substr(0, comma), n) || n < 1) return false;
    if (!monomers.empty() && n <= monomers.back()) return false;
    monomers.push_back(n);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool is_subset(const std::vector<int32_t>& part, const std::vector<int32_t>& whole) {
  std::size_t j = 0;
  for (const int32_t n : part) {
    while (j < whole.size() && whole[j] < n) ++j;
    if (j == whole.size() || whole[j] != n) return false;
  }
  return true;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// "1:mp2.gjf,2-3:hf.gjf": the levels, contiguous from 1, names not empty and
// each once.
bool parse_levels(std::string_view text, std::vector<ManifestLevel>& levels) {
  levels.clear();
  std::vector<LevelOrders> orders;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const std::size_t colon = part.find(':');
    ManifestLevel level;
    if (colon == std::string_view::npos || colon + 1 == part.size() ||
        !parse_level_orders(part.substr(0, colon), level.orders))
      return false;
    level.name = std::string(part.substr(colon + 1));
    for (const ManifestLevel& l : levels)
      if (l.name == level.name) return false;
    orders.push_back(level.orders);
    levels.push_back(std::move(level));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return levels_problem(orders).empty();
}

// "# quindrelax-mbe 1.0.0 order=2 bsse=nocp cutoff=none"
bool parse_first_line(std::string_view line, Manifest& m) {
  if (line.substr(0, FIRST_LINE_START.size()) != FIRST_LINE_START) return false;
  line.remove_prefix(FIRST_LINE_START.size());
  const std::size_t blank = line.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return false;
  m.version = std::string(line.substr(0, blank));
  line.remove_prefix(blank + 1);
  bool have_order = false, have_bsse = false, have_cutoff = false;
  while (!line.empty()) {
    const std::size_t end = line.find(' ');
    const std::string_view word = line.substr(0, end);
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = word.substr(0, equals), value = word.substr(equals + 1);
    if (key == "order") {
      if (!parse_int(value, m.order) || m.order < 1) return false;
      have_order = true;
    } else if (key == "bsse") {
      std::vector<Bsse> list;
      if (!parse_bsse_list(value, list)) return false;
      m.bsse = std::string(value);
      have_bsse = true;
    } else if (key == "cutoff") {
      if (value.empty()) return false;
      m.cutoff = std::string(value);
      have_cutoff = true;
    } else if (key == "added") {
      if (!parse_int(value, m.added) || m.added < 0) return false;
    } else if (key == "rows") {
      if (!parse_int(value, m.declared_rows) || m.declared_rows < 0) return false;
    } else if (key == "digest") {
      if (value.empty()) return false;
      m.declared_digest = std::string(value);
    } else if (key == "levels") {
      if (!parse_levels(value, m.levels)) return false;
    } else if (key == "supersystem") {
      if (value.empty()) return false;
      m.supersystem = std::string(value);
    }
    // Other words are left for later versions to add.
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  if (!m.supersystem.empty() && (m.levels.empty() || std::any_of(m.levels.begin(), m.levels.end(),
                                                                 [&](const ManifestLevel& l) {
                                                                   return l.name == m.supersystem;
                                                                 })))
    return false;
  if (!m.levels.empty() && m.levels.back().orders.last != m.order) return false;
  return have_order && have_bsse && have_cutoff;
}

bool parse_row(std::vector<std::string_view> f, int32_t expected_job, int width, const Manifest& m,
               ManifestRow& row, std::string& what) {
  const bool caps = m.caps;
  const bool levels = !m.levels.empty();
  const std::size_t columns = MANIFEST_COLUMNS + (caps ? 1 : 0) + (levels ? 1 : 0);
  if (f.size() != columns) {
    what =
        "a row has " + std::to_string(columns) + " columns, this one " + std::to_string(f.size());
    return false;
  }
  if (levels) {
    row.level = std::string(f.back());
    f.pop_back();
    const bool known = row.level == m.supersystem ||
                       std::any_of(m.levels.begin(), m.levels.end(),
                                   [&](const ManifestLevel& l) { return l.name == row.level; });
    if (!known) {
      what = "level " + single_quoted(row.level) + " is none of the first line's levels";
      return false;
    }
  }
  if (caps && (!parse_int(f[MANIFEST_COLUMNS], row.caps) || row.caps < 0)) {
    what = "caps '" + std::string(f[MANIFEST_COLUMNS]) + "' is not a number of caps";
    return false;
  }
  if (!parse_int(f[0], row.job) || row.job != expected_job) {
    what =
        "job number " + single_quoted(f[0]) + " where " + std::to_string(expected_job) + " was due";
    return false;
  }
  row.file = std::string(f[1]);
  if (row.file != job_file_name(row.job, width)) {
    what =
        "file " + single_quoted(row.file) + " where " + job_file_name(row.job, width) + " was due";
    return false;
  }
  if (!parse_monomers(f[2], row.fragments)) {
    what = "fragments " + single_quoted(f[2]) + " is not a list of ascending fragment numbers";
    return false;
  }
  if (!parse_monomers(f[3], row.basis)) {
    what = "basis " + single_quoted(f[3]) + " is not a list of ascending fragment numbers";
    return false;
  }
  if (!is_subset(row.fragments, row.basis)) {
    what = "fragments " + std::string(f[2]) + " are not all in the basis " + std::string(f[3]);
    return false;
  }
  if (!parse_int(f[4], row.atoms) || row.atoms < 1) {
    what = "atoms " + single_quoted(f[4]) + " is not a positive number";
    return false;
  }
  if (!parse_int(f[5], row.charge)) {
    what = "charge " + single_quoted(f[5]) + " is not a whole number";
    return false;
  }
  if (!parse_int(f[6], row.multiplicity) || row.multiplicity < 1) {
    what = "multiplicity " + single_quoted(f[6]) + " is not a positive number";
    return false;
  }
  if (!parse_int(f[7], row.electrons) || row.electrons < 0) {
    what = "electrons " + single_quoted(f[7]) + " is not a number of electrons";
    return false;
  }
  row.formula = std::string(f[8]);
  if (row.formula.empty()) {
    what = "the formula is empty";
    return false;
  }
  return true;
}

}  // namespace

int job_number_width(std::size_t jobs) {
  int width = 1;
  for (std::size_t n = jobs; n >= 10; n /= 10) ++width;
  return width < JOB_NUMBER_DIGITS ? JOB_NUMBER_DIGITS : width;
}

std::string job_stem(int32_t job, int width) {
  std::string digits = std::to_string(job);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return "job_" + digits;
}

std::string job_file_name(int32_t job, int width) {
  return job_stem(job, width) + ".gjf";
}

std::string format_monomer_list(const std::vector<int32_t>& monomers) {
  std::string text;
  for (const int32_t n : monomers) {
    if (!text.empty()) text += ',';
    text += std::to_string(n);
  }
  return text;
}

std::string manifest_head(const Manifest& m) {
  std::string text = std::string(FIRST_LINE_START) + m.version +
                     " order=" + std::to_string(m.order) + " bsse=" + m.bsse +
                     " cutoff=" + m.cutoff + " added=" + std::to_string(m.added);
  if (!m.levels.empty()) {
    text += " levels=";
    for (std::size_t i = 0; i < m.levels.size(); ++i) {
      if (i > 0) text += ',';
      text += level_orders_text(m.levels[i].orders) + ":" + m.levels[i].name;
    }
  }
  if (!m.supersystem.empty()) text += " supersystem=" + m.supersystem;
  if (m.declared_rows >= 0)
    text += " rows=" + std::to_string(m.declared_rows) + " digest=" + m.declared_digest;
  text += "\n";
  text += MANIFEST_HEADER;
  if (m.caps) text += CAPS_COLUMN;
  if (!m.levels.empty()) text += LEVEL_COLUMN;
  text += '\n';
  return text;
}

namespace {

// The decimal digits of n appended, without a temporary string: a writer
// of many rows calls this a dozen times a row.
void append_number(std::string& text, int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, end);
}

void append_monomers(std::string& text, const std::vector<int32_t>& monomers) {
  for (std::size_t i = 0; i < monomers.size(); ++i) {
    if (i > 0) text += ',';
    append_number(text, monomers[i]);
  }
}

}  // namespace

void append_manifest_row(std::string& text, const ManifestRow& r) {
  append_number(text, r.job);
  text += '\t';
  text += r.file;
  text += '\t';
  append_monomers(text, r.fragments);
  text += '\t';
  append_monomers(text, r.basis);
  for (const int64_t n : {r.atoms, int64_t{r.charge}, int64_t{r.multiplicity}, r.electrons}) {
    text += '\t';
    append_number(text, n);
  }
  text += '\t';
  text += r.formula;
  if (r.caps >= 0) {
    text += '\t';
    append_number(text, r.caps);
  }
  if (!r.level.empty()) {
    text += '\t';
    text += r.level;
  }
  text += '\n';
}

std::string manifest_digest(std::string_view rows) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : rows) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char hex[17];
  for (int i = 15; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[hash & 15U];
    hash >>= 4;
  }
  return "fnv1a64:" + std::string(hex, 16);
}

std::string format_manifest(const Manifest& m) {
  std::string rows;
  for (const ManifestRow& r : m.rows) append_manifest_row(rows, r);
  Manifest head = m;
  head.rows.clear();
  head.declared_rows = static_cast<int64_t>(m.rows.size());
  head.declared_digest = manifest_digest(rows);
  return manifest_head(head) + rows;
}

bool parse_manifest(std::string_view text, std::string_view path, Manifest& m, std::string& error) {
  m = Manifest{};
  // Lines end in LF; a CR before it (a file passed through another system)
  // is dropped.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  if (lines.empty() || !parse_first_line(lines[0], m)) {
    return fail(error, path, 1,
                "not a manifest of quindrelax-mbe (the first line is "
                "'# quindrelax-mbe VERSION order=N bsse=nocp|cp|vmfc[,...] cutoff=...')");
  }
  // The header row: the columns, then caps where the jobs have caps, then
  // level where the first line has levels.
  std::string header(MANIFEST_HEADER);
  std::string with_caps = header + std::string(CAPS_COLUMN);
  if (!m.levels.empty()) {
    header += LEVEL_COLUMN;
    with_caps += LEVEL_COLUMN;
  }
  if (lines.size() >= 2 && lines[1] == with_caps) {
    m.caps = true;
  } else if (lines.size() < 2 || lines[1] != header) {
    return fail(error, path, 2, "the header row is not the one quindrelax-mbe writes");
  }
  // Rows up to the last line that holds anything; blank lines at the end
  // are what an editor may leave.
  std::size_t last = lines.size();
  while (last > 2 && lines[last - 1].empty()) --last;
  const int width = job_number_width(last - 2);
  std::string rows;
  for (std::size_t i = 2; i < last; ++i) {
    rows.append(lines[i]);
    rows += '\n';
    ManifestRow row;
    std::string what;
    if (!parse_row(split_tabs(lines[i]), static_cast<int32_t>(m.rows.size() + 1), width, m, row,
                   what)) {
      return fail(error, path, i + 1, what);
    }
    m.rows.push_back(std::move(row));
  }
  if (m.rows.empty()) return fail(error, path, 3, "the manifest lists no job");
  m.rows_digest = manifest_digest(rows);
  return true;
}

bool read_manifest(const std::string& path, Manifest& m, std::string& error) {
  std::string bytes, why;
  if (!read_regular_file(path, LARGEST_MANIFEST, bytes, why)) {
    error = file_place(path) + "cannot be read: " + why;
    return false;
  }
  return parse_manifest(bytes, path, m, error);
}

}  // namespace quindrelax
