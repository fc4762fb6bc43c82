// Records: the byte rules of every line the program reads or writes on a
// channel, file names, the two open modes, rewind and close.
#include "textio/records.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "textio/errors.h"
#include "textio/os.h"

namespace quindrelax {

namespace {

constexpr std::size_t FILE_CHUNK = 65536;
constexpr std::size_t CONSOLE_CHUNK = 4096;
constexpr std::size_t LOOK_CHUNK = 65536;  // what a pipe holds by default

}  // namespace

// ---------------------------------------------------------------------------
// Reading records

namespace {

// A record being fetched: at most `keep` of its bytes are stored (the rest
// is only counted), so a line of any length costs no more memory than the
// read keeps of it; the length and the CRs at its end are counted whole,
// so that the record ends as the whole line would have.
struct Taking {
  std::string& record;
  std::size_t keep;
  std::size_t length = 0;     // bytes of the line before its LF, seen so far
  std::size_t final_crs = 0;  // how many of them, at the end, are CRs

  void add(const char* data, std::size_t n) {
    if (n == 0) return;
    if (record.size() < keep) record.append(data, std::min(n, keep - record.size()));
    length += n;
    std::size_t i = n;
    while (i > 0 && data[i - 1] == '\r') --i;
    final_crs = i == 0 ? final_crs + n : n - i;
  }
};

// Ends a fetched record: drops the CR (or, for free-form reading, every CR)
// before its LF, keeps what the caller takes of it, and recognises the
// end-of-file mark. `length` is the record's whole length.
Fetch finish_record(Taking& t, bool had_lf, bool for_free_form, std::size_t& length) {
  length = t.length;
  if (had_lf) length -= for_free_form ? t.final_crs : std::min<std::size_t>(t.final_crs, 1);
  if (t.record.size() > length) t.record.resize(length);
  if (length == 1 && t.record[0] == '\x1A') return Fetch::end_of_file;
  return Fetch::record;
}

// Console input read one byte per call: nothing past the LF is taken from a
// pipe, terminal or socket shared with other readers. `any` tells whether
// bytes of this record were taken already.
Fetch fetch_bytewise(Channel& ch, Taking& t, bool for_free_form, std::size_t& length,
                     bool any = false) {
  for (;;) {
    char c;
    long got = os_read(ch.fd, &c, 1);
    if (got < 0) return Fetch::failed;
    if (got == 0) {
      if (!any) return Fetch::end_of_file;
      return finish_record(t, false, for_free_form, length);
    }
    any = true;
    if (c == '\n') return finish_record(t, true, for_free_form, length);
    t.add(&c, 1);
  }
}

// Console input that cannot seek: what the pipe holds is looked at without
// being taken, and exactly the bytes up to and including the LF are then
// read. Where the input cannot be looked into, it is read byte by byte.
Fetch fetch_looking_ahead(Channel& ch, Taking& t, bool for_free_form, std::size_t& length) {
  if (ch.buffer.size() < LOOK_CHUNK) ch.buffer.resize(LOOK_CHUNK);
  char* const data = ch.buffer.data();
  bool any = false;
  for (;;) {
    const long seen = os_peek(ch.fd, data, LOOK_CHUNK);
    if (seen < 0) return fetch_bytewise(ch, t, for_free_form, length, any);
    if (seen == 0) {
      if (!any) return Fetch::end_of_file;
      return finish_record(t, false, for_free_form, length);
    }
    any = true;
    const char* lf =
        static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(seen)));
    const std::size_t take =
        lf != nullptr ? static_cast<std::size_t>(lf - data) + 1 : static_cast<std::size_t>(seen);
    // The bytes looked at are taken now, and no more.
    for (std::size_t taken = 0; taken < take;) {
      const long got = os_read(ch.fd, data + taken, take - taken);
      if (got <= 0) return Fetch::failed;
      taken += static_cast<std::size_t>(got);
    }
    if (lf != nullptr) {
      t.add(data, take - 1);
      return finish_record(t, true, for_free_form, length);
    }
    t.add(data, take);
  }
}

