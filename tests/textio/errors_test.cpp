// Run errors and the endings of the process: report lines, the report on
// standard error, the fatal stop, the plain stop, the normal end and console
// events. Every ending runs in a forked child.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "support/child.h"
#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"
#include "textio/tables.h"

using namespace quindrelax;

#if !defined(__SANITIZE_ADDRESS__)
// Allocation that a test can make fail, to reach the out-of-memory paths of
// a report. (Not under AddressSanitizer, which has an allocator of its own.)
namespace {
std::atomic<bool> allocations_fail{false};
}

void* operator new(std::size_t size) {
  for (;;) {
    if (!allocations_fail.load()) {
      if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
// The replaced operator new takes its storage from malloc, so free is the
// matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

const std::string trace_heading = "Call trace (innermost first):\n";

// A report written to standard error: the line, the heading of the call
// trace, then at least one frame line, every line ending in a line feed.
void expect_report(const std::string& text, const std::string& line) {
  const std::string head = line + "\n" + trace_heading;
  ASSERT_EQ(text.substr(0, head.size()), head);
  std::string frames = text.substr(head.size());
  EXPECT_EQ(frames.substr(0, 5), "  #0 ") << frames;
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), '\n');
}

// ---------------------------------------------------------------------------
// Report lines

TEST(ReportLine, EveryShapeOfTheCatalogue) {
  struct Case {
    int number;
    std::function<std::string()> line;
    std::string expected;
  } cases[] = {
      {9,
       [] {
         return report_line(9, {11, "/w/frag_0001.gjf"});
       },
       "quindrelax: severe (9): permission to access file denied, unit 11, file /w/frag_0001.gjf"},
      {20,
       [] {
         return report_line(20, {10, "/w/mol.gjf"});
       },
       "quindrelax: severe (20): REWIND error, unit 10, file /w/mol.gjf"},
      {24,
       [] {
         return report_line(24, {10, "C:\\tebu\\karosi.gjf"});
       },
       "quindrelax: severe (24): end-of-file during read, unit 10, file C:\\tebu\\karosi.gjf"},
      {24,
       [] {
         return report_line(24, {-4, "CONIN$"});
       },
       "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$"},
      {28,
       [] {
         return report_line(28, {11, "/w/f"});
       },
       "quindrelax: severe (28): CLOSE error, unit 11, file /w/f"},
      {29,
       [] {
         return report_line(29, {10, std::string("/w/template.gjf")});
       },
       "quindrelax: severe (29): file not found, unit 10, file /w/template.gjf"},
      {30,
       [] {
         return report_line(30, {11, "/w/f"});
       },
       "quindrelax: severe (30): open failure, unit 11, file /w/f"},
      {38,
       [] {
         return report_line(38, {-1, "CONOUT$"});
       },
       "quindrelax: severe (38): error during write, unit -1, file CONOUT$"},
      {39,
       [] {
         return report_line(39, {10, std::string_view("/w/mol.gjf")});
       },
       "quindrelax: severe (39): error during read, unit 10, file /w/mol.gjf"},
      {41, [] { return report_line(41, {}); },
       "quindrelax: severe (41): insufficient virtual memory"},
      {42,
       [] {
         return report_line(42, {10, "/w/x"});
       },
       "quindrelax: severe (42): no such device, unit 10, file /w/x"},
      {43,
       [] {
         return report_line(43, {11, "a?b"});
       },
       "quindrelax: severe (43): file name specification error, unit 11, file a?b"},
      {59,
       [] {
         return report_line(59, {-5, "Internal Free-Form Read"});
       },
       "quindrelax: severe (59): free-form I/O syntax error, unit -5, file Internal Free-Form "
       "Read"},
      {64,
       [] {
         return report_line(64, {-4, "CONIN$"});
       },
       "quindrelax: severe (64): input conversion error, unit -4, file CONIN$"},
      {66,
       [] {
         return report_line(66, {-5, "Internal Formatted Write"});
       },
       "quindrelax: severe (66): output statement overflows record, unit -5, file Internal "
       "Formatted Write"},
      {179, [] { return report_line(179, {}); },
       "quindrelax: severe (179): Cannot allocate array - overflow on array size calculation."},
      {200, [] { return report_line(200, {"control-C"}); },
       "quindrelax: error (200): program aborting due to control-C event"},
      {200, [] { return report_line(200, {"control-BREAK"}); },
       "quindrelax: error (200): program aborting due to control-BREAK event"},
      {200, [] { return report_line(200, {"window-CLOSE"}); },
       "quindrelax: error (200): program aborting due to window-CLOSE event"},
      {408,
       [] {
         return report_line(408, {"bounds: (2): Subscript #1 of the array ATMNAME has value 7 "
                                  "which is greater than the upper bound of 6\n"});
       },
       "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ATMNAME has value 7 "
       "which is greater than the upper bound of 6\n"},
      // Texts filled in are not read as templates again.
      {408, [] { return report_line(408, {"100%d %s done"}); },
       "quindrelax: severe (408): 100%d %s done"},
      {29,
       [] {
         return report_line(29, {10, "/w/a%sb%d"});
       },
       "quindrelax: severe (29): file not found, unit 10, file /w/a%sb%d"},
      {24,
       [] {
         return report_line(24, {2147483647LL, "x"});
       },
       "quindrelax: severe (24): end-of-file during read, unit 2147483647, file x"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line(), c.expected) << c.number;
}

// ---------------------------------------------------------------------------
// Reports of severity "error"

TEST(ErrorSeverity, ReportsAndReturnsLeavingFilesOpen) {
  TempFolder folder("quindrelax-errors");
  open_replace(UNIT_FRAGMENT_FILE, folder.file("frag_0001.gjf"));
  std::string text = written_to(2, [] { raise_run_error(200, {"control-C"}); });
  expect_report(text, "quindrelax: error (200): program aborting due to control-C event");
  EXPECT_TRUE(file_unit(UNIT_FRAGMENT_FILE).is_open);
  write_record(file_unit(UNIT_FRAGMENT_FILE), "still writable");
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_EQ(read_file(folder.file("frag_0001.gjf")), "still writable\r\n");
}

// A sequenced-packet socket keeps the boundaries of writes: the first packet
// that arrives is exactly what the first write wrote.
struct PacketStream {
  int ends[2] = {-1, -1};
  PacketStream() { ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends); }
  ~PacketStream() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  // The next packet, or nullopt-like "<none>" when none is waiting.
  std::string next_packet() {
    std::string packet(1 << 20, '\0');
    ssize_t got = ::recv(ends[1], packet.data(), packet.size(), MSG_DONTWAIT);
    if (got < 0) return "<none>";
    if (got == 0) return "<closed>";
    packet.resize(static_cast<std::size_t>(got));
    return packet;
  }
};

TEST(ErrorSeverity, TheWholeReportGoesOutInOneWrite) {
  PacketStream stream;
  ASSERT_GE(stream.ends[0], 0);
  std::fflush(stderr);
  int saved = ::dup(2);
  ::dup2(stream.ends[0], 2);
  raise_run_error(200, {"window-CLOSE"});
  ::dup2(saved, 2);
  ::close(saved);
  expect_report(stream.next_packet(),
                "quindrelax: error (200): program aborting due to window-CLOSE event");
  EXPECT_EQ(stream.next_packet(), "<none>");
}

TEST(FatalHook, ClosesTheFilesAndHandsOverTheReportLine) {
  TempFolder folder("quindrelax-errors");
  open_replace(UNIT_FRAGMENT_FILE, folder.file("frag_0001.gjf"));
  write_record(file_unit(UNIT_FRAGMENT_FILE), "written before");
  const RunStop stop =
      fatal_stop_of([] { fatal_io_error(29, UNIT_SYSTEM_FILE, "/w/template.gjf"); });
  set_fatal_hook(nullptr);
  EXPECT_EQ(stop.number, 29);
  EXPECT_EQ(stop.report,
            "quindrelax: severe (29): file not found, unit 10, file /w/template.gjf\n");
  EXPECT_FALSE(file_unit(UNIT_FRAGMENT_FILE).is_open);
  EXPECT_EQ(read_file(folder.file("frag_0001.gjf")), "written before\r\n");
}

// A name in a report: each control character (0-31, 127) as "?", every
// other byte, those above 127 included, as it is.
TEST(FatalHook, ControlCharactersOfANameAreShownAsQuestionMarks) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/w/mol.gjf", "/w/mol.gjf"},
      {"/w/nl\ndir\x1b[31mred\xff/mol.gjf", "/w/nl?dir?[31mred\xff/mol.gjf"},
      {std::string("\0\x01\t\r\x1f \x7f\x80~", 9), "????? ?\x80~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_name(c.name), c.shown);
    const RunStop stop = fatal_stop_of([&] { fatal_io_error(24, UNIT_SYSTEM_FILE, c.name); });
    set_fatal_hook(nullptr);
    EXPECT_EQ(stop.report,
              "quindrelax: severe (24): end-of-file during read, unit 10, file " + c.shown + "\n");
  }
}

