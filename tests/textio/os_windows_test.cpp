// The Windows side of the text services: names as Windows forms them, the
// existence test through file attributes, reserved device names, the open
// errors by cause, console input through the standard handle, the endings
// with their whole exit status, console events and floating point.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "support/fatal_catcher.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/open_modes.h"
#include "textio/fields.h"
#include "textio/units.h"
#include "textio/records.h"
#include "textio/errors.h"

using namespace quindrelax;

using namespace std::string_literals;

namespace {

// A drive letter that names no drive of this system.
std::string missing_drive() {
  // GetLogicalDrives gives one bit per drive, bit 0 for A, so Q is bit 16 and Y bit 24. A clear
  // bit is a letter with no drive.
  DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":";
  }
  // With Q to Y all taken there is no answer; the preparation test asserts on this, since its rows
  // need a letter that really is absent.
  return "";
}

// Each test runs in a fresh folder of its own, which is the current folder.
class InFolder : public InTempFolder {};

// USER, ERR and LINE are not devices of Windows itself, yet the text services must take them as
// reserved too. Entries are upper case; the existence test derives the lower-case, padded forms
// from them.
const char* const reserved_names[] = {"CON",  "USER", "PRN",  "COM1",   "COM2",   "COM3",
                                      "COM4", "LPT1", "LPT2", "LPT3",   "LPT4",   "NUL",
                                      "AUX",  "ERR",  "LINE", "CONIN$", "CONOUT$"};

// ---------------------------------------------------------------------------
// Names

class WindowsNames : public InFolder {};

TEST_F(WindowsNames, PreparationFoldsDotsAndCompletesDrives) {
  // Takes the folder to begin with a drive letter and a colon; a network path would give two
  // backslashes here.
  const std::string drive = folder.substr(0, 2);  // the drive of the current folder
  const std::string absent = missing_drive();
  ASSERT_FALSE(absent.empty());
  // The 1 is the backslash between folder and name. A folder of 40 characters leaves 219, as 40 +
  // 1 + 219 = 260. The subtraction is unsigned, so the folder itself must stay shorter than 260.
  const std::size_t room = 260 - folder.size() - 1;  // name length of a 260-character path
  const std::string fits(room, 'n');
  const std::string too_long(room + 1, 'n');
  // Completed rows expect the folder in front. Rows that come back merely trimmed are those with a
  // question mark and the one whose full path would be 261 characters, while an asterisk does not
  // stop completion. The s suffix on the junk row keeps the embedded zero character in the string,
  // so the row shows that the name ends there.
  struct Case {
    std::string field;
    std::string expected;
  } cases[] = {
      {"mol.gjf", absolute("mol.gjf")},
      {padded("  mol.gjf", 200), absolute("mol.gjf")},
      {"mol.gjf\0junk"s, absolute("mol.gjf")},
      {"./sub/../mol.gjf", absolute("mol.gjf")},
      {"sub\\.\\..\\sub\\inner.gjf", absolute("sub\\inner.gjf")},
      {"sub/inner.gjf", absolute("sub\\inner.gjf")},
      {"\"mol.gjf\"", absolute("\"mol.gjf\"")},
      {drive + "\\x\\..\\y.gjf", drive + "\\y.gjf"},
      {"C:\\tebu\\karosi.gjf", "C:\\tebu\\karosi.gjf"},
      {absent + "\\a\\..\\b.gjf", absent + "\\b.gjf"},
      {"NUL", "\\\\.\\NUL"},
      {"nul", "\\\\.\\nul"},
      {"  CON ", "\\\\.\\CON"},
      {"USER", "\\\\.\\USER"},
      {"CONIN$", "\\\\.\\CONIN$"},
      {"a?b", "a?b"},
      {" sub\\a?b ", "sub\\a?b"},
      {"a*b", absolute("a*b")},
      {fits, absolute(fits)},
      {too_long, too_long},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare_file_name(c.field), c.expected) << c.field;
  // Proves that the row for the longest name really sits on the limit, so that 260 is accepted and
  // 261 is not.
  EXPECT_EQ(absolute(fits).size(), 260u);
}

