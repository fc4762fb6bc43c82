// Text input/output services: fixed-length text fields, channels and records,
// free-form value reading, output editing, run errors and process endings,
// and checked tables. Everything above this folder talks to the console and
// to files only through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Fixed-length text fields
// ---------------------------------------------------------------------------

// A field of declared length L is a std::string of exactly L bytes, padded on
// the right with blanks (code 32). Only code 32 is a blank.
using Field = std::string;

Field make_field(std::size_t length);                  // L blanks
void store_text(Field& field, std::string_view text);  // pad or cut to the field's length
void store_text(char* chars, std::size_t length, std::string_view text);

bool is_blank(std::string_view text);  // every character is code 32 (true for empty text)
// Smallest position (from 1) where pattern starts in text; 0 when absent or
// longer than text; 1 for an empty pattern. Case-sensitive, byte for byte.
int32_t find_first(std::string_view text, std::string_view pattern);
int32_t trimmed_length(std::string_view text);      // length without trailing code-32 blanks
std::string_view trimmed(std::string_view text);    // the first trimmed_length characters
// Characters a to b inclusive (positions from 1); empty when b < a. The
// caller has already checked the positions with check_substring.
std::string_view substring(std::string_view text, int32_t a, int32_t b);

// ---------------------------------------------------------------------------
// Channels and records
// ---------------------------------------------------------------------------

inline constexpr int UNIT_CONSOLE_INPUT = -4;
inline constexpr int UNIT_CONSOLE_OUTPUT = -1;
inline constexpr int UNIT_INTERNAL = -5;
inline constexpr int UNIT_SYSTEM_FILE = 10;    // whole-system file, then the template
inline constexpr int UNIT_FRAGMENT_FILE = 11;  // one fragment file at a time

// One channel: the console input, the console output or a file unit.
struct Channel {
  int unit = 0;
  std::string name;       // "CONIN$", "CONOUT$" or the prepared absolute path
  int fd = -1;            // operating-system handle; -1 while closed
  bool is_open = false;
  bool may_write = false;     // opened for reading and writing
  bool is_console = false;
  bool seekable = false;      // console input that is a regular file
  // Input buffer of a file channel: bytes read ahead but not yet delivered.
  std::vector<char> buffer;
  std::size_t buffer_start = 0;
  std::size_t buffer_end = 0;
};

Channel& console_input();
Channel& console_output();
Channel& file_unit(int unit);  // unit 10 or 11

// Result of fetching one raw record.
enum class Fetch { record, end_of_file, failed };

// Fetches the next record of a reading channel into `record` (without its LF;
// one CR before the LF dropped, or every CR there when `for_free_form`). The
// end-of-file mark (a record holding only byte 26) reports end_of_file after
// the read position has moved past it. Nothing is consumed beyond the LF.
Fetch fetch_record(Channel& channel, std::string& record, bool for_free_form);

// Reads one record into a field. With status == nullptr, end of file is fatal
// error 24 and a failed read fatal error 39; otherwise *status is set to 0,
// -1 or 39 and the field is left unchanged unless a record was read.
void read_record(Channel& channel, Field& field, int* status = nullptr);
void read_record(Channel& channel, char* chars, std::size_t length, int* status = nullptr);

// Reads one record and discards it (errors 24 and 39 are fatal).
void skip_record(Channel& channel);

// Writes text followed by CR LF with one operating-system write (continued
// after partial writes and interruptions); a failure is fatal error 38.
void write_record(Channel& channel, std::string_view text);

// Writes a console line that begins with one blank, folded every 79 characters.
void write_free_form_line(std::string_view text = {});

// Name preparation: cut at the first NUL, drop leading and trailing blanks,
// resolve against the current folder. Returns the name that opens the file
// and that reports show.
std::string prepare_file_name(std::string_view name_field);
bool is_malformed_name(std::string_view prepared);  // holds '*' or '?'

bool file_exists(std::string_view name_field);
void open_existing(int unit, std::string_view name_field);
void open_replace(int unit, std::string_view name_field);
void rewind_file(Channel& channel);
void close_file(Channel& channel);
// Closes every file channel still open; used by every ending of the process.
void close_all_files();

// ---------------------------------------------------------------------------
// Run errors and process endings
// ---------------------------------------------------------------------------

// One argument of a message template: %d and %ld take a number, %s a text.
struct ReportArg {
  bool is_text;
  long long number;
  std::string_view text;
  ReportArg(long long n) : is_text(false), number(n), text() {}
  ReportArg(int n) : is_text(false), number(n), text() {}
  ReportArg(std::string_view t) : is_text(true), number(0), text(t) {}
  ReportArg(const char* t) : is_text(true), number(0), text(t) {}
  ReportArg(const std::string& t) : is_text(true), number(0), text(t) {}
};

// The report line of a run error without the call trace and without its final
// line feed, for example "quindrelax: severe (24): end-of-file during read, ...".
std::string report_line(int number, std::initializer_list<ReportArg> args);

// Reports the run error: report line and call trace to standard error with one
// write. Returns for severity "error"; for "severe" closes the open files and
// ends the process with the error number as its status.
void raise_run_error(int number, std::initializer_list<ReportArg> args);
[[noreturn]] void fatal_run_error(int number, std::initializer_list<ReportArg> args);
// An input/output error: the channel's unit number and name fill the message.
[[noreturn]] void fatal_io_error(int number, const Channel& channel);
[[noreturn]] void fatal_io_error(int number, int unit, std::string_view name);

