// Operating-system calls of the text services, implemented for each platform
// (os_posix.cpp; os_windows.cpp with os_windows_devices.cpp and
// os_windows_process.cpp) with what both share in os_common.cpp; no other
// file includes a platform header.
// Private to src/textio/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quindrelax {

inline constexpr int OS_STANDARD_INPUT = 0;
inline constexpr int OS_STANDARD_OUTPUT = 1;
inline constexpr int OS_STANDARD_ERROR = 2;

// Reads up to n bytes; interrupted calls are continued. Returns the byte
// count (0 at the end of the data) or -1 when the read failed.
long os_read(int fd, char* buffer, std::size_t n);
// Writes all n bytes, continuing partial and interrupted writes; false when
// a write failed, with the count of bytes that did go out in *written.
bool os_write_all(int fd, const char* data, std::size_t n, std::size_t* written = nullptr);
// After a failed write that left `written` bytes of a record in a file, sets
// the file's length and offset back to where the record began; false when it
// cannot, or when the record's bytes are not the end of the file (another
// writer has added to it since, or the file went on beyond the offset), so
// that nothing but the torn record is ever taken out.
bool os_cut_back(int fd, std::size_t written);
// Moves the file offset to `offset` from the start; false on failure.
bool os_seek(int fd, int64_t offset);
// Moves the file offset by `delta` from where it is; false on failure.
bool os_seek_relative(int fd, int64_t delta);
bool os_close(int fd);
// Makes the file at path, which must not exist yet (an exclusive open: any
// existing name, a dangling symbolic link too, fails with EEXIST), writes
// bytes as its whole content and closes it: on POSIX one open, as many
// writes as the system takes (one for any file that fits a write) and one
// close. Returns 0 or the errno of the failure (EFBIG for a write cut short
// by the file-size limit).
int os_write_new_file(const std::string& path, std::string_view bytes);
// Look-ahead without taking: copies up to n of the bytes that fd holds into
// buffer and leaves them to be read, waiting for data as a read would.
// Returns the byte count (0 at the end of the data), or -1 when fd cannot be
// looked into (not a pipe, no support, a failure); nothing was taken then,
// and after the first -1 every later call returns -1 at once.
long os_peek(int fd, char* buffer, std::size_t n);
// True when fd is a regular file (on Windows a disk file), so that reading
// ahead and seeking back works.
bool os_is_regular_file(int fd);

// Absolute form of a name (already cut and trimmed) relative to the current
// folder; on Windows a reserved device name becomes "\\.\NAME", which
// os_is_existing_file and the opens take for the device.
std::string os_absolute_path(std::string_view name);
// True when the path names an existing entry that is not a folder.
bool os_is_existing_file(const std::string& path);
// Which file a name or descriptor leads to: device and inode on POSIX, volume
// serial number and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Opens an existing file, which the program only reads, for reading only
// (may_write is then false). Returns 0 and sets fd, may_write and `known`
// (whether `identity` was found, from the same look at the file that tells
// a folder), or the run-error number of the failure (9, 29, 30, 42, 43).
int os_open_existing(const std::string& path, int& fd, bool& may_write, FileIdentity& identity,
                     bool& known);
bool os_path_identity(const std::string& path, FileIdentity& identity);
// Opens or creates a file and empties it, ready for writing at its start.
// Refused with error 30 before anything is emptied: a symbolic link (on
// Windows a reparse point), and an existing file that is one of `inputs`.
// Returns 0 and sets fd, or the run-error number (9, 29, 30, 38, 42, 43).
int os_open_replace(const std::string& path, int& fd, std::span<const FileIdentity> inputs);
// The error number os_open_replace would return for the path, found without
// creating, emptying or writing anything; 0 when it would open the file. For
// tools that check a run before it is made.
int os_probe_replace(const std::string& path, std::span<const FileIdentity> inputs);

// Makes sure that standard input, output and error are open before any file
// is, so that no file is given one of their descriptors (or handles) and
// then read as the console or written with its output or a report. One that
// is closed gets the null device, opened so that using it fails as using the
// closed one did. Ends the process (status 30) when that cannot be done.
// Standard input, output and error that are regular files are noted then:
// os_open_replace refuses them (error 30) as it refuses the inputs.
void os_open_standard_streams();
// Notes standard input (0), output (1) or error (2) as
// os_open_standard_streams does, when it is a regular file.
void os_note_standard_stream(int stream);

// Takes an exclusive lock on the current folder without waiting and holds
// it until the process ends, so that two runs never write files in one
// folder at once. False when another process holds the lock, or when no way
// to lock the folder works; true without a lock on a file system that cannot
// lock at all. On POSIX the lock is an flock of the folder; a folder that
// cannot be opened for reading (not listable, no descriptor left), or one
// whose mode lets some users add files but not list them, is locked through
// a lock file in it as well (OS_FOLDER_LOCK_FILE), made when missing and
// removed by os_exit. Taken once: a later call returns true at once.
bool os_lock_current_folder();
inline constexpr char OS_FOLDER_LOCK_FILE[] = ".quindrelax.lock";
// What os_lock_current_folder would meet now, found by taking each lock it
// takes without waiting and releasing it at once, without making anything:
// 0 the lock would be taken (or the run would go on unlocked where nothing
// can lock), 1 another process holds it, 2 no way to lock the folder works.
int os_probe_current_folder_lock();

// Writes a report to standard error with one write.
void os_write_error_stream(const std::string& text);
[[noreturn]] void os_exit(int status);

// Floating point: round to nearest, every exception masked, subnormals kept.
void os_set_floating_point();
// A write beyond a file-size limit fails (EFBIG) instead of ending the
// process (SIGXFSZ ignored on POSIX; nothing to do on Windows).
void os_ignore_file_size_limit();

// True when the standard stream (0, 1, 2) is a terminal (a console on
// Windows), where a line may be rewritten in place to show progress.
bool os_is_terminal(int stream);
// Has handler(kind) called, on a thread other than the main one, for each
// console event: 0 Ctrl-C, 1 Ctrl-Break, 2 the console closed. On POSIX these
// are SIGINT, SIGQUIT and SIGHUP, blocked in every thread and waited for on a
// thread of their own; on Windows the system calls the console control
// handler on a thread it starts. A closed standard output must report a
// failed write, not kill the process. False when the events cannot be set
// up (the thread cannot be made).
bool os_start_console_events(void (*handler)(int kind));
// The exit status of a console event of the given kind.
int os_console_event_status(int kind);
// Loads what the call trace needs, so that a report made later does not fail.
void os_prepare_call_trace();
// Call trace of the calling thread: one line per frame, innermost first,
// each ending in a line feed (without the heading line).
std::string os_call_trace();

}  // namespace quindrelax