TEST_F(WindowsNames, ExistenceThroughTheAttributes) {
  write_file("mol.gjf", "x\r\n");
  ASSERT_TRUE(::CreateDirectoryA("sub", nullptr));
  write_file("sub\\inner.gjf", "x\r\n");
  // Read-only matters to writing alone, so this file must still be found.
  write_file("ro.gjf", "x\r\n");
  ::SetFileAttributesA("ro.gjf", FILE_ATTRIBUTE_READONLY);
  // A folder does not count as a file, with or without a trailing backslash, and wildcards or
  // quotes are not resolved to the file they resemble.
  struct Case {
    std::string field;
    bool found;
  } cases[] = {
      {"mol.gjf", true},
      {"MOL.GJF", true},
      {".\\sub\\..\\mol.gjf", true},
      {"sub/inner.gjf", true},
      {absolute("mol.gjf"), true},
      {"ro.gjf", true},
      {"sub", false},
      {"sub\\", false},
      {"missing.gjf", false},
      {"mol.gjf\\x", false},
      {"mo*.gjf", false},
      {"mo?.gjf", false},
      {"\"mol.gjf\"", false},
      {"", false},
      {missing_drive() + "\\mol.gjf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_exists(c.field), c.found) << c.field;
  for (const char* name : reserved_names) {
    EXPECT_TRUE(file_exists(name)) << name;
    std::string lower(name);
    // The cast to unsigned char comes first because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(file_exists("  " + lower + "  ")) << lower;
  }
  // The match is on the whole name: NULL only begins like NUL, and COM lacks its digit. No such
  // files are in the folder, so true could come only from a wrong match.
  EXPECT_FALSE(file_exists("NULL"));
  EXPECT_FALSE(file_exists("COM"));
}

// ---------------------------------------------------------------------------
// Opening

class WindowsOpen : public InFolder {};

TEST_F(WindowsOpen, ErrorsByCause) {
  write_file("mol.gjf", "x\r\n");
  ASSERT_TRUE(::CreateDirectoryA("sub", nullptr));
  const std::string absent = missing_drive();
  // Longer than 260 even without a folder, so the report must show the name as given and not
  // completed.
  const std::string long_name(300, 'n');
  // Here number is the expected error and name the prepared name that the report must quote. The
  // table sets 29 for a missing file or folder, 9 for a folder in place of a file, 42 for a drive
  // or device that is not there, and 43 for a name Windows cannot take.
  struct Case {
    Mode mode;
    int unit;
    std::string field;
    int number;
    std::string name;
  } cases[] = {
      {Mode::existing, 10, "missing.gjf", 29, absolute("missing.gjf")},
      {Mode::existing, 10, "nofolder\\x.gjf", 29, absolute("nofolder\\x.gjf")},
      {Mode::replace, 11, "nofolder/x.gjf", 29, absolute("nofolder\\x.gjf")},
      {Mode::existing, 10, "sub", 9, absolute("sub")},
      {Mode::replace, 11, "sub", 9, absolute("sub")},
      {Mode::existing, 10, absent + "\\mol.gjf", 42, absent + "\\mol.gjf"},
      {Mode::replace, 11, absent + "\\frag_0001.gjf", 42, absent + "\\frag_0001.gjf"},
      // A name in the device namespace that names no device.
      {Mode::existing, 10, "\\\\.\\NOSUCHDEV", 42, "\\\\.\\NOSUCHDEV"},
      {Mode::replace, 11, "\\\\.\\NOSUCHDEV", 42, "\\\\.\\NOSUCHDEV"},
      {Mode::existing, 10, "a<b", 43, absolute("a<b")},
      {Mode::replace, 11, "a|b", 43, absolute("a|b")},
      {Mode::replace, 11, "frag*.gjf", 43, absolute("frag*.gjf")},
      {Mode::existing, 10, " a?b ", 43, "a?b"},
      {Mode::existing, 10, long_name, 43, long_name},
      {Mode::replace, 11, long_name, 43, long_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // fatal_stop_of catches the fatal stop, so one process can go through all the rows.
    RunStop stop = fatal_stop_of([&] { open_in(c.mode, c.unit, c.field); });
    EXPECT_EQ(stop.number, c.number);
    EXPECT_EQ(stop.report, report_line(c.number, {c.unit, c.name}) + "\n");
    // The rows share units 10 and 11, so a failed open must leave its unit closed for the next
    // one.
    EXPECT_FALSE(file_unit(c.unit).is_open);
  }
  // Opening in existing mode must not create the file it failed to find.
  EXPECT_FALSE(std::filesystem::exists("missing.gjf"));
}

TEST_F(WindowsOpen, ReservedNamesConnectToTheDevices) {
  open_existing(UNIT_SYSTEM_FILE, "NUL");
  EXPECT_EQ(file_unit(UNIT_SYSTEM_FILE).name, "\\\\.\\NUL");
  Field field = make_field(10);
  // Starts at 99, which is neither 0 for a record nor -1 for the end, so a read that leaves the
  // status alone is noticed.
  int status = 99;
  read_record(file_unit(UNIT_SYSTEM_FILE), field, &status);
  EXPECT_EQ(status, -1) << "the null device reads as an empty file";
  close_file(file_unit(UNIT_SYSTEM_FILE));

  // Blanks are trimmed and the case is kept, hence the lower-case device name expected below.
  open_replace(UNIT_FRAGMENT_FILE, " nul ");
  EXPECT_EQ(file_unit(UNIT_FRAGMENT_FILE).name, "\\\\.\\nul");
  write_record(file_unit(UNIT_FRAGMENT_FILE), "gone");
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no file named NUL was made";
}

TEST_F(WindowsOpen, ReplaceModeEmptiesAnExistingFile) {
  // The old text is longer than the new, so anything left behind by an open that does not truncate
  // would show in the final comparison.
  write_file("frag_0001.gjf", "old 1\r\nold 2\r\nold 3 is longer\r\n");
  open_replace(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
  write_record(file_unit(UNIT_FRAGMENT_FILE), "new");
  close_file(file_unit(UNIT_FRAGMENT_FILE));
  EXPECT_EQ(read_file("frag_0001.gjf"), "new\r\n");
}

TEST_F(WindowsOpen, ReadOnlyFileReadsButIsNotEmptied) {
  write_file("ro.gjf", "keep\r\n");
  ASSERT_TRUE(::SetFileAttributesA("ro.gjf", FILE_ATTRIBUTE_READONLY));
  // Asks the system directly whether the attribute stops writing. OPEN_EXISTING leaves the content
  // alone, and the handle is closed before the test goes on.
  HANDLE probe = ::CreateFileA("ro.gjf", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    GTEST_SKIP() << "this file system lets the user write a read-only file (Wine run by root)";
  }
  open_existing(UNIT_SYSTEM_FILE, "ro.gjf");
  // Existing mode falls back to reading when writing is refused, and the unit records that in
  // may_write.
  EXPECT_FALSE(file_unit(UNIT_SYSTEM_FILE).may_write);
  Field field = make_field(10);
  read_record(file_unit(UNIT_SYSTEM_FILE), field);
  EXPECT_EQ(field, padded("keep", 10));
  close_file(file_unit(UNIT_SYSTEM_FILE));
  // Replace mode has no such fallback, since it must empty the file: it stops with 38 and the
  // content stays.
  RunStop stop = fatal_stop_of([] { open_replace(UNIT_FRAGMENT_FILE, "ro.gjf"); });
  EXPECT_EQ(stop.number, 38);
  EXPECT_EQ(stop.report, report_line(38, {11, absolute("ro.gjf")}) + "\n");
  EXPECT_EQ(read_file("ro.gjf"), "keep\r\n");
}

// Every entry that may stand where a fragment file goes: the probe gives
// the error number the open then ends with, and neither creates, empties
// nor writes anything itself.
TEST_F(WindowsOpen, TheProbeForeseesWhatTheOpenDoes) {
  // Worked out once, before the rows, because the read-only row depends on it. The attribute is
  // cleared again before the deletion, as DeleteFile refuses a read-only file.
  const bool root_writes_read_only = [] {
    write_file("probe.txt", "x");
    ::SetFileAttributesA("probe.txt", FILE_ATTRIBUTE_READONLY);
    HANDLE h = ::CreateFileA("probe.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    ::SetFileAttributesA("probe.txt", FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA("probe.txt");
    return h != INVALID_HANDLE_VALUE;
  }();
  // Since make is a plain function pointer, its lambdas can capture nothing; they work with fixed
  // names relative to the current folder. A number of 0 means that the open succeeds.
  struct Case {
    const char* what;
    std::string name;
    void (*make)();
    int number;
  } cases[] = {
      {"a missing file", "frag_0001.gjf", [] {}, 0},
      {"an earlier fragment file", "frag_0001.gjf", [] { write_file("frag_0001.gjf", "old\r\n"); },
       0},
      {"a folder", "frag_0001.gjf", [] { ::CreateDirectoryA("frag_0001.gjf", nullptr); }, 9},
      {"in a missing folder", "nofolder\\frag_0001.gjf", [] {}, 29},
      {"the system file under another name", "frag_0001.gjf",
       [] { ::CreateHardLinkA("frag_0001.gjf", "mol.gjf", nullptr); }, 30},
      {"a read-only file", "frag_0001.gjf",
       [] {
         write_file("frag_0001.gjf", "old\r\n");
         ::SetFileAttributesA("frag_0001.gjf", FILE_ATTRIBUTE_READONLY);
       },
       38},
      {"a name that is malformed", "frag*.gjf", [] {}, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each row, so that no row meets the entry left by the one before.
    TempFolder here("quindrelax", true);
    write_file("mol.gjf", "atoms\r\n");
    // The system file must be open during the probe: the hard link row gives that same file a
    // second name, and replacing it would empty the file being read.
    open_existing(UNIT_SYSTEM_FILE, "mol.gjf");
    c.make();
    // Where read-only files can be written, the row for 38 turns into an ordinary replacement and
    // expects 0.
    const int expected = c.number == 38 && root_writes_read_only ? 0 : c.number;
    const bool existed = std::filesystem::exists(c.name);
    // Only a file has content to compare; the folder row gets an empty string and skips the
    // comparison below.
    const std::string before =
        existed && !std::filesystem::is_directory(c.name) ? read_file(c.name) : "";
    // The probe has to run before the open, which in the successful rows creates or empties the
    // file and would hide a change made by the probe.
    EXPECT_EQ(replace_error(c.name), expected);
    EXPECT_EQ(std::filesystem::exists(c.name), existed) << "the probe made or removed it";
    if (existed && !std::filesystem::is_directory(c.name)) {
      EXPECT_EQ(read_file(c.name), before);
    }
    RunStop stop = fatal_stop_of([&] { open_replace(UNIT_FRAGMENT_FILE, c.name); });
    // A stop number of -1 means that the open returned normally. The unit is then connected and
    // has to be closed before the next row uses it.
    EXPECT_EQ(stop.number, expected == 0 ? -1 : expected);
    if (stop.number == -1) close_file(file_unit(UNIT_FRAGMENT_FILE));
    close_file(file_unit(UNIT_SYSTEM_FILE));
    ::SetFileAttributesA("frag_0001.gjf", FILE_ATTRIBUTE_NORMAL);
  }
}

// A symbolic link, dangling or not, is a reparse point: refused (30) by the
// probe and the open alike, and its target is neither made nor emptied.
TEST_F(WindowsOpen, TheProbeAndTheOpenRefuseASymbolicLink) {
  write_file("target.gjf", "kept\r\n");
  // The first target exists and could be emptied through the link; the second does not and could
  // be created through it. The checks at the end of the loop cover both.
  for (const char* target : {"target.gjf", "nowhere.gjf"}) {
    SCOPED_TRACE(target);
    ::DeleteFileA("frag_0001.gjf");
    // Windows lets a process make symbolic links only with a privilege or in developer mode, so a
    // refusal skips the test.
    if (!::CreateSymbolicLinkA("frag_0001.gjf", target, 0)) {
      GTEST_SKIP() << "symbolic links cannot be made here (error " << ::GetLastError() << ")";
    }
    // GetFileAttributes describes the link itself and not its target, so a real link shows the
    // reparse point bit.
    DWORD attributes = ::GetFileAttributesA("frag_0001.gjf");
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      GTEST_SKIP() << "this file system shows symbolic links as their targets";
    }
    EXPECT_EQ(replace_error("frag_0001.gjf"), 30);
    RunStop stop = fatal_stop_of([] { open_replace(UNIT_FRAGMENT_FILE, "frag_0001.gjf"); });
    EXPECT_EQ(stop.number, 30);
    EXPECT_EQ(read_file("target.gjf"), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists("nowhere.gjf"));
  }
}

TEST_F(WindowsOpen, AnOpenFileMayBeRemovedByOthers) {
  write_file("mol.gjf", "a\r\nb\r\n");
  open_existing(UNIT_SYSTEM_FILE, "mol.gjf");
  // Windows allows this only if the open handle shares deletion. The handle stays usable, so the
  // first record can still be read afterwards.
  EXPECT_TRUE(::DeleteFileA("mol.gjf"));
  Field field = make_field(10);
  read_record(file_unit(UNIT_SYSTEM_FILE), field);
  EXPECT_EQ(field, padded("a", 10));
  close_file(file_unit(UNIT_SYSTEM_FILE));
}

// ---------------------------------------------------------------------------
// Console input through the standard handle. The console channel decides
// once whether its input can seek, so each case runs in a child process.

// Fails the child with a message on standard error.
void require(bool ok, const char* what) {
  // A failed gtest expectation in the child would not reach the parent. The exit status can: 3 is
  // not the 0 that EXPECT_EXIT asks for, and the message goes out on standard error.
  if (ok) return;
  std::fputs(what, stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  ::ExitProcess(3);
}

[[noreturn]] void read_a_disk_file() {
  char temp[MAX_PATH + 1];
  ::GetTempPathA(sizeof temp, temp);
  // The process number keeps test runs at the same time from sharing one file.
  std::string path =
      std::string(temp) + "quindrelax-stdin-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  // The pieces take 12, 5001, 4, 2 and 5 bytes; the offsets checked below are sums of these.
  write_file(path, "first line\r\n" + std::string(5000, 'q') + "\nx\r\r\n\x1A\ntail\n");
  // The system deletes the file when this handle closes, which happens at ExitProcess at the
  // latest, so failing paths clean up too.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  require(h != INVALID_HANDLE_VALUE, "temporary input file");
  ::SetStdHandle(STD_INPUT_HANDLE, h);
  // The standard handle must be replaced before this first call, because the channel settles then
  // whether it can seek.
  Channel& in = console_input();
  require(in.seekable, "a disk file on standard input is seekable");
  require(in.unit == -4 && in.name == "CONIN$", "unit -4, CONIN$");
  Field field = make_field(200);
  int status = 99;
  // Moving by zero from the current position changes nothing and returns the offset in at.
  LARGE_INTEGER zero{}, at{};
  read_record(in, field, &status);
  require(status == 0 && field == padded("first line", 200), "first record");
  ::SetFilePointerEx(h, zero, &at, FILE_CURRENT);
  // Ten characters, CR and LF make 12. Whatever was read ahead has to be given back by seeking, so
  // that another reader of the handle continues at the next line.
  require(at.QuadPart == 12, "offset just past the first LF");
  read_record(in, field, &status);
  // Only the field is cut: all 5001 bytes of the line are consumed, or the next fetch would return
  // more of it.
  require(status == 0 && field == std::string(200, 'q'), "long record cut to 200");
  std::string record;
  require(fetch_record(in, record, true) == Fetch::record && record == "x",
          "free-form fetch drops both CRs");
  read_record(in, field, &status);
  require(status == -1, "the Ctrl-Z mark is end of file");
  ::SetFilePointerEx(h, zero, &at, FILE_CURRENT);
  // This is 5019: the line with the mark is consumed together with its LF, and the tail is
  // untouched.
  require(at.QuadPart == 12 + 5001 + 4 + 2, "the rest is left for others");
  // The mark ends one read and not the channel, so the next read goes on with the following line.
  read_record(in, field, &status);
  require(status == 0 && field == padded("tail", 200), "line after the mark");
  read_record(in, field, &status);
  require(status == -1, "end of console input");
  ::ExitProcess(0);
}

TEST(WindowsConsoleInput, ADiskFileIsLeftJustPastTheLineTaken) {
  // EXPECT_EXIT runs the call in a child process, so the changed standard handle does not touch
  // the other tests. The empty pattern accepts any error output.
  EXPECT_EXIT(read_a_disk_file(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void read_a_pipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  require(::CreatePipe(&read_end, &write_end, nullptr, 0), "pipe");
  // Fourteen bytes fit in the pipe's buffer, so one thread can write them all before it starts to
  // read.
  const std::string lines = "first\r\nsecond\n";
  DWORD put = 0;
  ::WriteFile(write_end, lines.data(), static_cast<DWORD>(lines.size()), &put, nullptr);
  ::SetStdHandle(STD_INPUT_HANDLE, read_end);
  Channel& in = console_input();
  require(!in.seekable, "a pipe is not seekable");
  Field field = make_field(20);
  int status = 99;
  read_record(in, field, &status);
  require(status == 0 && field == padded("first", 20), "first record");
  char rest[64];
  DWORD got = 0;
  ::ReadFile(read_end, rest, sizeof rest, &got, nullptr);
  // A pipe cannot be wound back, so the channel must not take more than the line. The 7 bytes of
  // the second line are still there for a direct ReadFile.
  require(std::string(rest, got) == "second\n", "nothing read past the LF");
  ::CloseHandle(write_end);
  // With the only write end closed, ReadFile fails with a broken pipe error instead of returning
  // zero bytes; the channel has to report that as the end.
  read_record(in, field, &status);
  require(status == -1, "a closed pipe is end of file");
  // Without a status to receive it, the end of input is a fatal error.
  RunStop stop = fatal_stop_of([&] { skip_record(in); });
  require(stop.report == report_line(24, {-4, "CONIN$"}) + "\n", "error 24 on CONIN$");
  ::ExitProcess(0);
}

TEST(WindowsConsoleInput, APipeWhoseWriterHasGoneIsTheEnd) {
  EXPECT_EXIT(read_a_pipe(), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Endings: Windows keeps the whole exit status.

TEST(WindowsEndings, FatalStopEndsWithTheWholeErrorNumber) {
  // 408 does not fit in 8 bits; cut down it would be 152.
  EXPECT_EXIT(fatal_run_error(408, {"bounds: (3): Subscript #1 of the array ATMNAME has value 0 "
                                    "which is less than the lower bound of 1"}),
              ::testing::ExitedWithCode(408), "quindrelax: severe \\(408\\): bounds: \\(3\\)");
}

TEST(WindowsEndings, ConsoleEventsEndWithTheirStatus) {
  // Events 0, 1 and 2 are the control-C, control-BREAK and close codes that Windows passes to a
  // console handler. The status for control-C has its top bit set, so it is cast to the int that
  // ExitedWithCode takes, -1073741510.
  EXPECT_EXIT(on_console_event(0), ::testing::ExitedWithCode(static_cast<int>(0xC000013AU)),
              "quindrelax: error \\(200\\): program aborting due to control-C event");
  EXPECT_EXIT(on_console_event(1), ::testing::ExitedWithCode(1),
              "quindrelax: error \\(200\\): program aborting due to control-BREAK event");
  EXPECT_EXIT(on_console_event(2), ::testing::ExitedWithCode(2),
              "quindrelax: error \\(200\\): program aborting due to window-CLOSE event");
}

// ---------------------------------------------------------------------------
// The program itself, started as Windows starts it, with its standard
// handles on files of the test folder.

struct ProgramEnd {
  // Stays 0 if the program could not be started; run_program records a test failure in that case.
  DWORD status = 0;
  std::string output;
  std::string errors;
};

// The program beside the test programs' folder (QUINDRELAX_BINARY_FROM_TESTS
// is its path relative to the folder of this test program).
std::string program_path() {
  char self[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, n);
  // Keeps the folder with its last backslash and puts the relative path after it.
  return path.substr(0, path.find_last_of('\\') + 1) + QUINDRELAX_BINARY_FROM_TESTS;
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable; without it the child could not use the handle as a
  // standard handle.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ProgramEnd run_program(const std::string& answers) {
  write_file("answers.txt", answers);
  HANDLE in = inheritable("answers.txt", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable("output.txt", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritable("errors.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  // Windows looks at the three handles only when this flag is set, and CreateProcess must also be
  // told to inherit handles.
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  // The quotes keep a path with blanks in one piece, since no separate application name is passed.
  // The child gets no folder of its own either, so it runs in the test folder and finds the input
  // files there.
  std::string command = "\"" + program_path() + "\"";
  ProgramEnd end;
  if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                       &process)) {
    ::WaitForSingleObject(process.hProcess, 60000);
    ::GetExitCodeProcess(process.hProcess, &end.status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  } else {
    ADD_FAILURE() << "cannot start " << command << ": error " << ::GetLastError();
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  // Read only after the wait and after the parent's handles are closed, so the files hold what the
  // child wrote.
  end.output = read_file("output.txt");
  end.errors = read_file("errors.txt");
  return end;
}

// The second water is the first moved by 3 along x, so an oxygen at 3.0 in a fragment file shows
// that it came from atoms 4 to 6.
const char* const two_waters =
    "%chk=mol.chk\r\n#p hf/sto-3g\r\n\r\ntwo waters\r\n\r\n0 1\r\n"
    "O   0.000000  0.000000  0.117300\r\nH   0.000000  0.757200 -0.469200\r\n"
    "H   0.000000 -0.757200 -0.469200\r\nO   3.000000  0.000000  0.117300\r\n"
    "H   3.000000  0.757200 -0.469200\r\nH   3.000000 -0.757200 -0.469200\r\n\r\n";
const char* const fragment_template =
    "%chk=frag.chk\r\n#p hf/sto-3g sp\r\n\r\nfragment\r\n\r\n0 1\r\n[GEOMETRY]\r\n\r\n";

class WindowsProgram : public InFolder {};

TEST_F(WindowsProgram, TheWholeErrorNumberIsTheExitStatus) {
  write_file("mol.gjf", two_waters);
  write_file("template.gjf", fragment_template);
  // The 0 in the last answer becomes the subscript that the report complains about.
  ProgramEnd end = run_program("mol.gjf\n1\n2,0\n");
  EXPECT_EQ(end.status, 408u) << "not cut to its low 8 bits";
  const std::string report =
      "quindrelax: severe (408): bounds: (3): Subscript #1 of the array ATMNAME has value 0 "
      "which is less than the lower bound of 1\n";
  // Only the beginning is compared, because the call trace follows the report.
  EXPECT_EQ(end.errors.substr(0, report.size()), report);
  // The call trace names the program's routines from its export table.
  EXPECT_NE(end.errors.find("\nCall trace (innermost first):\n  #0 "), std::string::npos);
  // The search stops at 0x because the offset after it changes with each build.
  EXPECT_NE(end.errors.find("quindrelax.exe(quindrelax::run_dialogue()+0x"), std::string::npos)
      << end.errors;
  EXPECT_NE(end.errors.find("quindrelax.exe(main+0x"), std::string::npos) << end.errors;
}

TEST_F(WindowsProgram, AFolderThatAnotherRunWritesInIsLeftAlone) {
  write_file("mol.gjf", two_waters);
  write_file("template.gjf", fragment_template);
  write_file("frag_0001.gjf", "an earlier run's file\r\n");
  // The folder held as a run of the program holds it while it writes.
  HANDLE held = ::CreateFileW(L".", FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The handle does not share writing, so a second open of the folder that asks to add files is
  // refused while it is held. Opening a folder at all needs FILE_FLAG_BACKUP_SEMANTICS.
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << ::GetLastError();
  ProgramEnd end = run_program("mol.gjf\n1\na 6\n\n");
  ::CloseHandle(held);
  EXPECT_EQ(end.status, 30u);
  // Compares the first line alone, without its line feed, which report_line does not add.
  EXPECT_EQ(end.errors.substr(0, end.errors.find('\n')),
            report_line(30, {11, absolute("frag_0001.gjf")}));
  EXPECT_EQ(read_file("frag_0001.gjf"), "an earlier run's file\r\n");
  // Once the folder is free, the same run writes its file.
  end = run_program("mol.gjf\n1\na 6\n\n");
  EXPECT_EQ(end.status, 0u) << end.errors;
  EXPECT_NE(read_file("frag_0001.gjf").find("\r\nO             3.00000000    0.00000000"),
            std::string::npos);
}

TEST_F(WindowsProgram, AReservedNameExistsAndReadsAsAnEmptyFile) {
  write_file("template.gjf", fragment_template);
  // The reserved name passes the existence test, so the dialogue does not ask again; the first
  // read from the device then meets the end, which is error 24.
  ProgramEnd end = run_program("NUL\n");
  EXPECT_EQ(end.status, 24u);
  EXPECT_EQ(end.errors.substr(0, end.errors.find('\n')),
            "quindrelax: severe (24): end-of-file during read, unit 10, file \\\\.\\NUL");
  EXPECT_EQ(end.output.find("Cannot find the file"), std::string::npos) << end.output;
}

// ---------------------------------------------------------------------------
// Start-up

TEST(WindowsStartUp, FloatingPointKeepsSubnormalsAndMasksExceptions) {
  start_up(0, nullptr);
  // MXCSR holds the SSE state: exception masks in bits 7 to 12, rounding in bits 13 and 14.
  const unsigned csr = _mm_getcsr();
  EXPECT_EQ(csr & 0x1F80u, 0x1F80u) << "every exception masked";
  EXPECT_EQ(csr & (1u << 15), 0u) << "flush-to-zero off";
  EXPECT_EQ(csr & (1u << 6), 0u) << "denormals-are-zero off";
  EXPECT_EQ(csr & 0x6000u, 0u) << "round to nearest";
  unsigned int control = 0;
  // A mask of 0 changes nothing and only reads the control word, where a set bit means a masked
  // exception.
  ASSERT_EQ(_controlfp_s(&control, 0, 0), 0);
  EXPECT_EQ(control & _MCW_EM, static_cast<unsigned>(_MCW_EM));
  // volatile keeps the compiler from working out the divisions itself, so they run under the
  // settings of start_up. Half of the smallest normal double is subnormal and would be 0 with
  // flush-to-zero on.
  volatile double smallest = std::numeric_limits<double>::min();
  volatile double half = smallest / 2;
  EXPECT_GT(half, 0.0) << "a subnormal result stays subnormal";
  volatile double zero = 0.0;
  // With the exception masked, dividing by zero gives infinity instead of stopping the program.
  EXPECT_TRUE(std::isinf(1.0 / zero));
}

}  // namespace
