// Operating-system calls on Windows (Win32, built with MinGW-w64): reading,
// writing, seeking and closing, names and opens. The process side (standard
// handles, floating point, console events, the call trace) is in
// os_windows_process.cpp, the reserved device names in os_windows_devices.cpp.
//
// The descriptors of os.h are small numbers: 0, 1 and 2 stand for the
// standard handles, which are asked for at every use; 3 and up index a table
// of the handles of open files.
#include "textio/os.h"
#include "textio/os_common.h"
#include "textio/os_windows_devices.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <mutex>

namespace quindrelax {

namespace {

// ---------------------------------------------------------------------------
// Descriptors and handles

constexpr int FIRST_FILE = 3;
constexpr int FILE_SLOTS = 16;  // the program holds at most two files at once
std::array<HANDLE, FILE_SLOTS> file_handles{};
// The console-event thread may close a file while the main thread opens one.
std::mutex slot_guard;

HANDLE handle_of(int fd) {
  if (fd == 0) return ::GetStdHandle(STD_INPUT_HANDLE);
  if (fd == 1) return ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (fd == 2) return ::GetStdHandle(STD_ERROR_HANDLE);
  if (fd < FIRST_FILE || fd >= FIRST_FILE + FILE_SLOTS) return INVALID_HANDLE_VALUE;
  std::lock_guard<std::mutex> lock(slot_guard);
  HANDLE h = file_handles[static_cast<std::size_t>(fd - FIRST_FILE)];
  return h != nullptr ? h : INVALID_HANDLE_VALUE;
}

// Gives an open handle a descriptor; -1 (and the handle closed) when all are taken.
int take_slot(HANDLE h) {
  std::lock_guard<std::mutex> lock(slot_guard);
  for (std::size_t i = 0; i < file_handles.size(); ++i) {
    if (file_handles[i] == nullptr) {
      file_handles[i] = h;
      return FIRST_FILE + static_cast<int>(i);
    }
  }
  ::CloseHandle(h);
  return -1;
}

HANDLE release_slot(int fd) {
  if (fd < FIRST_FILE || fd >= FIRST_FILE + FILE_SLOTS) return INVALID_HANDLE_VALUE;
  std::lock_guard<std::mutex> lock(slot_guard);
  HANDLE& slot = file_handles[static_cast<std::size_t>(fd - FIRST_FILE)];
  HANDLE h = slot != nullptr ? slot : INVALID_HANDLE_VALUE;
  slot = nullptr;
  return h;
}

}  // namespace

long os_read(int fd, char* buffer, std::size_t n) {
  HANDLE h = handle_of(fd);
  DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  DWORD mode = 0;
  const bool console = ::GetConsoleMode(h, &mode) != 0;
  for (;;) {
    DWORD got = 0;
    BOOL ok = ::ReadFile(h, buffer, want, &got, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    // Ctrl-C and Ctrl-Break cut short a read from the console (no bytes, or
    // ERROR_OPERATION_ABORTED) while the event handler ends the process on
    // its own thread; the read is not at an end, so it waits and reads again.
    // A console's end of input is the Ctrl-Z line, never an empty read.
    if (console && ((ok && got == 0) || error == ERROR_OPERATION_ABORTED)) {
      ::Sleep(50);
      continue;
    }
    if (ok) return static_cast<long>(got);
    // A pipe whose writer has gone is the end of the data, as on POSIX.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return -1;
  }
}

bool os_write_all(int fd, const char* data, std::size_t n, std::size_t* written) {
  HANDLE h = handle_of(fd);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t left = n - done;
    DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!::WriteFile(h, data + done, want, &put, nullptr) || put == 0) {
      if (written != nullptr) *written = done;
      return false;
    }
    done += put;
  }
  return true;
}

bool os_cut_back(int fd, std::size_t written) {
  HANDLE h = handle_of(fd);
  // Only the end of the file is taken back: standard output may be a file
  // that others write too, or one that goes on beyond the file pointer.
  LARGE_INTEGER zero, at, size;
  zero.QuadPart = 0;
  if (::SetFilePointerEx(h, zero, &at, FILE_CURRENT) == 0 || ::GetFileSizeEx(h, &size) == 0 ||
      at.QuadPart != size.QuadPart || at.QuadPart < static_cast<LONGLONG>(written)) {
    return false;
  }
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(written);
  // The file pointer stays where the record began.
  return ::SetFilePointerEx(h, back, nullptr, FILE_CURRENT) != 0 && ::SetEndOfFile(h) != 0;
}

bool os_seek(int fd, int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return ::SetFilePointerEx(handle_of(fd), to, nullptr, FILE_BEGIN) != 0;
}

bool os_seek_relative(int fd, int64_t delta) {
  LARGE_INTEGER by;
  by.QuadPart = delta;
  return ::SetFilePointerEx(handle_of(fd), by, nullptr, FILE_CURRENT) != 0;
}

// Console input from a pipe is read a byte at a time here: nothing is
// looked at ahead.
long os_peek(int, char*, std::size_t) {
  return -1;
}

