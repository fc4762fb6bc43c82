// Shared pieces of the fuzz targets: fatal run errors turned into exceptions
// through the run-error hook, standard output sent to /dev/null, checks that
// abort the run, and byte buffers of exactly the input's size (so that a read
// past the end is seen by AddressSanitizer).
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "support/fatal_catcher.h"
#include "textio/errors.h"

namespace quindrelax {

// A broken invariant is a crash for the fuzzer.
#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

// Done once per process: the hook that throws RunStop, and standard output
// (the console channel the stages write to) connected to /dev/null.
inline void fuzz_setup() {
  static const bool done = [] {
    report_run_errors_as_values();
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      ::dup2(null_fd, 1);
      ::close(null_fd);
    }
    return true;
  }();
  (void)done;
}

// A fatal stop must carry a number of the catalogue and its report line.
inline void check_fatal_stop(const RunStop& stop) {
  FUZZ_CHECK(stop.number > 0);
  FUZZ_CHECK(stop.report.rfind("quindrelax: severe (", 0) == 0);
  FUZZ_CHECK(!stop.report.empty() && stop.report.back() == '\n');
}

// A copy of the bytes in a heap block of exactly their size.
struct ExactBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size;
  ExactBytes(const uint8_t* data, std::size_t n) : bytes(new char[n == 0 ? 1 : n]), size(n) {
    if (n != 0) std::memcpy(bytes.get(), data, n);
  }
  std::string_view view() const { return {bytes.get(), size}; }
};

// An in-memory file that holds the input of one run; read through its own
// descriptor or opened again by name under /proc/self/fd.
struct MemoryFile {
  int fd = -1;
  MemoryFile() {
    fd = ::memfd_create("fuzz-input", 0);
    FUZZ_CHECK(fd >= 0);
  }
  void fill(const uint8_t* data, std::size_t n) {
    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::pwrite(fd, data + done, n - done, static_cast<off_t>(done));
      FUZZ_CHECK(put > 0);
      done += static_cast<std::size_t>(put);
    }
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  }
  std::string name() const { return "/proc/self/fd/" + std::to_string(fd); }
};

}  // namespace quindrelax
