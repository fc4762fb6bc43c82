// The answers of write made from --system and --fragments.
#include "mbe/write/answers_from_files.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/buffers.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"
#include "tool/text.h"
#include "tool/whole_file.h"

namespace quindrelax {

namespace {

// A line of atom lists as the answers give them ("1-3,7", "a"): digits,
// commas, dashes, blanks, the shortcut letter. A first line that is not is
// the path of an answers file.
bool list_like(std::string_view line) {
  return line.find_first_not_of("0123456789,-/ \taA") == std::string_view::npos;
}

bool read_all(std::FILE* file, std::string& text) {
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return std::ferror(file) == 0;
}

// The console input reads the text from here on, in place of standard input.
Refused give_console(const std::string& text, std::string_view name) {
#ifdef _WIN32
  (void)text;
  return Refusal{std::string(name), "cannot be given to the reading of the answers here",
                 "give the answers on standard input"};
#else
  std::FILE* file = std::tmpfile();
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    return Refusal{std::string(name), "cannot be copied for reading (no temporary file)", ""};
  }
  // The file stays open to the end of the process.
  Channel& in = console_input();
  in.fd = fileno(file);
  in.seekable = true;
  in.records_taken = 0;
  return std::nullopt;
#endif
}

}  // namespace

Refused answers_from_files(const WriteOptions& o, MbeInput& input) {
  if (o.system.empty() && o.fragments.empty()) return std::nullopt;
  std::string text, why;
  const std::string name = o.fragments.empty() ? std::string(ANSWERS) : o.fragments;
  if (o.fragments.empty()) {
    if (!read_all(stdin, text)) return Refusal{name, "cannot be read", ""};
  } else if (!read_whole_file(o.fragments, text, why)) {
    return Refusal{file_line(o.fragments), "cannot be read: " + why, ""};
  }
  input.answers_name = name;
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(without_trailing_blanks(std::string_view(text).substr(at, end - at), "\r"));
    at = end + 1;
  }
  std::size_t first = 0;
  while (first < lines.size() && only_blanks(lines[first])) ++first;
  const bool answers = first < lines.size() && !list_like(lines[first]);
  if (o.system.empty()) {
    // An answers file as the run reads them.
    if (!answers) {
      return Refusal{file_line(name, static_cast<int64_t>(first) + 1),
                     "the file holds atom lists, not the answers of a run (whose first line "
                     "is the whole-system file)",
                     "name the system with --system"};
    }
    return give_console(text, name);
  }
  if (answers) {
    return Refusal{
        file_line(name, static_cast<int64_t>(first) + 1),
        "the answers name their own whole-system file, and --system names " + c_name(o.system),
        "give the atom lists alone (one fragment per line) with --system, or the "
        "answers without it"};
  }
  if (o.system.size() > LINE_BUFFER_LENGTH || o.system.find('\n') != std::string::npos) {
    return Refusal{"--system",
                   "the path is longer than the " + std::to_string(LINE_BUFFER_LENGTH) +
                       " characters of a line of the answers",
                   ""};
  }
  Field path = make_field(LINE_BUFFER_LENGTH);
  store_text(path, o.system);
  if (!file_exists(path)) {
    return Refusal{file_line(o.system),
                   "no such file (a folder, a missing file or a name "
                   "with * or ? is not found)",
                   ""};
  }
  // The answers: the path, the count, the lists, the final pause.
  std::string made = o.system + "\n";
  std::vector<int64_t> from{0, 0};
  std::string lists;
  int64_t count = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (only_blanks(lines[n])) continue;
    lists += lines[n];
    lists += '\n';
    from.push_back(static_cast<int64_t>(n) + 1);
    ++count;
  }
  if (count == 0) {
    return Refusal{file_line(name), "holds no atom lists", "give one line of atoms per fragment"};
  }
  made += std::to_string(count) + "\n" + lists + "\n";
  input.answers_lines = std::move(from);
  return give_console(made, name);
}

}  // namespace quindrelax
