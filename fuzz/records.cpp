// Fuzz target: record reading from a byte stream, held in an in-memory file.
// The first byte picks what is read and where the rest of the input starts:
// bits 1 and 2 may put a filler line in front of it that ends up to 255 bytes
// (the second byte) before the end of the console's or the file's first read
// chunk, so that the records that follow cross it.
//   even: every record is fetched through the three readers (a file unit
//         read ahead in chunks, console input that is a regular file read in
//         chunks and set back, console input read byte by byte); all three
//         must give the same records, and the console readers must leave the
//         offset just past the line taken. Then the file is opened on unit 10,
//         counted like TOTLINENUM, rewound and read again into a field.
//   odd:  the console input answered like the fragment-count prompt: one
//         integer per free-form read until a fatal stop.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "geometry/geometry.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

MemoryFile& stream() {
  static MemoryFile file;
  return file;
}

enum class Reader { file_unit, console_seeking, console_bytewise };

Channel make_channel(Reader kind, int fd) {
  Channel c;
  c.fd = fd;
  c.is_open = true;
  c.unit = kind == Reader::file_unit ? UNIT_SYSTEM_FILE : UNIT_CONSOLE_INPUT;
  c.name = "fuzz";
  c.is_console = kind != Reader::file_unit;
  c.seekable = kind == Reader::console_seeking;
  return c;
}

using Records = std::vector<std::pair<Fetch, std::string>>;

// Where a console reader must stand after the record that `record` was cut
// from, the stream read up to `offset` before it.
std::size_t position_after(std::string_view bytes, std::size_t offset) {
  std::size_t lf = bytes.find('\n', offset);
  return lf == std::string_view::npos ? bytes.size() : lf + 1;
}

// Every record from `start` on, through one reader.
Records fetch_all(Reader kind, std::string_view bytes, bool for_free_form, std::size_t start) {
  const int fd = ::open(stream().name().c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::lseek(fd, static_cast<off_t>(start), SEEK_SET) == static_cast<off_t>(start));
  Channel channel = make_channel(kind, fd);
  Records records;
  std::string record;
  std::size_t offset = start;
  for (;;) {
    const Fetch got = fetch_record(channel, record, for_free_form);
    if (kind != Reader::file_unit) {
      offset = got == Fetch::end_of_file && offset == bytes.size() ? offset
                                                                   : position_after(bytes, offset);
      FUZZ_CHECK(::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(offset));
    }
    records.emplace_back(got, record);
    if (got != Fetch::record) break;
  }
  ::close(fd);
  return records;
}

// Unit 10 as the whole-system stage uses it: count, rewind, read again.
void count_and_reread(const Records& expected) {
  Channel& unit = file_unit(UNIT_SYSTEM_FILE);
  open_existing(UNIT_SYSTEM_FILE, stream().name());
  const int32_t count = TOTLINENUM(unit);
  FUZZ_CHECK(count == static_cast<int32_t>(expected.size()) - 1);
  Field line = make_field(200);
  for (int32_t i = 0; i < count; ++i) {
    read_record(unit, line);
    Field want = make_field(200);
    store_text(want, expected[static_cast<std::size_t>(i)].second);
    FUZZ_CHECK(line == want);
  }
  int status = 0;
  read_record(unit, line, &status);
  FUZZ_CHECK(status == -1);
  close_file(unit);
}

// The byte-by-byte reader has no chunks to cross: it starts after the
// filler line, whose record is the first of the others.
void read_stream(std::string_view bytes, std::size_t filler) {
  for (const bool for_free_form : {false, true}) {
    const Records reference = fetch_all(Reader::file_unit, bytes, for_free_form, 0);
    FUZZ_CHECK(fetch_all(Reader::console_seeking, bytes, for_free_form, 0) == reference);
    const Records after_filler(reference.begin() + (filler > 0 ? 1 : 0), reference.end());
    FUZZ_CHECK(fetch_all(Reader::console_bytewise, bytes, for_free_form, filler) == after_filler);
    if (!for_free_form) count_and_reread(reference);
  }
}

// The fragment-count prompt answered again and again from the stream.
void read_counts() {
  Channel console = make_channel(Reader::console_seeking, stream().fd);
  for (int i = 0; i < 1000; ++i) {
    int32_t NFRAG = 0;
    free_form_read(channel_source(console), {integer_item(NFRAG)});
  }
}

// The stream: the input after its first byte, or a blank filler line (passed
// over by the count prompt) of `filler` bytes and the input after its first
// two bytes.
std::vector<uint8_t> make_stream(const uint8_t* data, std::size_t size, std::size_t& filler) {
  constexpr std::size_t chunks[] = {0, 4096, 65536, 0};
  const std::size_t chunk = chunks[(data[0] >> 1) & 3];
  filler = 0;
  if (chunk == 0 || size < 2) return {data + 1, data + size};
  filler = chunk - data[1];
  std::vector<uint8_t> bytes(filler - 1, ' ');
  bytes.push_back('\n');
  bytes.insert(bytes.end(), data + 2, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_setup();
  if (size == 0) return 0;
  std::size_t filler = 0;
  const std::vector<uint8_t> input = make_stream(data, size, filler);
  const ExactBytes bytes(input.data(), input.size());
  stream().fill(input.data(), input.size());
  try {
    if (data[0] % 2 == 0) {
      read_stream(bytes.view(), filler);
    } else {
      read_counts();
    }
  } catch (const RunStop& stop) {
    check_fatal_stop(stop);
    // Only the count prompt may fail, and only as a free-form read can.
    FUZZ_CHECK(data[0] % 2 == 1);
    FUZZ_CHECK(stop.number == 24 || stop.number == 59 || stop.number == 64);
    FUZZ_CHECK(stop.report.find(", unit -4, file fuzz\n") != std::string::npos);
  }
  FUZZ_CHECK(!file_unit(UNIT_SYSTEM_FILE).is_open);
  return 0;
}
