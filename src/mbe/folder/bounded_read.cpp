// Regular files only, read line by line or whole up to a size.
#include "mbe/folder/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quindrelax {

namespace {

constexpr std::size_t BLOCK = 64 * 1024;

// Read only, never waiting on a FIFO, not kept by a program it starts, and
// on Windows without the translation of line ends.
constexpr int READ_FLAGS = O_RDONLY
#ifdef O_NONBLOCK
                           | O_NONBLOCK
#endif
#ifdef O_CLOEXEC
                           | O_CLOEXEC
#endif
#ifdef O_NOCTTY
                           | O_NOCTTY
#endif
#ifdef O_BINARY
                           | O_BINARY
#endif
    ;

}  // namespace

Opened open_regular(const std::string& path, OpenFile& file, std::string& why) {
  file = OpenFile{};
  int fd = -1;
  do {
    fd = ::open(path.c_str(), READ_FLAGS);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int saved = errno;
    why = std::strerror(saved);
    return saved == ENOENT ? Opened::missing : Opened::failed;
  }
#ifdef _WIN32
  struct _stat64 st {};
  const int looked = ::_fstat64(fd, &st);
#else
  struct stat st {};
  const int looked = ::fstat(fd, &st);
#endif
  if (looked != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return Opened::failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? Opened::folder : Opened::not_regular;
  }
  file.fd = fd;
  file.size = static_cast<int64_t>(st.st_size);
  return Opened::regular;
}

long read_block(OpenFile& file, char* into, std::size_t n) {
  if (file.ended || n == 0) return 0;
  long got = -1;
  do {
#ifdef _WIN32
    got = ::_read(file.fd, into, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
#else
    got = static_cast<long>(::read(file.fd, into, n));
#endif
  } while (got < 0 && errno == EINTR);
  if (got == 0) file.ended = true;
  if (got > 0) {
    file.taken += got;
    if (static_cast<std::size_t>(got) < n && file.size > 0 && file.taken >= file.size)
      file.ended = true;
  }
  return got;
}

void close_file(OpenFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

bool is_regular_file(const std::string& path, std::string& why) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) {
    why = ec.message();
    // The system's words for a missing file, as fopen gives them.
    if (ec == std::errc::no_such_file_or_directory) why = std::strerror(ENOENT);
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    why = std::string(NOT_A_REGULAR_FILE);
    return false;
  }
  return true;
}

bool read_lines(const std::string& path, std::size_t longest,
                const std::function<bool(std::string_view)>& line, LineCounts& counts,
                std::string& why) {
  counts = LineCounts{};
  if (!is_regular_file(path, why)) return false;
  OpenFile file;
  switch (open_regular(path, file, why)) {
    case Opened::regular:
      break;
    case Opened::folder:
    case Opened::not_regular:
      why = std::string(NOT_A_REGULAR_FILE);
      return false;
    case Opened::missing:
    case Opened::failed:
      return false;
  }
  std::vector<char> buffer;
  const bool read = each_line(
      file, longest, buffer, line, [] {}, counts, why);
  close_file(file);
  return read;
}

bool read_regular_file(const std::string& path, std::size_t most, std::string& text,
                       std::string& why, bool listed_regular) {
  text.clear();
  if (!listed_regular && !is_regular_file(path, why)) return false;
  OpenFile file;
  switch (open_regular(path, file, why)) {
    case Opened::regular:
      break;
    case Opened::folder:
    case Opened::not_regular:
      why = std::string(NOT_A_REGULAR_FILE);
      return false;
    case Opened::missing:
    case Opened::failed:
      return false;
  }
  // The size seen at the open, and a byte more: one read takes the whole
  // file and tells its end.
  std::size_t want = BLOCK;
  if (file.size >= 0 && static_cast<uint64_t>(file.size) < most) {
    want = static_cast<std::size_t>(file.size) + 1;
  }
  bool too_large = false;
  bool failed = false;
  while (!file.ended) {
    const std::size_t at = text.size();
    text.resize(at + want);
    const long got = read_block(file, text.data() + at, want);
    if (got < 0) {
      why = std::strerror(errno);
      failed = true;
      break;
    }
    text.resize(at + static_cast<std::size_t>(got));
    if (text.size() > most) {
      too_large = true;
      break;
    }
    want = BLOCK;
  }
  close_file(file);
  if (failed) {
    text.clear();
    return false;
  }
  if (too_large) {
    why = "larger than " + std::to_string(most) + " bytes";
    text.clear();
    return false;
  }
  return true;
}

}  // namespace quindrelax
