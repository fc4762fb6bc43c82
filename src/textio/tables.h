// Checked tables: the 32-bit size check made before a table is created, the
// real and text tables of the atoms, and the range check of subscripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quindrelax {

// Size check of a table about to be created: the product of the factors,
// taken in order in unsigned 32-bit arithmetic; error 179 as soon as a step
// exceeds 4294967295. Negative factors count as 0.
void check_table_size(std::initializer_list<int64_t> factors);

// The extent of a table dimension: its declared bound, or 0 when below 1.
int32_t extent_of(int32_t bound);

// Storage of both kinds of table is reserved when the table is created and
// filled (zeros, blanks) only up to the entries reached, so a table sized by
// the line count of a file costs memory for what is used; a reference handed
// out stays valid.

// 8-byte reals with two subscripts (XYZ: rows 1..3, columns 1..NTMP), zeroed.
struct RealTable {
  std::string_view name;
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<double> values;
};
RealTable create_real_table(std::string_view name, int32_t rows, int32_t columns);
// Element (row, column) after both subscripts passed their checks.
double& real_at(RealTable& table, int32_t row, int32_t column);
// Column `column` for reading, row 1 first, after its subscript passed the
// check real_at makes; nullptr for a column not yet reached, whose elements
// read as 0. Fills nothing, so a read-only view of a table needs no cast.
const double* stored_real_column(const RealTable& table, int32_t column);

// Text entries of a fixed length with one subscript (ATMNAME), blank.
struct TextTable {
  std::string_view name;
  int32_t count = 0;
  int32_t length = 0;
  std::vector<char> chars;
};
TextTable create_text_table(std::string_view name, int32_t count, int32_t length);
// Entry i after its subscript passed the check.
char* text_at(TextTable& table, int32_t i);

// 4-byte integers with one subscript (FRAGNATM) whose storage grows with
// what is written: entries 1..values.size() are stored, every later entry
// reads as `fill` (0 when created).
struct IntegerTable {
  std::string_view name;
  int32_t count = 0;
  std::vector<int32_t> values;
  int32_t fill = 0;
};
IntegerTable create_integer_table(std::string_view name, int32_t count);
// Entry i after its subscript passed the check.
int32_t integer_at(const IntegerTable& table, int32_t i);
// Entry i for writing, after its subscript passed the check; the entries up
// to it are stored from then on.
int32_t& integer_entry(IntegerTable& table, int32_t i);
// Every entry becomes `value`, with nothing stored.
void fill_integers(IntegerTable& table, int32_t value);

// One column of a ColumnTable as it was written: rows 1..length, held as
// runs of consecutive numbers in row order, so that a range of a million
// atoms costs one run, not a million entries.
struct Run {
  int32_t first;  // the number in the run's first row
  int32_t count;  // rows of the run: first, first + 1, ...
};
struct RunColumn {
  std::vector<Run> runs;
  std::vector<int32_t> ends;     // rows 1..ends[r] are held by runs 0..r
  int32_t length = 0;            // rows written
  mutable std::size_t last = 0;  // the run of the latest lookup
};
// Appends `count` rows holding first, first + 1, ... (count >= 1, and the
// column's length stays a 4-byte count); a run that goes on where the last
// one ended joins it.
void append_run(RunColumn& column, int32_t first, int32_t count);
void clear_column(RunColumn& column);
// The number in row `row`, 1 <= row <= length. Rows looked up in order cost
// a step each.
int32_t run_column_at(const RunColumn& column, int32_t row);

// 4-byte integers with two subscripts (FRAGATM: rows 1..NTMP, columns
// 1..NFRAG) whose columns grow with what is written: a column holds the
// rows written into it from row 1 on, and the rows after them read as 0.
struct ColumnTable {
  std::string_view name;
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<RunColumn> stored;  // columns 1..stored.size()
};
ColumnTable create_column_table(std::string_view name, int32_t rows, int32_t columns);
// Both subscripts of (row, column) checked, column (subscript 2) first.
void check_entry(const ColumnTable& table, int64_t row, int64_t column);
// Element (row, column) after both subscripts passed their checks.
int32_t column_table_at(const ColumnTable& table, int32_t row, int32_t column);
// The written rows of a column, after its subscript passed the check.
RunColumn& stored_column(ColumnTable& table, int32_t column);

// Subscripts: fatal error 408 with the bounds diagnostic when the value is
// out of range, check 3 below the lower bound, 2 above the upper.
void check_subscript(std::string_view name, int position, int64_t value, int64_t lower,
                     int64_t upper);

}  // namespace quindrelax
