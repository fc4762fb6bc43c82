// The index-list parser: items end at commas, an item is one atom number or
// a range L-H through its first hyphen; numbers go through the free-form
// reader, so "1.5" is 1 and "1e2" is 100.
#include "fragments/str2arr.h"

#include <cstdint>

#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/tables.h"

namespace quindrelax {

int32_t array_entry(const ArrayColumn& ARRAY, int32_t i) {
  check_subscript("ARRAY", 1, i, 1, ARRAY.extent);
  return i <= ARRAY.entries->length ? run_column_at(*ARRAY.entries, i) : 0;
}

namespace {

// Stores ILOW, ILOW + 1, ..., IHIGH at positions count + 1 onward, as one
// run. Entry by entry, the first position beyond the extent would fail its
// check, and nothing else can fail on the way there: so the range fails
// exactly there, at extent + 1, before anything of it is stored.
void append_range(int64_t& count, ArrayColumn ARRAY, int32_t ILOW, int32_t IHIGH) {
  if (IHIGH < ILOW) return;
  const int64_t length = int64_t{IHIGH} - ILOW + 1;
  if (count + length > ARRAY.extent) [[unlikely]] {
    check_subscript("ARRAY", 1, int64_t{ARRAY.extent} + 1, 1, ARRAY.extent);
  }
  append_run(*ARRAY.entries, ILOW, static_cast<int32_t>(length));
  count += length;
}

}  // namespace

void STR2ARR(std::string_view INPSTR, int32_t& count, ArrayColumn ARRAY) {
  clear_column(*ARRAY.entries);  // every entry of the column reads as 0 again
  count = 0;
  int64_t stored = 0;
  Field C80TMP = make_field(80);
  int32_t ILOW = 0;
  int32_t IHIGH = 0;
  const int32_t length = static_cast<int32_t>(INPSTR.size());

  const int32_t n = trimmed_length(INPSTR);
  int32_t boundary = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (INPSTR[static_cast<std::size_t>(i - 1)] != ',' && i != n) continue;
    // The last character belongs to the last item even when it is no comma.
    const int32_t end = (i == n) ? i + 1 : i;
    check_substring("INPSTR", boundary + 1, end - 1, length);
    std::string_view item = substring(INPSTR, boundary + 1, end - 1);

    // An item whose text is a null value reads as blank.
    store_text(C80TMP, "");
    free_form_read(text_source(item), {text_item(C80TMP)});

    const int32_t d = find_first(C80TMP, "-");
    if (d > 0) {
      check_substring("C80TMP", 1, d - 1, 80);
      free_form_read(text_source(substring(C80TMP, 1, d - 1)), {integer_item(ILOW)});
      const int32_t last = trimmed_length(C80TMP);
      check_substring("C80TMP", d + 1, last, 80);
      free_form_read(text_source(substring(C80TMP, d + 1, last)), {integer_item(IHIGH)});
      append_range(stored, ARRAY, ILOW, IHIGH);
    } else {
      check_subscript("ARRAY", 1, stored + 1, 1, ARRAY.extent);
      // A null value leaves the item unchanged: 0, as the entry reads while
      // nothing is stored in it.
      int32_t value = 0;
      free_form_read(text_source(C80TMP), {integer_item(value)});
      append_run(*ARRAY.entries, value, 1);
      ++stored;
    }
    count = static_cast<int32_t>(stored);
    boundary = end;
  }
}

}  // namespace quindrelax
