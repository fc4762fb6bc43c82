// Checked tables: the 32-bit size check made before a table is created, the
// real and text tables, and the range check of subscripts with its diagnostic.
#include "textio/tables.h"

#include <algorithm>
#include <new>
#include <string>

#include "textio/errors.h"

namespace quindrelax {

void check_table_size(std::initializer_list<int64_t> factors) {
  uint64_t size = 1;
  for (int64_t factor : factors) {
    uint64_t f = factor < 0 ? 0 : static_cast<uint64_t>(factor);
    // A zero factor makes this and every later step 0: an empty table.
    if (f == 0) return;
    // Both operands fit in 32 bits here, so the exact product fits in 64.
    if (f > 0xFFFFFFFFu) fatal_run_error(179, {});
    size *= f;
    if (size > 0xFFFFFFFFu) fatal_run_error(179, {});
  }
}

// The tables are created with their storage reserved but not yet filled:
// entries are blanked or zeroed when a reference first reaches them, so only
// the part of a table that is used becomes resident, and a table sized by the
// line count of a file costs memory for the atoms it holds, not for its
// lines. Filling never goes beyond what was reserved, so a reference handed
// out earlier stays valid.

int32_t extent_of(int32_t bound) {
  return bound < 0 ? 0 : bound;
}

namespace {

template <class T>
void reserve_entries(std::vector<T>& storage, std::size_t n) {
  try {
    storage.reserve(n);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

// Fills storage with `initial` so that it holds at least `end` entries.
// Filling goes ahead by up to fill_step entries at a time (within what was
// reserved), so that it is not a call for every atom.
constexpr std::size_t fill_step = 8192;

template <class T>
void fill_to(std::vector<T>& storage, std::size_t end, T initial) {
  if (end <= storage.size()) [[likely]]
    return;
  const std::size_t ahead = std::min(storage.capacity(), storage.size() + fill_step);
  storage.resize(std::max(end, ahead), initial);
}

}  // namespace

RealTable create_real_table(std::string_view name, int32_t rows, int32_t columns) {
  RealTable table;
  table.name = name;
  table.rows = extent_of(rows);
  table.columns = extent_of(columns);
  check_table_size({table.columns, int64_t{8} * table.rows});
  reserve_entries(table.values, static_cast<std::size_t>(table.rows) * table.columns);
  return table;
}

namespace {

// The rare part of real_at: a failing check, or a column not yet filled.
// Kept out of line so that the common reference is a few instructions.
[[gnu::noinline]] double& real_at_slow(RealTable& table, int32_t row, int32_t column) {
  check_subscript(table.name, 2, column, 1, table.columns);
  check_subscript(table.name, 1, row, 1, table.rows);
  // A column is filled whole when it is first reached.
  const std::size_t column_start = (static_cast<std::size_t>(column) - 1) * table.rows;
  fill_to(table.values, column_start + table.rows, 0.0);
  return table.values[column_start + (row - 1)];
}

}  // namespace

double& real_at(RealTable& table, int32_t row, int32_t column) {
  const std::size_t column_start = (static_cast<std::size_t>(column) - 1) * table.rows;
  if (column < 1 || column > table.columns || row < 1 || row > table.rows ||
      column_start + table.rows > table.values.size()) [[unlikely]] {
    return real_at_slow(table, row, column);
  }
  return table.values[column_start + (row - 1)];
}

const double* stored_real_column(const RealTable& table, int32_t column) {
  if (column < 1 || column > table.columns) [[unlikely]] {
    check_subscript(table.name, 2, column, 1, table.columns);
  }
  const std::size_t column_start = (static_cast<std::size_t>(column) - 1) * table.rows;
  if (table.rows < 1 || column_start + table.rows > table.values.size()) return nullptr;
  return table.values.data() + column_start;
}

TextTable create_text_table(std::string_view name, int32_t count, int32_t length) {
  TextTable table;
  table.name = name;
  table.count = extent_of(count);
  table.length = extent_of(length);
  check_table_size({table.count, table.length});
  reserve_entries(table.chars, static_cast<std::size_t>(table.count) * table.length);
  return table;
}

namespace {

[[gnu::noinline]] char* text_at_slow(TextTable& table, int32_t i) {
  check_subscript(table.name, 1, i, 1, table.count);
  const std::size_t start = (static_cast<std::size_t>(i) - 1) * table.length;
  fill_to(table.chars, start + table.length, ' ');
  return table.chars.data() + start;
}

}  // namespace

char* text_at(TextTable& table, int32_t i) {
  const std::size_t start = (static_cast<std::size_t>(i) - 1) * table.length;
  if (i < 1 || i > table.count || start + table.length > table.chars.size()) [[unlikely]] {
    return text_at_slow(table, i);
  }
  return table.chars.data() + start;
}

IntegerTable create_integer_table(std::string_view name, int32_t count) {
  IntegerTable table;
  table.name = name;
  table.count = extent_of(count);
  check_table_size({table.count, 4});
  return table;
}

int32_t integer_at(const IntegerTable& table, int32_t i) {
  check_subscript(table.name, 1, i, 1, table.count);
  const auto index = static_cast<std::size_t>(i - 1);
  return index < table.values.size() ? table.values[index] : table.fill;
}

int32_t& integer_entry(IntegerTable& table, int32_t i) {
  check_subscript(table.name, 1, i, 1, table.count);
  const auto index = static_cast<std::size_t>(i - 1);
  if (index >= table.values.size()) table.values.resize(index + 1, table.fill);
  return table.values[index];
}

void fill_integers(IntegerTable& table, int32_t value) {
  table.values.clear();
  table.fill = value;
}

ColumnTable create_column_table(std::string_view name, int32_t rows, int32_t columns) {
  ColumnTable table;
  table.name = name;
  table.rows = extent_of(rows);
  table.columns = extent_of(columns);
  check_table_size({table.rows, table.columns, 4});
  return table;
}

void check_entry(const ColumnTable& table, int64_t row, int64_t column) {
  check_subscript(table.name, 2, column, 1, table.columns);
  check_subscript(table.name, 1, row, 1, table.rows);
}

int32_t column_table_at(const ColumnTable& table, int32_t row, int32_t column) {
  if (column < 1 || column > table.columns || row < 1 || row > table.rows) [[unlikely]] {
    check_entry(table, row, column);
  }
  const auto c = static_cast<std::size_t>(column - 1);
  if (c >= table.stored.size()) return 0;
  const RunColumn& entries = table.stored[c];
  return row <= entries.length ? run_column_at(entries, row) : 0;
}

RunColumn& stored_column(ColumnTable& table, int32_t column) {
  check_subscript(table.name, 2, column, 1, table.columns);
  const auto c = static_cast<std::size_t>(column - 1);
  if (c >= table.stored.size()) table.stored.resize(c + 1);
  return table.stored[c];
}

void append_run(RunColumn& column, int32_t first, int32_t count) {
  column.length += count;
  if (!column.runs.empty()) {
    Run& last = column.runs.back();
    if (int64_t{last.first} + last.count == first) {
      last.count += count;
      column.ends.back() = column.length;
      return;
    }
  }
  column.runs.push_back(Run{first, count});
  column.ends.push_back(column.length);
}

void clear_column(RunColumn& column) {
  column.runs.clear();
  column.ends.clear();
  column.length = 0;
  column.last = 0;
}

int32_t run_column_at(const RunColumn& column, int32_t row) {
  // The run of the latest lookup, or the one after it, nearly always holds
  // the row: the atoms of a fragment are written in row order.
  std::size_t r = column.last;
  auto holds = [&](std::size_t i) {
    return i < column.runs.size() && row <= column.ends[i] &&
           row > column.ends[i] - column.runs[i].count;
  };
  if (!holds(r)) {
    if (holds(r + 1)) {
      ++r;
    } else {
      r = static_cast<std::size_t>(std::lower_bound(column.ends.begin(), column.ends.end(), row) -
                                   column.ends.begin());
    }
    column.last = r;
  }
  const Run& run = column.runs[r];
  return run.first + (row - (column.ends[r] - run.count) - 1);
}

void check_subscript(std::string_view name, int position, int64_t value, int64_t lower,
                     int64_t upper) {
  if (value < lower) {
    fatal_bounds_error(3, "Subscript #" + std::to_string(position) + " of the array " +
                              std::string(name) + " has value " + std::to_string(value) +
                              " which is less than the lower bound of " + std::to_string(lower));
  }
  if (value > upper) {
    fatal_bounds_error(2, "Subscript #" + std::to_string(position) + " of the array " +
                              std::string(name) + " has value " + std::to_string(value) +
                              " which is greater than the upper bound of " + std::to_string(upper));
  }
}

}  // namespace quindrelax
