// Fuzz target: STR2ARR on a 2000-character definition, as the fragment prompt
// hands it over. The first two bytes give the column's extent (NTMP, up to
// 4095); the rest is the typed definition, cut or padded to 2000 characters.
#include "fragments/fragments.h"
#include "fuzz_support.h"
#include "textio/fields.h"

using namespace quindrelax;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_setup();
  if (size < 2) return 0;
  const int32_t extent = ((data[0] << 8) | data[1]) & 0x0FFF;
  const ExactBytes typed(data + 2, size - 2);
  Field definition = make_field(2000);
  store_text(definition, typed.view());

  RunColumn entries;  // left from an earlier definition
  append_run(entries, 7, 3);
  int32_t count = -1;
  try {
    STR2ARR(definition, count, ArrayColumn{&entries, extent});
    FUZZ_CHECK(count >= 0 && count <= extent);
    FUZZ_CHECK(entries.length == count);
  } catch (const RunStop& stop) {
    check_fatal_stop(stop);
    FUZZ_CHECK(stop.number == 24 || stop.number == 59 || stop.number == 64 || stop.number == 408);
    // Whatever was stored stays within the column.
    FUZZ_CHECK(entries.length <= extent);
  }
  return 0;
}
