// Fuzz target: the free-form reader on a text source, with each item list the
// program reads from text: a 10-character label and three reals (an atom
// line), one integer (an index-list number), an 80-character text (an
// index-list item) and a 200-character text and an integer (the shortcut).
// The first byte picks the list; the rest is the text.
#include "fuzz_support.h"
#include "textio/freeform.h"

using namespace quindrelax;

namespace {

// Text items live in heap blocks of exactly their length, so that a store
// past the end is caught.
struct TextTarget {
  std::unique_ptr<char[]> chars;
  std::size_t length;
  explicit TextTarget(std::size_t n) : chars(new char[n]), length(n) {
    std::memset(chars.get(), '#', n);
  }
  Item item() { return text_item(chars.get(), length); }
};

void read_items(std::string_view text, uint8_t shape) {
  switch (shape % 4) {
    case 0: {
      TextTarget label(10);
      double x = 0.0, y = 0.0, z = 0.0;
      free_form_read(text_source(text), {label.item(), real_item(x), real_item(y), real_item(z)});
      break;
    }
    case 1: {
      int32_t value = 0;
      free_form_read(text_source(text), {integer_item(value)});
      break;
    }
    case 2: {
      TextTarget item(80);
      free_form_read(text_source(text), {item.item()});
      break;
    }
    default: {
      TextTarget word(200);
      int32_t count = 0;
      free_form_read(text_source(text), {word.item(), integer_item(count)});
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_setup();
  if (size == 0) return 0;
  const ExactBytes text(data + 1, size - 1);
  try {
    read_items(text.view(), data[0]);
  } catch (const RunStop& stop) {
    check_fatal_stop(stop);
    // A text source reports on unit -5, and only these errors can arise.
    FUZZ_CHECK(stop.number == 24 || stop.number == 59 || stop.number == 64);
    FUZZ_CHECK(stop.report.find(", unit -5, file Internal Free-Form Read\n") != std::string::npos);
  }
  return 0;
}
