// Operating-system calls on POSIX systems (Linux with glibc).
#include "textio/os.h"
#include "textio/os_common.h"

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quindrelax {

long os_read(int fd, char* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

bool os_write_all(int fd, const char* data, std::size_t n, std::size_t* written) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd, data + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (written != nullptr) *written = done;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool os_cut_back(int fd, std::size_t written) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || static_cast<std::uint64_t>(at) < written) return false;
  // Only the end of the file is taken back: standard output may be a file
  // that others write too, or one that goes on beyond the offset (1<>).
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size != at) return false;
  const off_t start = at - static_cast<off_t>(written);
  for (;;) {
    if (::ftruncate(fd, start) == 0) break;
    if (errno != EINTR) return false;
  }
  // Standard error may share the offset (2>&1): a report written next must
  // begin where the record did, not beyond the new end.
  return os_seek(fd, start);
}

bool os_seek(int fd, int64_t offset) {
  for (;;) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool os_seek_relative(int fd, int64_t delta) {
  for (;;) {
    if (::lseek(fd, static_cast<off_t>(delta), SEEK_CUR) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool os_close(int fd) {
  // After an interrupted close the descriptor is gone on Linux; retrying
  // could close a descriptor opened meanwhile, so EINTR counts as done.
  if (::close(fd) == 0) return true;
  return errno == EINTR;
}

int os_write_new_file(const std::string& path, std::string_view bytes) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  std::size_t written = 0;
  errno = 0;
  if (!os_write_all(fd, bytes.data(), bytes.size(), &written)) {
    // A write that took nothing and said nothing: the disk full or a limit.
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    return error;
  }
  errno = 0;
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

namespace {

// The pipe of our own into which tee(2) copies what the looked-at pipe
// holds; made at the first look. Once a look fails, looking is given up for
// the rest of the run and the pipe is left as it is (its descriptors are
// not handed out again).
int look_ahead[2] = {-1, -1};
bool look_ahead_given_up = false;

long give_up_looking() {
  look_ahead_given_up = true;
  return -1;
}

}  // namespace

long os_peek(int fd, char* buffer, std::size_t n) {
  if (look_ahead_given_up) return -1;
  if (look_ahead[0] < 0) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return give_up_looking();
    if (::pipe2(look_ahead, O_CLOEXEC) != 0) return give_up_looking();
  }
  ssize_t copied;
  for (;;) {
    copied = ::tee(fd, look_ahead[1], n, 0);
    if (copied >= 0) break;
    if (errno != EINTR) return give_up_looking();
  }
  // The copy is taken out of our pipe whole, so that it is empty again for
  // the next look.
  std::size_t have = 0;
  while (have < static_cast<std::size_t>(copied)) {
    long got = os_read(look_ahead[0], buffer + have, static_cast<std::size_t>(copied) - have);
    if (got <= 0) return give_up_looking();
    have += static_cast<std::size_t>(got);
  }
  return static_cast<long>(copied);
}

bool os_is_regular_file(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string os_absolute_path(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  // The folder is asked for at every call, into a buffer kept from call to
  // call (every fragment file and template open prepares a name).
  static std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) break;
    if (errno != ERANGE) return std::string(name);  // no current folder to resolve against
    buffer.resize(buffer.size() * 2);
  }
  const std::size_t length = std::strlen(buffer.data());
  std::string path;
  path.reserve(length + 1 + name.size());
  path.append(buffer.data(), length);
  if (path != "/") path += '/';
  path += name;
  return path;
}

bool os_is_existing_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

int open_error_number(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return 29;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 9;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return 43;
    case ENXIO:
    case ENODEV:
      return 42;
    default:
      return 30;
  }
}

bool write_refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY || error == EISDIR;
}