[[noreturn]] void plain_stop();
[[noreturn]] void normal_end();
// Console events: 0 Ctrl-C, 1 Ctrl-Break, 2 the console closed.
[[noreturn]] void on_console_event(int kind);

// Start-up settings: floating-point environment, console-event thread,
// call-trace facility, memory exhaustion as error 41.
void start_up(int argc, char** argv);

// Seam for tests and fuzz targets: when set, a fatal stop closes the open
// files and then calls the hook with the error number and the whole report
// instead of writing the report and ending the process. The hook must not
// return (it throws). The program itself never sets it.
using FatalHook = void (*)(int number, const std::string& report);
void set_fatal_hook(FatalHook hook);

// ---------------------------------------------------------------------------
// Checked tables and substrings
// ---------------------------------------------------------------------------

// Size check of a table about to be created: the product of the factors,
// taken in order in unsigned 32-bit arithmetic; error 179 as soon as a step
// exceeds 4294967295. Negative factors count as 0.
void check_table_size(std::initializer_list<int64_t> factors);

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

// Checks: fatal error 408 with the bounds diagnostic when the value is out of
// range. Subscripts: check 3 below the lower bound, 2 above the upper.
void check_subscript(std::string_view name, int position, int64_t value, int64_t lower,
                     int64_t upper);
// Substrings: an empty one (start > end) passes; otherwise check 5 when start
// is below 1, check 4 when end is above the declared length.
void check_substring(std::string_view name, int64_t start, int64_t end, int64_t length);

// Memory that cannot be had: fatal error 41.
[[noreturn]] void out_of_memory();

// ---------------------------------------------------------------------------
// Free-form value reading
// ---------------------------------------------------------------------------

enum class ItemKind { text, integer, real };

// One target of a free-form read.
struct Item {
  ItemKind kind;
  char* chars = nullptr;      // text item: its characters
  std::size_t length = 0;     // text item: its declared length
  int32_t* integer = nullptr;
  double* real = nullptr;
};
inline Item text_item(char* chars, std::size_t length) {
  return Item{ItemKind::text, chars, length, nullptr, nullptr};
}
inline Item text_item(Field& field) { return text_item(field.data(), field.size()); }
inline Item integer_item(int32_t& value) {
  return Item{ItemKind::integer, nullptr, 0, &value, nullptr};
}
inline Item real_item(double& value) { return Item{ItemKind::real, nullptr, 0, nullptr, &value}; }

// Where a free-form read takes its record: a reading channel (console or
// file unit), or a text held in memory (unit -5).
struct Source {
  Channel* channel = nullptr;  // nullptr: read the text below
  std::string_view text;
};
inline Source channel_source(Channel& channel) { return Source{&channel, {}}; }
inline Source text_source(std::string_view text) { return Source{nullptr, text}; }

// Reads values into the items in order. Every failure is fatal (24, 59, 64).
// With no items it is skip_record on the channel.
void free_form_read(const Source& source, std::span<const Item> items);
void free_form_read(const Source& source, std::initializer_list<Item> items);

// Real conversion of a numeric token that passed the token syntax: correctly
// rounded. Returns false on overflow (error 64 for the caller) or a bad word.
bool convert_real(std::string_view token, double& value);

// ---------------------------------------------------------------------------
// Output editing
// ---------------------------------------------------------------------------

enum class EditKind { literal, text_field, integer_field, fixed_field, record_break };

// One element of an output layout; layouts are fixed arrays of these.
struct Edit {
  EditKind kind;
  std::string_view literal = {};  // literal: its text
  int width = 0;                  // integer and fixed-point fields
  int digits = 1;                 // integer: minimum digits; fixed-point: decimals
  int repeat = 1;                 // data fields: how many items in a row
};
inline constexpr Edit lit(std::string_view text) { return Edit{EditKind::literal, text}; }
inline constexpr Edit text_field() { return Edit{EditKind::text_field}; }
inline constexpr Edit int_field(int w, int m = 1) { return Edit{EditKind::integer_field, {}, w, m}; }
inline constexpr Edit fixed_field(int w, int d, int r = 1) {
  return Edit{EditKind::fixed_field, {}, w, d, r};
}
inline constexpr Edit record_break() { return Edit{EditKind::record_break}; }

// One value handed to an output write.
struct OutItem {
  enum Kind { text, integer, real } kind;
  std::string_view chars = {};
  int32_t integer_value = 0;
  double real_value = 0.0;
  OutItem(std::string_view t) : kind(text), chars(t) {}
  OutItem(int32_t v) : kind(integer), integer_value(v) {}
  OutItem(double v) : kind(real), real_value(v) {}
};

std::string edit_text(std::string_view item);
std::string edit_integer(int32_t value, int width, int min_digits);
std::string edit_fixed(double value, int width, int decimals);
// Appending forms of the editors, for records built in one buffer.
void append_integer(std::string& out, int32_t value, int width, int min_digits);
void append_fixed(std::string& out, double value, int width, int decimals);

// Writes the items under the layout to the channel, one record per record
// break plus one, each through write_record.
void write_formatted(Channel& channel, std::span<const Edit> layout,
                     std::initializer_list<OutItem> items);
// Lays the items out into the field, which is blanked first; error 66 on unit
// -5, "Internal Formatted Write", when the text would run past its end.
void format_into_field(Field& field, std::span<const Edit> layout,
                       std::initializer_list<OutItem> items);
