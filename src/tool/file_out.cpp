// A file written whole.
#include "tool/file_out.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "textio/os.h"

namespace quindrelax {

int write_new_file(const std::string& path, std::string_view bytes) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return errno != 0 ? errno : EIO;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno != 0 ? errno : EIO;
  }
  if (!written) return error;
#ifdef _WIN32
  // What reached the file, as the file system holds it.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return ec.value();
  if (size != bytes.size()) return EFBIG;
#endif
  return 0;
}

int write_fresh_file(const std::string& path, std::string_view bytes) {
  return os_write_new_file(path, bytes);
}

}  // namespace quindrelax
