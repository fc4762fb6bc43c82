// Test shim, loaded with LD_PRELOAD into the program: counts the program's
// calls of open, read, write, lseek, ftruncate and close, logs each one, and
// makes the N-th call fail. Built only for the tests.
//
// Environment:
//   QUINDRELAX_FAULT_LOG   file that receives one line per call:
//                          "<n> <call> <fd or path> <argument> <result>"
//   QUINDRELAX_FAULT_AT    N, the call that fails (none when absent or 0)
//   QUINDRELAX_FAULT_MODE  interrupt  the call fails once with EINTR and does
//                                     nothing (close: the descriptor is
//                                     closed, as Linux does)
//                          short      a read or write of more than one byte
//                                     moves only half of them, once
//                          eio        the call and every later call of the
//                          enospc     same function on the same descriptor
//                                     (open: the same path) fail with that
//                                     errno (close: the descriptor is closed)
//                          partial_eio     a write of more than one byte
//                          partial_enospc  moves only half of them, and every
//                          partial_efbig   later write on the same descriptor
//                                     fails with EIO, ENOSPC or EFBIG: what a
//                                     disk that fills or fails, or a file-size
//                                     limit, does during a write
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Mode { none, interrupt, shorten, persistent, partial };

struct State {
  bool ready = false;
  int log_fd = -1;
  long fault_at = 0;
  Mode mode = none;
  int fault_errno = 0;
  long calls = 0;
  // The persistent failure: its function and descriptor or path.
  const char* failed_call = nullptr;
  int failed_fd = -1;
  char failed_path[4096] = {};
};

State state;

// Settings are read and the log opened on the first call, with raw system
// calls so that nothing here is counted. The log descriptor is moved high so
// that the program's own descriptors keep their numbers.
void set_up() {
  if (state.ready) return;
  state.ready = true;
  if (const char* log = std::getenv("QUINDRELAX_FAULT_LOG")) {
    int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd >= 0) {
      state.log_fd = static_cast<int>(::syscall(SYS_fcntl, fd, F_DUPFD_CLOEXEC, 900));
      ::syscall(SYS_close, fd);
    }
  }
  if (const char* at = std::getenv("QUINDRELAX_FAULT_AT")) state.fault_at = std::atol(at);
  const char* mode = std::getenv("QUINDRELAX_FAULT_MODE");
  if (mode == nullptr || state.fault_at <= 0) return;
  if (std::strcmp(mode, "interrupt") == 0) {
    state.mode = interrupt;
  } else if (std::strcmp(mode, "short") == 0) {
    state.mode = shorten;
  } else if (std::strcmp(mode, "eio") == 0) {
    state.mode = persistent;
    state.fault_errno = EIO;
  } else if (std::strcmp(mode, "enospc") == 0) {
    state.mode = persistent;
    state.fault_errno = ENOSPC;
  } else if (std::strcmp(mode, "partial_eio") == 0) {
    state.mode = partial;
    state.fault_errno = EIO;
  } else if (std::strcmp(mode, "partial_enospc") == 0) {
    state.mode = partial;
    state.fault_errno = ENOSPC;
  } else if (std::strcmp(mode, "partial_efbig") == 0) {
    state.mode = partial;
    state.fault_errno = EFBIG;
  }
}

void log_call(long n, const char* call, int fd, const char* path, long argument, long result) {
  if (state.log_fd < 0) return;
  char line[4300];
  int length;
  if (path != nullptr) {
    length =
        std::snprintf(line, sizeof line, "%ld %s %s %ld %ld\n", n, call, path, argument, result);
  } else {
    length = std::snprintf(line, sizeof line, "%ld %s %d %ld %ld\n", n, call, fd, argument, result);
  }
  if (length > 0) ::syscall(SYS_write, state.log_fd, line, static_cast<std::size_t>(length));
}

// What happens to one call.
enum Action { pass, fail_interrupted, fail_persistently, halve };

Action decide(const char* call, int fd, const char* path) {
  const long n = ++state.calls;
  if (state.mode == none) return pass;
  if (n == state.fault_at) {
    switch (state.mode) {
      case interrupt:
        return fail_interrupted;
      case shorten:
        return halve;
      case partial:
        if (std::strcmp(call, "write") != 0) return pass;
        // Half of this write goes out; the ones after it fail.
        state.failed_call = call;
        state.failed_fd = fd;
        return halve;
      case persistent:
        state.failed_call = call;
        state.failed_fd = fd;
        if (path != nullptr) std::snprintf(state.failed_path, sizeof state.failed_path, "%s", path);
        return fail_persistently;
      case none:
        break;
    }
  }
  if (state.failed_call != nullptr && std::strcmp(state.failed_call, call) == 0) {
    if (path != nullptr ? std::strcmp(path, state.failed_path) == 0 : fd == state.failed_fd) {
      return fail_persistently;
    }
  }
  return pass;
}

template <class F>
F next_function(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

long fail_with(int error) {
  errno = error;
  return -1;
}

// One intercepted call: decides its fate, performs it through `perform`
// (told whether to move only half of its bytes) unless it is to fail, logs
// it, and leaves errno as the call set it. A close that fails still releases
// its descriptor, as Linux does.
template <class Perform>
long intercept(const char* call, const char* logged_as, int fd, const char* path, long argument,
               Perform perform, bool releases_on_failure = false) {
  set_up();
  const long n = state.calls + 1;
  const Action action = decide(call, fd, path);
  long result;
  if (action == fail_interrupted || action == fail_persistently) {
    if (releases_on_failure) perform(false);
    result = fail_with(action == fail_interrupted ? EINTR : state.fault_errno);
  } else {
    result = perform(action == halve);
  }
  const int saved = errno;
  log_call(n, logged_as, fd, path, argument, result);
  errno = saved;
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  static auto real = next_function<int (*)(const char*, int, ...)>("open");
  return static_cast<int>(intercept("open", "open", -1, path, flags,
                                    [&](bool) { return long{real(path, flags, mode)}; }));
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = next_function<ssize_t (*)(int, void*, size_t)>("read");
  return intercept("read", "read", fd, nullptr, static_cast<long>(count), [&](bool half) {
    return static_cast<long>(real(fd, buffer, half && count > 1 ? count / 2 : count));
  });
}

ssize_t write(int fd, const void* data, size_t count) {
  static auto real = next_function<ssize_t (*)(int, const void*, size_t)>("write");
  return intercept("write", "write", fd, nullptr, static_cast<long>(count), [&](bool half) {
    return static_cast<long>(real(fd, data, half && count > 1 ? count / 2 : count));
  });
}

off_t lseek(int fd, off_t offset, int whence) {
  static auto real = next_function<off_t (*)(int, off_t, int)>("lseek");
  const char* logged_as = whence == SEEK_SET   ? "lseek_set"
                          : whence == SEEK_CUR ? "lseek_cur"
                                               : "lseek_end";
  return static_cast<off_t>(intercept("lseek", logged_as, fd, nullptr, static_cast<long>(offset),
                                      [&](bool) { return long{real(fd, offset, whence)}; }));
}

int ftruncate(int fd, off_t length) {
  static auto real = next_function<int (*)(int, off_t)>("ftruncate");
  return static_cast<int>(intercept("ftruncate", "ftruncate", fd, nullptr,
                                    static_cast<long>(length),
                                    [&](bool) { return long{real(fd, length)}; }));
}

int close(int fd) {
  static auto real = next_function<int (*)(int)>("close");
  return static_cast<int>(intercept(
      "close", "close", fd, nullptr, 0, [&](bool) { return long{real(fd)}; }, true));
}

}  // extern "C"