int open_retrying(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

int os_open_existing(const std::string& path, int& fd, bool& may_write, FileIdentity& identity,
                     bool& known) {
  if (path.empty()) return 29;
  // Read only: the program never writes these files, and a FIFO held open
  // for writing by the reader itself would never reach its end.
  may_write = false;
  int handle = open_retrying(path.c_str(), O_RDONLY, 0);
  if (handle < 0) return open_error_number(errno);
  struct stat st;
  known = ::fstat(handle, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(handle);
    return 9;
  }
  if (known) identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  fd = handle;
  return 0;
}

bool os_path_identity(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

namespace {

// Why an existing fragment file, open on handle, may not be emptied: 9 for a
// folder, 30 for one of the inputs under another name or the file that
// standard input, output or error is, 38 for a file that may only be read or is no
// regular file (a FIFO, a device); 0 when it may.
int refusal_of_existing(int handle, bool may_write, std::span<const FileIdentity> inputs) {
  struct stat st;
  const bool known = ::fstat(handle, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) return 9;
  const FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  for (const FileIdentity& input : inputs) {
    if (known && input == identity) return 30;
  }
  for (const FileIdentity& stream : os_standard_files()) {
    if (known && stream == identity) return 30;
  }
  if (!may_write || !known || !S_ISREG(st.st_mode)) return 38;
  return 0;
}

// An existing entry whose open for writing was refused (errno still tells
// why), opened for reading only so that refusal_of_existing can say why it
// may not be emptied; never through a symbolic link. Returns the open's
// error number, or 0 with the handle set. An entry gone in between keeps the
// first refusal.
int reopen_read_only(const std::string& path, int flags, int& handle) {
  const int first = errno;
  handle = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | flags, 0);
  if (handle < 0) return open_error_number(errno == ENOENT ? first : errno);
  return 0;
}

}  // namespace

int os_open_replace(const std::string& path, int& fd, std::span<const FileIdentity> inputs) {
  if (path.empty()) return 29;
  int handle = -1;
  bool may_write = true;
  // A file created here is new and empty: it can be none of the inputs and
  // needs no emptying (on ext4 a truncate of its own would make the close of
  // the just-made file start writing it back). O_EXCL fails on every
  // symbolic link, dangling or not.
  for (int attempt = 0;; ++attempt) {
    handle = open_retrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (handle >= 0) {
      fd = handle;
      return 0;
    }
    // A folder that refuses the new file: error 9, as for any refused access.
    if (errno != EEXIST) return open_error_number(errno);
    // An existing entry, never through a symbolic link (ELOOP: error 30).
    // It is emptied only once it is known to be none of the inputs.
    handle = open_retrying(path.c_str(), O_RDWR | O_NOFOLLOW, 0);
    if (handle >= 0 || errno != ENOENT || attempt == 2) break;
    // Removed between the two opens: create it after all.
  }
  if (handle < 0 && write_refused(errno)) {
    may_write = false;
    if (const int error = reopen_read_only(path, 0, handle); error != 0) return error;
  }
  if (handle < 0) return open_error_number(errno);
  if (const int refused = refusal_of_existing(handle, may_write, inputs); refused != 0) {
    ::close(handle);
    return refused;
  }
  for (;;) {
    if (::ftruncate(handle, 0) == 0) break;
    if (errno == EINTR) continue;
    ::close(handle);
    return 38;
  }
  fd = handle;
  return 0;
}

int os_probe_replace(const std::string& path, std::span<const FileIdentity> inputs) {
  if (path.empty()) return 29;
  // An existing entry is opened as os_open_replace opens it, which changes
  // nothing; a missing one would be created in its folder.
  bool may_write = true;
  int handle = open_retrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
  if (handle < 0 && errno == ENOENT) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return open_error_number(errno);
    return 0;
  }
  if (handle < 0 && write_refused(errno)) {
    may_write = false;
    if (const int error = reopen_read_only(path, O_NONBLOCK, handle); error != 0) return error;
  }
  if (handle < 0) return open_error_number(errno);
  const int refused = refusal_of_existing(handle, may_write, inputs);
  ::close(handle);
  return refused;
}