bool os_close(int fd) {
  HANDLE h = release_slot(fd);
  return h != INVALID_HANDLE_VALUE && ::CloseHandle(h) != 0;
}

bool os_is_regular_file(int fd) {
  return ::GetFileType(handle_of(fd)) == FILE_TYPE_DISK;
}

// ---------------------------------------------------------------------------
// Names and existence

namespace {

// Conversions between the ANSI code page of the file functions and UTF-16.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

}  // namespace

std::string os_absolute_path(std::string_view name) {
  if (device_of_name(name) != Device::none) {
    return std::string(DEVICE_PREFIX) + std::string(name);
  }
  // The system folds "." and "..", turns "/" into "\" and completes drive
  // letters and drive-relative names. The wide form has no length limit of
  // its own, so the rule on long paths is the caller's alone.
  const std::wstring text = wide(name);
  DWORD need = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; need != 0 && attempt < 3; ++attempt) {
    std::wstring full(need, L'\0');
    DWORD got = ::GetFullPathNameW(text.c_str(), need, full.data(), nullptr);
    if (got == 0) break;
    if (got < need) {
      full.resize(got);
      return narrow(full);
    }
    need = got;  // the current folder changed between the two calls
  }
  return std::string(name);
}

bool os_is_existing_file(const std::string& path) {
  if (device_of_path(path) != Device::none) return true;
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// ---------------------------------------------------------------------------
// Opening files

namespace {

bool drive_is_missing(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return false;
  }
  int letter = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
  return (::GetLogicalDrives() & (1u << letter)) == 0;
}

int open_error_number(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      // A missing drive or device is reported as such, not as a missing file.
      if (drive_is_missing(path) || path.substr(0, DEVICE_PREFIX.size()) == DEVICE_PREFIX) {
        return 42;
      }
      return 29;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return 9;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return 43;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_DEVICE:
    case ERROR_INVALID_HANDLE:
      return 42;
    default:
      return 30;
  }
}

bool write_refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HANDLE create(const std::string& path, DWORD access, DWORD disposition,
              DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, flags, nullptr);
}

bool identity_of(HANDLE h, FileIdentity& identity, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  identity = {info.dwVolumeSerialNumber,
              (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return true;
}

// Opens a file to be replaced for reading and writing, or for reading only
// when writing is refused; a reparse point (a symbolic link) is opened
// itself, not followed. OPEN_ALWAYS creates a missing file, OPEN_EXISTING
// (the probe) leaves it missing and fails with ERROR_FILE_NOT_FOUND.
// Returns the handle, with `existed` telling whether the file was there
// before, or nullptr with the error number in `error` and the system's code
// of the first refusal in `first`.
HANDLE open_file(const std::string& path, DWORD disposition, bool& may_write, bool& existed,
                 int& error, DWORD& first) {
  constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  may_write = true;
  HANDLE h = create(path, GENERIC_READ | GENERIC_WRITE, disposition, flags);
  if (h != INVALID_HANDLE_VALUE) {
    existed = disposition == OPEN_EXISTING || ::GetLastError() == ERROR_ALREADY_EXISTS;
    return h;
  }
  existed = true;
  first = ::GetLastError();
  if (!write_refused(first)) {
    error = open_error_number(first, path);
    return nullptr;
  }
  may_write = false;
  h = create(path, GENERIC_READ, OPEN_EXISTING, flags);
  if (h != INVALID_HANDLE_VALUE) return h;
  DWORD second = ::GetLastError();
  // Neither writable nor present: the folder refuses the new file.
  error = open_error_number(second == ERROR_FILE_NOT_FOUND ? first : second, path);
  return nullptr;
}

// Why a file to be replaced, open on h (for writing unless may_write is
// false), may not be emptied: 30 for a reparse point, one of the inputs under
// another name, or the file standard input, output or error is; 38 for an existing
// file on disk that may only be read or whose identity cannot be read (it
// might be one of the inputs); 0 when it may. A file just created is none of
// them; a device opened by its path (a pipe) is written as it is. The open
// and the probe both judge by this.
int refusal_of_existing(HANDLE h, bool may_write, bool existed,
                        std::span<const FileIdentity> inputs) {
  if (!existed) return 0;
  FileIdentity identity;
  DWORD attributes = 0;
  const bool known = identity_of(h, identity, &attributes);
  if (known) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return 30;
    for (const FileIdentity& input : inputs) {
      if (input == identity) return 30;
    }
    for (const FileIdentity& stream : os_standard_files()) {
      if (stream == identity) return 30;
    }
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) return 0;
  if (!known || !may_write) return 38;
  return 0;
}

// Whether a new file may be made in the folder of an absolute path: 0, or 9
// when the folder refuses it. The folder is opened asking for the right to
// add files, which makes nothing; a folder held by a run (its lock shares
// no such right) or one that cannot be opened so is left to the open itself.
int folder_refusal(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return 0;
  // A folder at the root of a drive keeps its backslash ("C:\").
  const std::string folder = path.substr(0, cut == 2 && path[1] == ':' ? cut + 1 : cut);
  HANDLE h = create(folder, FILE_ADD_FILE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? 9 : 0;
  }
  ::CloseHandle(h);
  return 0;
}

int connect_device(const std::string& path, bool for_writing, int& fd) {
  HANDLE h = open_device(device_of_path(path), path, for_writing);
  if (h == nullptr) {
    DWORD error = ::GetLastError();
    // A device that this process cannot reach (no console, no port) does not exist for it.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_HANDLE) {
      return 42;
    }
    return open_error_number(error, path);
  }
  fd = take_slot(h);
  return fd < 0 ? 30 : 0;
}

}  // namespace