// Console input that is a regular file: read ahead in chunks, then move the
// offset back over what was read past the LF of the line taken, with one
// relative seek (none when the LF ends the chunk).
Fetch fetch_seeking(Channel& ch, Taking& t, bool for_free_form, std::size_t& length) {
  if (ch.buffer.size() < CONSOLE_CHUNK) ch.buffer.resize(CONSOLE_CHUNK);
  bool any = false;
  for (;;) {
    long got = os_read(ch.fd, ch.buffer.data(), CONSOLE_CHUNK);
    if (got < 0) return Fetch::failed;
    if (got == 0) {
      if (!any) return Fetch::end_of_file;
      return finish_record(t, false, for_free_form, length);
    }
    any = true;
    const char* data = ch.buffer.data();
    const char* lf =
        static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(got)));
    if (lf != nullptr) {
      t.add(data, static_cast<std::size_t>(lf - data));
      const int64_t unread = got - ((lf - data) + 1);
      if (unread > 0 && !os_seek_relative(ch.fd, -unread)) return Fetch::failed;
      return finish_record(t, true, for_free_form, length);
    }
    t.add(data, static_cast<std::size_t>(got));
  }
}

// File channel: buffered reading; the buffer belongs to the channel.
Fetch fetch_buffered(Channel& ch, Taking& t, bool for_free_form, std::size_t& length) {
  if (ch.buffer.size() < FILE_CHUNK) ch.buffer.resize(FILE_CHUNK);
  bool any = false;
  for (;;) {
    if (ch.buffer_start == ch.buffer_end) {
      long got = os_read(ch.fd, ch.buffer.data(), FILE_CHUNK);
      if (got < 0) return Fetch::failed;
      ch.buffer_start = 0;
      ch.buffer_end = static_cast<std::size_t>(got);
      if (got == 0) {
        if (!any) return Fetch::end_of_file;
        return finish_record(t, false, for_free_form, length);
      }
    }
    any = true;
    const char* data = ch.buffer.data() + ch.buffer_start;
    std::size_t available = ch.buffer_end - ch.buffer_start;
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', available));
    if (lf != nullptr) {
      t.add(data, static_cast<std::size_t>(lf - data));
      ch.buffer_start += static_cast<std::size_t>(lf - data) + 1;
      return finish_record(t, true, for_free_form, length);
    }
    t.add(data, available);
    ch.buffer_start = ch.buffer_end;
  }
}

void take_record(std::string_view record, char* chars, std::size_t length) {
  store_text(chars, length, record);
}

// A file channel whose buffer already holds the whole next record: the
// record goes straight from the buffer into the field, without being
// fetched into a record of its own first. False, with nothing consumed,
// when the record reaches beyond the buffer or is the end-of-file mark;
// fetch_record then takes it the general way.
bool take_buffered_record(Channel& ch, char* chars, std::size_t length) {
  if (ch.is_console || ch.buffer_start == ch.buffer_end) return false;
  const char* data = ch.buffer.data() + ch.buffer_start;
  const std::size_t available = ch.buffer_end - ch.buffer_start;
  const char* lf = static_cast<const char*>(std::memchr(data, '\n', available));
  if (lf == nullptr) return false;
  std::size_t n = static_cast<std::size_t>(lf - data);
  if (n > 0 && data[n - 1] == '\r') --n;
  if (n == 1 && data[0] == '\x1A') return false;
  store_text(chars, length, std::string_view(data, n));
  ch.buffer_start += static_cast<std::size_t>(lf - data) + 1;
  ++ch.records_taken;
  ch.last_record_length = n;
  return true;
}

}  // namespace

