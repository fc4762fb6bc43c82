// Run errors and the ways the process ends: the message catalogue, the
// report on standard error, the fatal stop, the plain stop, the normal end,
// console events and the start-up settings.
#include "textio/errors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "textio/os.h"
#include "textio/units.h"

namespace quindrelax {

namespace {

struct CatalogueRow {
  int number;
  bool severe;
  const char* message;
};

constexpr CatalogueRow catalogue[] = {
    {9, true, "permission to access file denied, unit %d, file %s"},
    {20, true, "REWIND error, unit %d, file %s"},
    {24, true, "end-of-file during read, unit %d, file %s"},
    {28, true, "CLOSE error, unit %d, file %s"},
    {29, true, "file not found, unit %d, file %s"},
    {30, true, "open failure, unit %d, file %s"},
    {38, true, "error during write, unit %d, file %s"},
    {39, true, "error during read, unit %d, file %s"},
    {41, true, "insufficient virtual memory"},
    {42, true, "no such device, unit %d, file %s"},
    {43, true, "file name specification error, unit %d, file %s"},
    {59, true, "free-form I/O syntax error, unit %d, file %s"},
    {64, true, "input conversion error, unit %d, file %s"},
    {66, true, "output statement overflows record, unit %d, file %s"},
    {179, true, "Cannot allocate array - overflow on array size calculation."},
    {200, false, "program aborting due to %s event"},
    {408, true, "%s"},
};

const CatalogueRow& row_of(int number) {
  for (const CatalogueRow& row : catalogue) {
    if (row.number == number) return row;
  }
  static const CatalogueRow unknown{0, true, "unexpected run error"};
  return unknown;
}

// Fills %d, %ld and %s in order from the arguments.
std::string fill_template(const char* text, std::initializer_list<ReportArg> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* q = p + 1;
    if (*q == 'l') ++q;
    if (*q != 'd' && *q != 's') {
      out += *p;
      continue;
    }
    if (next != args.end()) {
      if (next->is_text) {
        out += next->text;
      } else {
        out += std::to_string(next->number);
      }
      ++next;
    }
    p = q;
  }
  return out;
}

FatalHook fatal_hook = nullptr;

// Set once an ending has begun on one thread, so that the other thread
// does not start a second report or ending of its own.
std::atomic<bool> ending_started{false};
// Set on the thread that began the ending: a report that runs out of memory
// on that thread ends the process itself instead of waiting for itself.
thread_local bool this_thread_ends = false;

void claim_ending() {
  if (this_thread_ends) return;
  bool expected = false;
  if (ending_started.compare_exchange_strong(expected, true)) {
    this_thread_ends = true;
  } else {
    // Another thread is ending the process; wait for it to finish.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

}  // namespace

std::string report_line(int number, std::initializer_list<ReportArg> args) {
  const CatalogueRow& row = row_of(number);
  std::string line = "quindrelax: ";
  line += row.severe ? "severe" : "error";
  line += " (";
  line += std::to_string(number);
  line += "): ";
  line += fill_template(row.message, args);
  return line;
}

void raise_run_error(int number, std::initializer_list<ReportArg> args) {
  const bool severe = row_of(number).severe;
  if (severe && fatal_hook != nullptr) {
    std::string report = report_line(number, args) + "\n";
    close_all_files();
    fatal_hook(number, report);
  }
  if (severe) claim_ending();
  std::string report = report_line(number, args);
  report += "\nCall trace (innermost first):\n";
  // The trace names the program's image, whose folder may be called
  // anything: each of its lines is shown as a name is.
  std::string trace = os_call_trace();
  for (std::size_t begin = 0; begin < trace.size();) {
    const std::size_t end = std::min(trace.find('\n', begin), trace.size());
    const std::string line = shown_name(std::string_view(trace).substr(begin, end - begin));
    std::copy(line.begin(), line.end(), trace.begin() + static_cast<std::ptrdiff_t>(begin));
    begin = end + 1;
  }
  report += trace;
  os_write_error_stream(report);
  if (!severe) return;
  close_all_files();
  os_exit(number);
}

void fatal_run_error(int number, std::initializer_list<ReportArg> args) {
  raise_run_error(number, args);
  // Only severe errors are raised through here; they never return.
  close_all_files();
  os_exit(number);
}

std::string shown_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return shown;
}

void fatal_io_error(int number, int unit, std::string_view name) {
  fatal_run_error(number, {unit, shown_name(name)});
}

void fatal_io_error(int number, const Channel& channel) {
  fatal_io_error(number, channel.unit, channel.name);
}

void fatal_bounds_error(int check, const std::string& text) {
  std::string diagnostic = "bounds: (" + std::to_string(check) + "): " + text + "\n";
  fatal_run_error(408, {diagnostic});
}

void out_of_memory() {
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true)) {
    // Building the report itself ran out of memory: a fixed line, no trace,
    // written without asking for any storage.
    static constexpr char line[] = "quindrelax: severe (41): insufficient virtual memory\n";
    os_write_all(OS_STANDARD_ERROR, line, sizeof line - 1);
    close_all_files();
    os_exit(41);
  }
  // With the fatal hook set, the stop leaves through an exception; the next
  // exhaustion is then a report of its own again, not one inside this one.
  struct Rearm {
    ~Rearm() { reporting = false; }
  } rearm;
  fatal_run_error(41, {});
}

void plain_stop() {
  claim_ending();
  close_all_files();
  os_exit(0);
}

void normal_end() {
  plain_stop();
}

void on_console_event(int kind) {
  static const char* const names[] = {"control-C", "control-BREAK", "window-CLOSE"};
  if (kind < 0 || kind > 2) kind = 2;
  claim_ending();
  raise_run_error(200, {names[kind]});
  close_all_files();
  os_exit(os_console_event_status(kind));
}

void set_fatal_hook(FatalHook hook) {
  fatal_hook = hook;
}

std::string report_line(const RunStop& stop) {
  return stop.report.substr(0, stop.report.find('\n'));
}

namespace {

[[noreturn]] void throw_run_stop(int number, const std::string& report) {
  throw RunStop{number, report};
}

}  // namespace

void report_run_errors_as_values() {
  set_fatal_hook(throw_run_stop);
}

namespace {

void memory_exhausted() {
  out_of_memory();
}

[[noreturn]] void console_event(int kind) {
  on_console_event(kind);
}

}  // namespace

void start_up(int /*argc*/, char** /*argv*/) {
  // The command line is ignored: the program has no options.
  os_open_standard_streams();
  os_ignore_file_size_limit();
  os_set_floating_point();
  std::set_new_handler(memory_exhausted);
  os_prepare_call_trace();
  // Without its thread no console event would be reported: the run does
  // not start (the thread's stack is what a tight memory limit refuses).
  if (!os_start_console_events(console_event)) out_of_memory();
}

void ignore_file_size_limit() {
  os_ignore_file_size_limit();
}

}  // namespace quindrelax
