// The lines of a structure file held in memory, each without its line end
// (LF, or CR LF), numbered from 1; and the fixed columns of a line.
#pragma once

#include <cstdint>
#include <string_view>

namespace quindrelax {

class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  // Moves to the next line; false at the end of the text.
  bool next() {
    if (done_) return false;
    if (rest_.empty()) {
      done_ = true;
      line_ = {};
      return false;
    }
    const std::size_t end = rest_.find('\n');
    line_ = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (end == std::string_view::npos) done_ = rest_.empty() && line_.empty();
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    ++number_;
    return true;
  }
  std::string_view line() const { return line_; }
  int64_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::string_view line_;
  int64_t number_ = 0;
  bool done_ = false;
};

// Columns first to last (from 1, both included) of a line, as far as the
// line reaches.
inline std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

}  // namespace quindrelax
