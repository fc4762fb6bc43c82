// Run errors and the ways the process ends: the report of a run error, the
// fatal stop, the plain stop and the normal end, console events, memory
// exhaustion and the start-up settings.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quindrelax {

struct Channel;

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
// An input/output error: the channel's unit number and name fill the message,
// the name as shown_name shows it.
[[noreturn]] void fatal_io_error(int number, const Channel& channel);
[[noreturn]] void fatal_io_error(int number, int unit, std::string_view name);
// A name as a report shows it: each control character (codes 0 to 31 and
// 127) written as "?", so that a hostile name cannot split the report line
// or move the terminal's cursor or colour; every other byte unchanged.
std::string shown_name(std::string_view name);
// A failed range check: fatal error 408 with the diagnostic
// "bounds: (check): text".
[[noreturn]] void fatal_bounds_error(int check, const std::string& text);
// Memory that cannot be had: fatal error 41.
[[noreturn]] void out_of_memory();

// The stop of the dialogue when the template is missing: the open files
// closed, status 0, no report.
[[noreturn]] void plain_stop();
// The end after the last answer; the same ending as the plain stop.
[[noreturn]] void normal_end();
// Console events: 0 Ctrl-C, 1 Ctrl-Break, 2 the console closed.
[[noreturn]] void on_console_event(int kind);

// Start-up settings: standard streams, file-size limits as failed writes,
// floating-point environment, memory exhaustion as error 41, call-trace
// facility, console-event thread (error 41 when it cannot be made).
void start_up(int argc, char** argv);
// For the companion tools, which make no other start-up setting: a write
// beyond a file-size limit fails instead of ending the process.
void ignore_file_size_limit();

// Seam for tests and fuzz targets: when set, a fatal stop closes the open
// files and then calls the hook with the error number and the whole report
// instead of writing the report and ending the process. The hook must not
// return (it throws). The program itself never sets it.
using FatalHook = void (*)(int number, const std::string& report);
void set_fatal_hook(FatalHook hook);

// A run error as a value: the one way the companions and the tests catch a
// fatal stop.
struct RunStop {
  int number;          // the error number; -1 for none (fatal_stop_of in the tests)
  std::string report;  // the whole report as the program writes it before the
                       // call trace: the report line and its line feed
};
// The report line alone, without its line feed, as the companions quote it.
std::string report_line(const RunStop& stop);
// Sets the fatal hook to one that throws the stop as a RunStop, so that a
// tool can say which error a run would end with and go on.
void report_run_errors_as_values();

}  // namespace quindrelax