void os_open_standard_streams() {
  // Standard input gets /dev/null for writing only, output and error for
  // reading only: console reads and writes then fail (errors 39 and 38) and
  // a report is lost, as with the closed descriptor, but no file is touched.
  static constexpr int modes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is fd: the lower ones are open by now.
    int null_device = open_retrying("/dev/null", modes[fd] | O_NOCTTY, 0);
    if (null_device != fd) ::_exit(30);
  }
  // The answers redirected from a file, or the console log or the reports
  // into one: no fragment file may be written over them (a report written
  // into a fragment file would overwrite its lines).
  os_note_standard_stream(OS_STANDARD_INPUT);
  os_note_standard_stream(OS_STANDARD_OUTPUT);
  os_note_standard_stream(OS_STANDARD_ERROR);
}

void os_note_standard_stream(int stream) {
  struct stat st;
  if (::fstat(stream, &st) == 0 && S_ISREG(st.st_mode)) {
    os_note_standard_file({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  }
}

namespace {

// The lock file of a folder that a run cannot lock through ".": one its user
// may not list, or a run left without a descriptor for it.
constexpr const char* LOCK_FILE = OS_FOLDER_LOCK_FILE;

// The lock file this run made and holds, by identity, removed when the
// process ends (os_exit). Set on the main thread and read by whichever
// thread ends the process.
std::atomic<bool> lock_file_made{false};
dev_t lock_file_device = 0;
ino_t lock_file_inode = 0;

enum class Lock { taken, held, unsupported, impossible };

// An exclusive lock on fd, without waiting.
Lock lock_now(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    if (errno == EINTR) continue;
    // Any other failure is a file system that cannot lock (ENOLCK).
    return errno == EWOULDBLOCK ? Lock::held : Lock::unsupported;
  }
}

bool names_file(const char* name, const struct stat& file) {
  struct stat now;
  return ::lstat(name, &now) == 0 && now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

// True when the folder's mode lets some users (its owner, its group or the
// others) add files to it but not list it: their runs cannot lock it
// through ".", so every run there takes the lock file as well.
bool written_unlisted(mode_t mode) {
  for (const int shift : {6, 3, 0}) {
    const mode_t bits = (mode >> shift) & 07;
    if ((bits & 03) == 03 && (bits & 04) == 0) return true;
  }
  return false;
}

// Takes the lock file of the current folder: made when missing (and then
// removed when the process ends), opened as it is when a run that ended
// without removing it left it. It is only ever read, so a file of the user's
// that has its name loses nothing. One that was removed or replaced between
// the open and the lock holds no one off: the lock is taken again.
Lock take_lock_file() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    bool made = true;
    int fd = open_retrying(LOCK_FILE, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = open_retrying(LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) return Lock::impossible;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Lock::impossible;
    }
    const Lock lock = lock_now(fd);
    if (lock != Lock::taken) {
      if (made && lock == Lock::unsupported) ::unlink(LOCK_FILE);
      ::close(fd);
      return lock;
    }
    if (!names_file(LOCK_FILE, st)) {
      ::close(fd);
      continue;
    }
    // The descriptor stays open, and with it the lock, until the process ends.
    if (made) {
      lock_file_device = st.st_dev;
      lock_file_inode = st.st_ino;
      lock_file_made.store(true, std::memory_order_release);
    }
    return Lock::taken;
  }
  return Lock::impossible;
}

void remove_lock_file() {
  if (!lock_file_made.exchange(false, std::memory_order_acquire)) return;
  struct stat now;
  if (::lstat(LOCK_FILE, &now) == 0 && now.st_dev == lock_file_device &&
      now.st_ino == lock_file_inode) {
    ::unlink(LOCK_FILE);
  }
}

}  // namespace

