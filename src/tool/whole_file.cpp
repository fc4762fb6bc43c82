// A file read whole into memory.
#include "tool/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quindrelax {

bool read_whole_file(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int saved = errno;
  std::fclose(file);
  if (failed) why = std::strerror(saved);
  return !failed;
}

}  // namespace quindrelax
