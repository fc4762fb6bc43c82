// Regular files only, read line by line or whole up to a size.
#include "mbe/folder/bounded_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quindrelax {

namespace {

constexpr std::size_t BLOCK = 64 * 1024;

}  // namespace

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
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<char> block(BLOCK);
  std::string pending;    // the start of a line that goes on in the next block
  bool skipping = false;  // within a line longer than longest
  bool going = true;
  std::size_t got = 0;
  while (going && (got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    std::string_view rest(block.data(), got);
    while (going && !rest.empty()) {
      const std::size_t lf = rest.find('\n');
      const std::string_view part = rest.substr(0, lf);
      if (!skipping && pending.size() + part.size() > longest) {
        skipping = true;
        pending.clear();
      }
      if (lf == std::string_view::npos) {
        if (!skipping) pending.append(part);
        break;
      }
      rest.remove_prefix(lf + 1);
      ++counts.lines;
      if (skipping) {
        ++counts.skipped;
        skipping = false;
        continue;
      }
      if (pending.empty()) {
        going = line(part);
      } else {
        pending.append(part);
        going = line(pending);
        pending.clear();
      }
    }
  }
  const bool failed = std::ferror(file) != 0;
  const int saved = errno;
  std::fclose(file);
  if (failed) {
    why = std::strerror(saved);
    return false;
  }
  // The last line, without an LF.
  if (going && (skipping || !pending.empty())) {
    ++counts.lines;
    if (skipping)
      ++counts.skipped;
    else
      line(pending);
  }
  return true;
}

bool read_regular_file(const std::string& path, std::size_t most, std::string& text,
                       std::string& why) {
  text.clear();
  if (!is_regular_file(path, why)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<char> block(BLOCK);
  std::size_t got = 0;
  bool too_large = false;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    if (text.size() + got > most) {
      too_large = true;
      break;
    }
    text.append(block.data(), got);
  }
  const bool failed = std::ferror(file) != 0;
  const int saved = errno;
  std::fclose(file);
  if (failed) {
    why = std::strerror(saved);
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