Fetch fetch_record(Channel& channel, std::string& record, bool for_free_form, std::size_t keep) {
  record.clear();
  // One byte at least, to tell the end-of-file mark.
  Taking t{record, std::max<std::size_t>(keep, 1)};
  std::size_t length = 0;
  const Fetch fetched = !channel.is_console ? fetch_buffered(channel, t, for_free_form, length)
                        : channel.seekable  ? fetch_seeking(channel, t, for_free_form, length)
                                           : fetch_looking_ahead(channel, t, for_free_form, length);
  if (record.size() > keep) record.resize(keep);
  if (fetched == Fetch::record) {
    ++channel.records_taken;
    channel.last_record_length = length;
  }
  return fetched;
}

void read_record(Channel& channel, char* chars, std::size_t length, int* status) {
  if (take_buffered_record(channel, chars, length)) {
    if (status) *status = 0;
    return;
  }
  static std::string record;
  switch (fetch_record(channel, record, false, length)) {
    case Fetch::record:
      take_record(record, chars, length);
      if (status) *status = 0;
      return;
    case Fetch::end_of_file:
      if (!status) fatal_io_error(24, channel);
      *status = -1;
      return;
    case Fetch::failed:
      if (!status) fatal_io_error(39, channel);
      *status = 39;
      return;
  }
}

void read_record(Channel& channel, Field& field, int* status) {
  read_record(channel, field.data(), field.size(), status);
}

void skip_record(Channel& channel) {
  static std::string record;
  switch (fetch_record(channel, record, false, 0)) {
    case Fetch::record:
      return;
    case Fetch::end_of_file:
      fatal_io_error(24, channel);
    case Fetch::failed:
      fatal_io_error(39, channel);
  }
}

// ---------------------------------------------------------------------------
// Writing records

namespace {

// Writes a record that already ends in its CR LF with one operating-system
// write; a failure is fatal error 38.
void write_whole_record(Channel& channel, const char* data, std::size_t size) {
  std::size_t written = 0;
  if (!os_write_all(channel.fd, data, size, &written)) [[unlikely]] {
    // A record cut off part-way (a disk that fills, a file-size limit) is
    // taken out again, so that the file ends on a whole line; so is one of
    // the console when it is a regular file. A pipe or a terminal cannot
    // take back what went out.
    if (written > 0 && (!channel.is_console || channel.seekable)) os_cut_back(channel.fd, written);
    fatal_io_error(38, channel);
  }
}

}  // namespace

void write_record(Channel& channel, std::string_view text) {
  // The record and its CR LF go out in one write, so they are put together
  // first: on the stack for the short records that are nearly all of them.
  char small[256];
  const std::size_t size = text.size() + 2;
  if (size > sizeof small) {
    static std::string large;
    large.assign(text);
    large += "\r\n";
    return write_whole_record(channel, large.data(), size);
  }
  if (!text.empty()) std::memcpy(small, text.data(), text.size());
  write_record_in_place(channel, small, text.size());
}

void write_record_in_place(Channel& channel, char* text, std::size_t size) {
  text[size] = '\r';
  text[size + 1] = '\n';
  write_whole_record(channel, text, size + 2);
}

void write_free_form_line(std::string_view text) {
  Channel& out = console_output();
  std::string record;
  do {
    std::string_view part = text.substr(0, std::min<std::size_t>(79, text.size()));
    text.remove_prefix(part.size());
    record.assign(1, ' ');
    record += part;
    write_record(out, record);
  } while (!text.empty());
}

// ---------------------------------------------------------------------------
// File names, existence, open, rewind, close

std::string prepare_file_name(std::string_view name_field) {
  std::size_t nul = name_field.find('\0');
  if (nul != std::string_view::npos) name_field = name_field.substr(0, nul);
  std::size_t first = name_field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = name_field.find_last_not_of(' ');
  std::string_view name = name_field.substr(first, last - first + 1);
  if (name.find('?') != std::string_view::npos) return std::string(name);
  std::string absolute = os_absolute_path(name);
  if (absolute.size() > 260) return std::string(name);
  return absolute;
}

bool is_malformed_name(std::string_view prepared) {
  return prepared.find_first_of("*?") != std::string_view::npos;
}

bool file_exists(std::string_view name_field) {
  std::string path = prepare_file_name(name_field);
  if (path.empty() || is_malformed_name(path)) return false;
  return os_is_existing_file(path);
}