bool os_lock_current_folder() {
  static bool taken = false;
  if (taken) return true;
  // The descriptor stays open, and with it the lock, until the process
  // ends, whichever way it ends.
  const int folder = open_retrying(".", O_RDONLY | O_DIRECTORY, 0);
  bool by_file = folder < 0;
  if (folder >= 0) {
    const Lock lock = lock_now(folder);
    if (lock != Lock::taken) {
      ::close(folder);
      // A file system that cannot lock: the run goes on unlocked, as before.
      return lock != Lock::held;
    }
    struct stat st;
    by_file = ::fstat(folder, &st) != 0 || written_unlisted(st.st_mode);
  }
  if (by_file) {
    // A folder this run may not list, or no descriptor left for it, is
    // locked through the lock file; where that cannot be had either, the
    // run does not go on unlocked.
    const Lock lock = take_lock_file();
    if (lock == Lock::held || lock == Lock::impossible) return false;
  }
  taken = true;
  return true;
}

int os_probe_current_folder_lock() {
  const int folder = open_retrying(".", O_RDONLY | O_DIRECTORY, 0);
  bool by_file = folder < 0;
  if (folder >= 0) {
    const Lock lock = lock_now(folder);
    struct stat st;
    by_file = ::fstat(folder, &st) != 0 || written_unlisted(st.st_mode);
    ::close(folder);  // releases the lock just taken
    if (lock == Lock::held) return 1;
    if (lock != Lock::taken) return 0;
  }
  if (!by_file) return 0;
  const int fd = open_retrying(LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) {
    // A missing lock file is made by the run, where the folder takes new files.
    if (errno == ENOENT && ::access(".", W_OK | X_OK) == 0) return 0;
    return 2;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 2;
  }
  const Lock lock = lock_now(fd);
  ::close(fd);
  return lock == Lock::held ? 1 : 0;
}

void os_exit(int status) {
  remove_lock_file();
  ::_exit(status);
}

void os_set_platform_floating_point() {
  std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

namespace {

sigset_t console_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGHUP);
  return set;
}

void (*console_event_handler)(int kind) = nullptr;

void* wait_for_console_events(void*) {
  const sigset_t set = console_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    if (signal_number == SIGINT) console_event_handler(0);
    if (signal_number == SIGQUIT) console_event_handler(1);
    if (signal_number == SIGHUP) console_event_handler(2);
  }
}

}  // namespace

void os_ignore_file_size_limit() {
  std::signal(SIGXFSZ, SIG_IGN);
}

bool os_is_terminal(int stream) {
  return isatty(stream) == 1;
}

bool os_start_console_events(void (*handler)(int kind)) {
  std::signal(SIGPIPE, SIG_IGN);
  console_event_handler = handler;
  sigset_t set = console_signals();
  // Blocked here before the thread starts, so every thread inherits the mask
  // and only the waiting thread receives the signals.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, wait_for_console_events, nullptr) != 0) return false;
  pthread_detach(thread);
  return true;
}

int os_console_event_status(int kind) {
  switch (kind) {
    case 0:
      return 130;
    case 1:
      return 1;
    default:
      return 2;
  }
}

void os_prepare_call_trace() {
  // The first backtrace loads the unwinder; do it now rather than inside a report.
  void* frames[4];
  ::backtrace(frames, 4);
}

std::string os_call_trace() {
  void* frames[64];
  int count = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, count);
  std::string trace;
  // Frame 0 is this function, 1 the report builder; start at the raiser.
  for (int i = 2; i < count; ++i) {
    std::string line = symbols ? symbols[i] : "?";
    // "image(mangled+0xoff) [0xaddr]": name the routine readably when known.
    std::size_t open = line.find('(');
    std::size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      const std::string mangled = line.substr(open + 1, plus - open - 1);
      line = line.substr(0, open + 1) + os_readable_name(mangled) + line.substr(plus);
    }
    trace += "  #" + std::to_string(i - 2) + " " + line + "\n";
  }
  std::free(symbols);
  return trace;
}

}  // namespace quindrelax