int os_open_existing(const std::string& path, int& fd, bool& may_write, FileIdentity& identity,
                     bool& known) {
  if (path.empty()) return 29;
  may_write = false;
  known = false;
  if (device_of_path(path) != Device::none) {
    const int error = connect_device(path, false, fd);
    if (error == 0) known = identity_of(handle_of(fd), identity);
    return error;
  }
  // Read only, the way the program uses the file; other programs may go on
  // reading, writing and deleting it, as before.
  HANDLE h = create(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return open_error_number(::GetLastError(), path);
  known = identity_of(h, identity);
  fd = take_slot(h);
  return fd < 0 ? 30 : 0;
}

bool os_path_identity(const std::string& path, FileIdentity& identity) {
  HANDLE h = create(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = identity_of(h, identity);
  ::CloseHandle(h);
  return known;
}

int os_probe_replace(const std::string& path, std::span<const FileIdentity> inputs) {
  if (path.empty()) return 29;
  // A device is not opened to be foreseen (opening a port may change it).
  if (device_of_path(path) != Device::none) return 0;
  // An existing file is opened as os_open_replace opens it, which changes
  // nothing; a missing one would be created in its folder.
  bool may_write = true;
  bool existed = true;
  int error = 0;
  DWORD first = ERROR_SUCCESS;
  HANDLE h = open_file(path, OPEN_EXISTING, may_write, existed, error, first);
  if (h == nullptr) return first == ERROR_FILE_NOT_FOUND ? folder_refusal(path) : error;
  const int refused = refusal_of_existing(h, may_write, existed, inputs);
  ::CloseHandle(h);
  return refused;
}

int os_open_replace(const std::string& path, int& fd, std::span<const FileIdentity> inputs) {
  if (path.empty()) return 29;
  if (device_of_path(path) != Device::none) return connect_device(path, true, fd);
  bool may_write = true;
  bool existed = false;
  int error = 0;
  DWORD first = ERROR_SUCCESS;
  HANDLE h = open_file(path, OPEN_ALWAYS, may_write, existed, error, first);
  if (h == nullptr) return error;
  // Refused before anything is emptied.
  if (const int refused = refusal_of_existing(h, may_write, existed, inputs); refused != 0) {
    ::CloseHandle(h);
    return refused;
  }
  // Only a file on disk has a length to set; a device opened by its path
  // ("\\.\COM1", a pipe) is written as it is.
  if (existed && ::GetFileType(h) == FILE_TYPE_DISK) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
      ::CloseHandle(h);
      return 38;
    }
  }
  fd = take_slot(h);
  return fd < 0 ? 30 : 0;
}

namespace {

// The errno of a failure to make or write a new file.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

int os_write_new_file(const std::string& path, std::string_view bytes) {
  HANDLE h = create(path, GENERIC_WRITE, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) return errno_of(::GetLastError());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data() + done, want, &put, nullptr) || put == 0) {
      // Fewer bytes reached the file than were written, for a reason the
      // system names with no errno of its own (a file-size limit under Wine
      // is ERROR_GEN_FAILURE): EFBIG, as a file found short after the C
      // runtime's write is reported.
      int error = errno_of(::GetLastError());
      if (error == EIO) error = EFBIG;
      ::CloseHandle(h);
      return error;
    }
    done += put;
  }
  if (!::CloseHandle(h)) return errno_of(::GetLastError());
  return 0;
}

bool os_lock_current_folder() {
  static bool taken = false;
  if (taken) return true;
  // The lock is a handle of the folder that asks for the right to add files
  // and lets no one else have it (no FILE_SHARE_WRITE): a second run asking
  // the same meets a sharing violation, while listing the folder, creating
  // files in it and making it the current folder still work for everyone.
  // The handle is never closed; the system closes it when the process ends.
  HANDLE folder = ::CreateFileW(L".", FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    // Held by another run; any other failure (no such access, a file
    // system without sharing modes) leaves the run unlocked, as before.
    return ::GetLastError() != ERROR_SHARING_VIOLATION;
  }
  taken = true;
  return true;
}

int os_probe_current_folder_lock() {
  // The same handle as the lock's, closed at once: a sharing violation is a
  // run that holds the folder.
  HANDLE folder = ::CreateFileW(L".", FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
  ::CloseHandle(folder);
  return 0;
}

}  // namespace quindrelax