// ---------------------------------------------------------------------------
// Endings

TEST(Endings, FatalStopReportsAndExitsWithTheErrorNumber) {
  struct Case {
    std::function<void()> stop;
    int status;  // as the parent sees it: the low 8 bits
    std::string line;
  } cases[] = {
      {[] { fatal_io_error(24, -4, "CONIN$"); }, 24,
       "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$"},
      {[] {
         Channel& out = console_output();
         fatal_io_error(38, out);
       },
       38, "quindrelax: severe (38): error during write, unit -1, file CONOUT$"},
      {[] { fatal_run_error(179, {}); }, 179,
       "quindrelax: severe (179): Cannot allocate array - overflow on array size calculation."},
      {[] { out_of_memory(); }, 41, "quindrelax: severe (41): insufficient virtual memory"},
      {[] {
         raise_run_error(43, {11, "a*b"});
       },
       43, "quindrelax: severe (43): file name specification error, unit 11, file a*b"},
      // The diagnostic ends with its own line feed: an empty line follows.
      {[] { check_subscript("ATMNAME", 1, 0, 1, 6); }, 408 & 0xFF,
       "quindrelax: severe (408): bounds: (3): Subscript #1 of the array ATMNAME has value 0 "
       "which is less than the lower bound of 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ChildEnd end = run_in_child(c.stop);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.output, "");
    expect_report(end.error, c.line);
  }
}

TEST(Endings, FatalStopWritesItsReportInOneWrite) {
  PacketStream stream;
  ASSERT_GE(stream.ends[0], 0);
  ChildEnd end = run_in_child([&] {
    ::dup2(stream.ends[0], 2);
    fatal_io_error(24, -4, "CONIN$");
  });
  EXPECT_EQ(end.status, 24);  // exited (not signalled) with status 24
  ::close(stream.ends[0]);
  stream.ends[0] = -1;
  expect_report(stream.next_packet(),
                "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$");
  EXPECT_EQ(stream.next_packet(), "<closed>");
}

TEST(Endings, PlainStopAndNormalEndPrintNothing) {
  struct Case {
    const char* what;
    std::function<void()> ending;
  } cases[] = {{"plain stop", [] { plain_stop(); }}, {"normal end", [] { normal_end(); }}};
  for (const Case& c : cases) {
    ChildEnd end = run_in_child(c.ending);
    EXPECT_EQ(end.status, 0) << c.what;
    EXPECT_EQ(end.output, "") << c.what;
    EXPECT_EQ(end.error, "") << c.what;
  }
}

TEST(Endings, ConsoleEventsReportAndExitWithTheirStatus) {
  struct Case {
    int kind;
    int status;
    const char* name;
  } cases[] = {{0, 130, "control-C"}, {1, 1, "control-BREAK"}, {2, 2, "window-CLOSE"}};
  for (const Case& c : cases) {
    ChildEnd end = run_in_child([&] { on_console_event(c.kind); });
    EXPECT_EQ(end.status, c.status) << c.name;
    expect_report(end.error, std::string("quindrelax: error (200): program aborting due to ") +
                                 c.name + " event");
  }
}

TEST(Endings, SignalsAfterStartUpAreConsoleEvents) {
  struct Case {
    int signal_number;
    int status;
    const char* name;
  } cases[] = {
      {SIGINT, 130, "control-C"}, {SIGQUIT, 1, "control-BREAK"}, {SIGHUP, 2, "window-CLOSE"}};
  for (const Case& c : cases) {
    ChildEnd end = run_in_child([&] {
      start_up(0, nullptr);
      ::kill(::getpid(), c.signal_number);
      for (;;) ::pause();  // the event thread ends the process
    });
    EXPECT_EQ(end.status, c.status) << c.name;
    expect_report(end.error, std::string("quindrelax: error (200): program aborting due to ") +
                                 c.name + " event");
  }
}

TEST(Endings, EveryEndingLeavesTheWrittenLinesOfAnOpenFile) {
  TempFolder folder("quindrelax-errors");
  const std::string fragment = folder.file("frag_0003.gjf");
  const std::string system = folder.file("mol.gjf");
  {
    int fd = ::open(system.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  struct Case {
    const char* what;
    std::function<void()> ending;
    int status;
  } cases[] = {
      {"fatal stop", [] { fatal_io_error(24, -4, "CONIN$"); }, 24},
      {"range check", [] { check_substring("C80TMP", 5, 81, 80); }, 408 & 0xFF},
      {"plain stop", [] { plain_stop(); }, 0},
      {"console event", [] { on_console_event(0); }, 130},
  };
  for (const Case& c : cases) {
    ChildEnd end = run_in_child([&] {
      open_existing(UNIT_SYSTEM_FILE, system);
      open_replace(UNIT_FRAGMENT_FILE, fragment);
      write_record(file_unit(UNIT_FRAGMENT_FILE), "%chk=frag_0003.chk");
      write_record(file_unit(UNIT_FRAGMENT_FILE),
                   "C          0.00000000    0.00000000    0.00000000");
      c.ending();
    });
    EXPECT_EQ(end.status, c.status) << c.what;
    EXPECT_EQ(read_file(fragment),
              "%chk=frag_0003.chk\r\nC          0.00000000    0.00000000    0.00000000\r\n")
        << c.what;
  }
}

TEST(StartUp, ClosedStandardOutputIsError38) {
  ChildEnd end = run_in_child([] {
    start_up(0, nullptr);
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(3);
    ::close(ends[0]);  // nobody reads: a write gets EPIPE, not a SIGPIPE death
    ::dup2(ends[1], 1);
    write_record(console_output(), "Done!");
  });
  EXPECT_EQ(end.status, 38);
  expect_report(end.error, "quindrelax: severe (38): error during write, unit -1, file CONOUT$");
}

// A file-size limit makes the write fail: the record is taken out again and
// the report names the file, where SIGXFSZ would have ended the process.
TEST(StartUp, AFileSizeLimitIsError38) {
  TempFolder folder("quindrelax-errors");
  const std::string path = folder.file("frag_0001.gjf");
  ChildEnd end = run_in_child([&] {
    start_up(0, nullptr);
    // The limit holds for the file the child's report goes to as well: it
    // leaves room for the report and its call trace.
    const rlimit limit{8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    open_replace(UNIT_FRAGMENT_FILE, path);
    for (;;) write_record(file_unit(UNIT_FRAGMENT_FILE), "a line of 29 characters, CRLF");
  });
  EXPECT_EQ(end.status, 38);
  expect_report(end.error, "quindrelax: severe (38): error during write, unit 11, file " + path);
  const std::string line = "a line of 29 characters, CRLF\r\n";  // 31 bytes: 264 fit in 8192
  std::string lines;
  for (int i = 0; i < 8192 / 31; ++i) lines += line;
  EXPECT_EQ(read_file(path), lines);
}

// Descriptors 0, 1 and 2 closed at start: each gets the null device, opened
// so that using it fails (0 for writing, 1 and 2 for reading), and no file
// opened later takes one of them. The files read are opened for reading
// only, which alone would keep a report out of them; this looks at the
// descriptors themselves. The child's output is gone, so it answers with
// its status: 0, or the first thing found wrong.
TEST(StartUp, ClosedStandardDescriptorsGetTheNullDeviceTheWrongWayRound) {
  TempFolder folder("quindrelax-errors");
  const std::string system = folder.file("mol.gjf");
  const std::string fragment = folder.file("frag_0001.gjf");
  {
    int fd = ::open(system.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  struct stat null_device;
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  ChildEnd end = run_in_child([&]() -> int {
    for (int fd = 0; fd <= 2; ++fd) ::close(fd);
    start_up(0, nullptr);
    const int modes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd <= 2; ++fd) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags == -1) return 10 + fd;                       // still closed
      if ((flags & O_ACCMODE) != modes[fd]) return 20 + fd;  // usable the right way
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != null_device.st_rdev) {
        return 30 + fd;  // not the null device
      }
    }
    open_existing(UNIT_SYSTEM_FILE, system);
    open_replace(UNIT_FRAGMENT_FILE, fragment);
    if (file_unit(UNIT_SYSTEM_FILE).fd <= 2) return 40;
    if (file_unit(UNIT_FRAGMENT_FILE).fd <= 2) return 41;
    close_all_files();
    return 0;
  });
  EXPECT_EQ(end.status, 0);
}

TEST(StartUp, FloatingPointKeepsSubnormalsAndMasksExceptions) {
  ChildEnd end = run_in_child([] {
#if defined(__x86_64__) || defined(__i386__)
    // Start from the opposite settings: flush-to-zero and denormals-are-zero
    // on, division by zero unmasked, rounding toward zero.
    _mm_setcsr((_mm_getcsr() | (1u << 15) | (1u << 6) | (3u << 13)) & ~(1u << 9));
#endif
    std::fesetround(FE_TOWARDZERO);
    start_up(0, nullptr);
    std::string problems;
    if (std::fegetround() != FE_TONEAREST) problems += "rounding is not to nearest\n";
#if defined(__x86_64__) || defined(__i386__)
    unsigned csr = _mm_getcsr();
    if (csr & (1u << 15)) problems += "flush-to-zero on\n";
    if (csr & (1u << 6)) problems += "denormals-are-zero on\n";
    if ((csr & 0x1F80u) != 0x1F80u) problems += "an exception is unmasked\n";
#endif
    volatile double tiny = 1e-300;
    volatile double scale = 1e-10;
    volatile double zero = 0.0;
    double subnormal = tiny * scale;  // 1e-310: subnormal, not 0
    if (!(subnormal > 0.0)) problems += "subnormal result flushed\n";
    double infinite = 1.0 / zero;  // masked: infinity, no trap
    if (!(infinite > 1e308)) problems += "division by zero\n";
    if (!problems.empty()) {
      std::fputs(problems.c_str(), stderr);
      std::fflush(stderr);
      ::_exit(1);
    }
    ::_exit(0);
  });
  EXPECT_EQ(end.status, 0) << end.error;
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory runs out while a severe report is being built: the report becomes
// the fixed out-of-memory line, and the process ends with 41.
TEST(StartUp, MemoryExhaustedDuringAReportEndsWith41) {
  ChildEnd end = run_in_child([] {
    start_up(0, nullptr);
    allocations_fail = true;
    fatal_io_error(29, UNIT_SYSTEM_FILE, "/w/a-name-long-enough-to-need-storage.gjf");
  });
  EXPECT_EQ(end.status, 41);
  EXPECT_EQ(end.error, "quindrelax: severe (41): insufficient virtual memory\n");
}

TEST(StartUp, MemoryExhaustedAnywhereIsError41) {
  ChildEnd end = run_in_child([] {
    start_up(0, nullptr);
    std::string text(100, 'x');  // allocated before the failures start
    allocations_fail = true;
    text.append(1000, 'y');
  });
  EXPECT_EQ(end.status, 41);
  EXPECT_EQ(end.error, "quindrelax: severe (41): insufficient virtual memory\n");
}
#endif

}  // namespace
