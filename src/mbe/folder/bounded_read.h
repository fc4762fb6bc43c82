// Files read in bounded memory: a log, the manifest, an energies or charges
// file is a regular file or nothing, so that a FIFO, a device or a link to
// one is refused at once instead of read for ever (a FIFO with no writer
// blocks the open; /dev/zero never ends); and a log is read line by line,
// whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quindrelax {

// The reason given for a path that is not a regular file.
inline constexpr std::string_view NOT_A_REGULAR_FILE = "not a regular file";

// The longest line of a log that is read: a longer one is skipped and
// counted (Gaussian's lines are at most a few hundred characters).
inline constexpr std::size_t LONGEST_LOG_LINE = 64 * 1024;

// What a reading line by line met: the lines, and those skipped for being
// longer than the bound.
struct LineCounts {
  int64_t lines = 0;
  int64_t skipped = 0;
};

// Whether path (links followed) names a regular file; why otherwise ("not
// a regular file", or the system's reason when it cannot be looked at).
bool is_regular_file(const std::string& path, std::string& why);

// Calls line with each line of the regular file at path, without its LF (a
// CR before it is left to the reader), in order; a line longer than
// longest is skipped whole and counted, never held. Stops early when line
// returns false. False with why when the file is not a regular file or
// cannot be opened or read.
bool read_lines(const std::string& path, std::size_t longest,
                const std::function<bool(std::string_view)>& line, LineCounts& counts,
                std::string& why);

// The bytes of the regular file at path, when it holds at most most bytes;
// false with why otherwise ("not a regular file", "larger than N bytes",
// the system's reason).
bool read_regular_file(const std::string& path, std::size_t most, std::string& text,
                       std::string& why);

}  // namespace quindrelax
