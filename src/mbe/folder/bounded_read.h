// Files read in bounded memory: a log, the manifest, an energies or charges
// file is a regular file or nothing, so that a FIFO, a device or a link to
// one is refused at once instead of read for ever (a FIFO with no writer
// blocks the open; /dev/zero never ends); and a log is read line by line,
// whatever its size, in large blocks whose lines are handed on as views.
#pragma once

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quindrelax {

// The reason given for a path that is not a regular file.
inline constexpr std::string_view NOT_A_REGULAR_FILE = "not a regular file";

// The longest line of a log that is read: a longer one is skipped and
// counted (Gaussian's lines are at most a few hundred characters).
inline constexpr std::size_t LONGEST_LOG_LINE = 64 * 1024;

// The bytes asked of the system by each read of a file read in blocks;
// a buffer for lines holds as much beside the longest line it keeps.
inline constexpr std::size_t READ_BLOCK = 192 * 1024;

// The bytes whose LFs are looked for at once.
inline constexpr std::size_t LF_WINDOW = 64;

// A regular file open for reading: its descriptor, its size when it was
// opened, and the bytes taken since.
struct OpenFile {
  int fd = -1;
  int64_t size = 0;
  int64_t taken = 0;
  bool ended = false;  // the end was met: no read is asked for again
};

// What opening a file for reading found: a regular file (left open), a
// folder, something else (a FIFO, a device: closed again, never read),
// no file of that name, or another failure.
enum class Opened { regular, folder, not_regular, missing, failed };

// Opens path for reading without waiting on it (a FIFO with no writer
// would block a plain open) and looks at it once; why holds the system's
// reason when it is missing or failed. Only a regular file stays open.
Opened open_regular(const std::string& path, OpenFile& file, std::string& why);

// Reads up to n bytes into into: the count, 0 at the end, -1 on failure
// (errno set). A read that comes back short once the size seen at the
// open (when not 0) is taken is the end: no read is spent to be told so.
long read_block(OpenFile& file, char* into, std::size_t n);

// Closes the file (once).
void close_file(OpenFile& file);

// What a reading line by line met: the lines, and those skipped for being
// longer than the bound.
struct LineCounts {
  int64_t lines = 0;
  int64_t skipped = 0;
};

// Calls line(view) with each line of the open file, without its LF (a CR
// before it is left to the reader), in order: one pass over blocks of
// READ_BLOCK bytes read into buffer (made large enough here and kept for
// the next file), each line a view of the block. A line longer than
// longest is skipped whole and counted, never held. keep() is called
// before the bytes of the lines given so far are written over: a view of
// them that the caller holds must be copied then. Stops early when line
// returns false. False with why when a read fails.
template <class Line, class Keep>
bool each_line(OpenFile& file, std::size_t longest, std::vector<char>& buffer, Line&& line,
               Keep&& keep, LineCounts& counts, std::string& why);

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
// the system's reason). listed_regular: the folder's listing says path is
// a regular file, so that it is not looked at before it is opened.
bool read_regular_file(const std::string& path, std::size_t most, std::string& text,
                       std::string& why, bool listed_regular = false);

// The LFs of 64 bytes of a block as the bits of a word (bit k: byte k),
// those at or beyond end left out. The 64 bytes must lie in the buffer.
inline uint64_t lf_bits(const char* at, const char* end) {
  uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    bits |= static_cast<uint64_t>(found) << (16 * k);
  }
#else
  for (int k = 0; k < 64; ++k) bits |= static_cast<uint64_t>(at[k] == '\n') << k;
#endif
  const auto within = static_cast<std::size_t>(end - at);
  if (within < 64) bits &= (uint64_t{1} << within) - 1;
  return bits;
}

// Where the LFs of a block were last looked for.
struct LfWindow {
  const char* at = nullptr;  // 64 bytes from here
  uint64_t bits = 0;         // their LFs
};

// The first LF in [from, end), or null: from the window of 64 bytes that
// holds from, or the windows after it (from never goes back).
inline const char* next_lf(LfWindow& w, const char* from, const char* end) {
  if (w.at == nullptr || from >= w.at + LF_WINDOW) {
    if (from >= end) return nullptr;
    w.at = from;
    w.bits = lf_bits(from, end);
  }
  uint64_t bits = w.bits & (~uint64_t{0} << static_cast<unsigned>(from - w.at));
  while (bits == 0) {
    if (w.at + LF_WINDOW >= end) return nullptr;
    w.at += LF_WINDOW;
    w.bits = bits = lf_bits(w.at, end);
  }
  return w.at + std::countr_zero(bits);
}

template <class Line, class Keep>
bool each_line(OpenFile& file, std::size_t longest, std::vector<char>& buffer, Line&& line,
               Keep&& keep, LineCounts& counts, std::string& why) {
  counts = LineCounts{};
  // The bytes read go to the first longest + READ_BLOCK; the LFs are looked
  // for 64 bytes at a time, up to 63 beyond the bytes read.
  const std::size_t room = longest + READ_BLOCK;
  if (buffer.size() < room + LF_WINDOW) buffer.resize(room + LF_WINDOW);
  char* const data = buffer.data();
  std::size_t held = 0;   // the start of a line read before, at data[0, held)
  bool skipping = false;  // within a line longer than longest
  for (;;) {
    const long got = read_block(file, data + held, room - held);
    if (got < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    const char* begin = data;  // of the line
    const char* const end = data + held + static_cast<std::size_t>(got);
    const char* from = data + held;  // where its LF is looked for
    LfWindow window;
    while (const char* const lf = next_lf(window, from, end)) {
      const std::size_t length = static_cast<std::size_t>(lf - begin);
      ++counts.lines;
      if (skipping || length > longest) {
        ++counts.skipped;
        skipping = false;
      } else if (!line(std::string_view(begin, length))) {
        return true;
      }
      begin = from = lf + 1;
    }
    held = static_cast<std::size_t>(end - begin);
    if (skipping || held > longest) {
      skipping = true;
      held = 0;
    }
    keep();
    if (held > 0) std::memmove(data, begin, held);
  }
  // The last line, without an LF.
  if (skipping || held > 0) {
    ++counts.lines;
    if (skipping)
      ++counts.skipped;
    else
      line(std::string_view(data, held));
  }
  return true;
}

}  // namespace quindrelax
