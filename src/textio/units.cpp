// The channels of the program and the set of open file units. The set is
// guarded: the console-event thread closes the open files while the main
// thread may be opening or closing one. Nothing here raises a run error.
#include "textio/units.h"

#include <mutex>
#include <utility>

#include "textio/os.h"

namespace quindrelax {

namespace {

Channel make_console(int unit, const char* name, int fd) {
  Channel c;
  c.unit = unit;
  c.name = name;
  c.fd = fd;
  c.is_open = true;
  c.is_console = true;
  return c;
}

Channel make_unit(int unit) {
  Channel c;
  c.unit = unit;
  return c;
}

// The slots of units 10 and 11, each with its unit number from the start.
Channel units[2] = {make_unit(UNIT_SYSTEM_FILE), make_unit(UNIT_FRAGMENT_FILE)};
std::mutex open_set_guard;

}  // namespace

Channel& console_input() {
  static Channel channel = [] {
    Channel c = make_console(UNIT_CONSOLE_INPUT, "CONIN$", OS_STANDARD_INPUT);
    c.seekable = os_is_regular_file(OS_STANDARD_INPUT);
    return c;
  }();
  return channel;
}

Channel& console_output() {
  static Channel channel = [] {
    Channel c = make_console(UNIT_CONSOLE_OUTPUT, "CONOUT$", OS_STANDARD_OUTPUT);
    c.seekable = os_is_regular_file(OS_STANDARD_OUTPUT);
    return c;
  }();
  return channel;
}

Channel& file_unit(int unit) {
  return units[unit == UNIT_FRAGMENT_FILE ? 1 : 0];
}

void attach_file(int unit, std::string path, int fd, bool may_write) {
  std::lock_guard<std::mutex> lock(open_set_guard);
  Channel& c = file_unit(unit);
  c.name = std::move(path);
  c.fd = fd;
  c.is_open = true;
  c.may_write = may_write;
  c.is_console = false;
  c.buffer_start = c.buffer_end = 0;
  c.records_taken = 0;
}

bool detach_file(Channel& channel) {
  std::lock_guard<std::mutex> lock(open_set_guard);
  if (!channel.is_open) return true;
  const bool closed = os_close(channel.fd);
  channel.is_open = false;
  channel.fd = -1;
  return closed;
}

void close_all_files() {
  std::lock_guard<std::mutex> lock(open_set_guard);
  for (Channel& c : units) {
    if (!c.is_open) continue;
    os_close(c.fd);
    c.is_open = false;
    c.fd = -1;
  }
}

}  // namespace quindrelax
