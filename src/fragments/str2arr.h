// The index-list parser: a definition such as "1,7-12,1,19" into one column
// of the fragment table.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/tables.h"

namespace quindrelax {

// One column of FRAGATM as the parser sees it: entries 1..extent, of which
// the first entries->length are written, as runs; the rest are 0.
struct ArrayColumn {
  RunColumn* entries;
  int32_t extent;
};
int32_t array_entry(const ArrayColumn& ARRAY, int32_t i);

// Expands a definition such as "1,7-12,1,19" into ARRAY (in the order
// written, no sorting, no de-duplication) and sets count; every entry of
// ARRAY beyond count is 0 afterwards.
void STR2ARR(std::string_view INPSTR, int32_t& count, ArrayColumn ARRAY);

}  // namespace quindrelax
