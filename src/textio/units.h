// The channels of the program and the set of open file units: the console
// input and output, and the slots of units 10 and 11 with what opens and
// closes them. Nothing here raises a run error, so the endings can close the
// open files through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quindrelax {

inline constexpr int UNIT_CONSOLE_INPUT = -4;
inline constexpr int UNIT_CONSOLE_OUTPUT = -1;
inline constexpr int UNIT_INTERNAL = -5;
inline constexpr int UNIT_SYSTEM_FILE = 10;    // whole-system file, then the template
inline constexpr int UNIT_FRAGMENT_FILE = 11;  // one fragment file at a time

// One channel: the console input, the console output or a file unit.
struct Channel {
  int unit = 0;
  std::string name;  // "CONIN$", "CONOUT$" or the prepared absolute path
  // Descriptor of the operating-system layer, -1 while closed: a POSIX file
  // descriptor, or on Windows 0 to 2 for the standard handles and 3 and up an
  // index into the layer's table of open handles.
  int fd = -1;
  bool is_open = false;
  bool may_write = false;  // opened for reading and writing
  bool is_console = false;
  // Console input or output that is a regular file: input is read ahead and
  // set back to just past each line, and a record of output that a failed
  // write cut off is taken out again. Always false for file units, which
  // read ahead into their own buffer and are only ever rewound.
  bool seekable = false;
  // Input buffer of a file channel: bytes read ahead but not yet delivered.
  std::vector<char> buffer;
  std::size_t buffer_start = 0;
  std::size_t buffer_end = 0;
  // Records taken since the channel was opened or rewound, and the length of
  // the last one before it went into a field (where a field cuts it): what a
  // companion tool needs to say which line of which file a value came from.
  int64_t records_taken = 0;
  std::size_t last_record_length = 0;
};

Channel& console_input();
Channel& console_output();
// The slot of unit 10 or 11 (UNIT_SYSTEM_FILE, UNIT_FRAGMENT_FILE), open or
// not; the program has no other file units.
Channel& file_unit(int unit);

// Marks the unit's slot open on the descriptor, with the name reports show
// and an empty input buffer.
void attach_file(int unit, std::string path, int fd, bool may_write);
// Closes the channel when it is open and marks it closed; false only when
// the operating system refused the close.
bool detach_file(Channel& channel);
// Closes every file unit still open; used by every ending of the process.
void close_all_files();

}  // namespace quindrelax