namespace {

// A unit that is opened again while still connected is closed first.
void release_if_open(int unit) {
  Channel& c = file_unit(unit);
  if (c.is_open) close_file(c);
}

// The files last opened for reading (the whole-system file, the template),
// by identity and by the name they were opened under: a file opened in
// replace mode must be none of them. A few are kept, the latest first.
struct FileRead {
  FileIdentity identity;
  std::string path;
};
constexpr std::size_t FILES_READ_KEPT = 4;
std::vector<FileRead> files_read;

void remember_file_read(const FileIdentity& identity, const std::string& path) {
  std::erase_if(files_read, [&](const FileRead& f) { return f.identity == identity; });
  files_read.insert(files_read.begin(), FileRead{identity, path});
  if (files_read.size() > FILES_READ_KEPT) files_read.pop_back();
}

// The identities of the files read, as they were opened.
std::vector<FileIdentity> inputs_as_read() {
  std::vector<FileIdentity> inputs;
  for (const FileRead& f : files_read) inputs.push_back(f.identity);
  return inputs;
}

// The files read that are still there under their names. One that has gone
// since may have left its identity to a new file, which is no input.
std::vector<FileIdentity> inputs_still_there() {
  std::vector<FileIdentity> inputs;
  for (const FileRead& f : files_read) {
    FileIdentity now;
    if (os_path_identity(f.path, now) && now == f.identity) inputs.push_back(now);
  }
  return inputs;
}

}  // namespace

void open_existing(int unit, std::string_view name_field) {
  release_if_open(unit);
  std::string path = prepare_file_name(name_field);
  if (is_malformed_name(path)) fatal_io_error(43, unit, path);
  int fd = -1;
  bool may_write = false;
  FileIdentity identity;
  bool known = false;
  int error = os_open_existing(path, fd, may_write, identity, known);
  if (error != 0) fatal_io_error(error, unit, path);
  if (known) remember_file_read(identity, path);
  attach_file(unit, std::move(path), fd, may_write);
}

void open_replace(int unit, std::string_view name_field) {
  release_if_open(unit);
  std::string path = prepare_file_name(name_field);
  if (is_malformed_name(path)) fatal_io_error(43, unit, path);
  int fd = -1;
  // The inputs are looked up under their names only when the file is
  // refused: a new file is none of them, and an existing one rarely is.
  // A refusal for an input that has gone since is then taken back.
  int error = os_open_replace(path, fd, inputs_as_read());
  if (error == 30) error = os_open_replace(path, fd, inputs_still_there());
  if (error != 0) fatal_io_error(error, unit, path);
  attach_file(unit, std::move(path), fd, true);
}

int replace_error(std::string_view name_field) {
  std::string path = prepare_file_name(name_field);
  if (is_malformed_name(path)) return 43;
  int error = os_probe_replace(path, inputs_as_read());
  if (error == 30) error = os_probe_replace(path, inputs_still_there());
  return error;
}

void lock_current_folder(int unit, std::string_view first_name_field) {
  if (!os_lock_current_folder()) fatal_io_error(30, unit, prepare_file_name(first_name_field));
}

static_assert(std::string_view(FOLDER_LOCK_FILE) == OS_FOLDER_LOCK_FILE);

FolderLock folder_lock_now() {
  switch (os_probe_current_folder_lock()) {
    case 1:
      return FolderLock::held;
    case 2:
      return FolderLock::impossible;
    default:
      return FolderLock::free;
  }
}

void note_answers_file() {
  os_note_standard_stream(OS_STANDARD_INPUT);
}

void rewind_file(Channel& channel) {
  channel.buffer_start = channel.buffer_end = 0;
  channel.records_taken = 0;
  if (!os_seek(channel.fd, 0)) fatal_io_error(20, channel);
}

void close_file(Channel& channel) {
  if (!detach_file(channel)) fatal_io_error(28, channel);
}

}  // namespace quindrelax
