// The fatal hook: every kind of fatal stop reaches it, again and again in one
// process, as a fuzz target or a test meets them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fatal_catcher.h"
#include "textio/units.h"
#include "textio/errors.h"
#include "textio/tables.h"
#include "textio/freeform.h"

using namespace quindrelax;

namespace {

struct StopCase {
  const char* name;
  std::function<void()> raise;
  int number;
  const char* report;
};

const StopCase stop_cases[] = {
    {"io_error", [] { fatal_io_error(24, UNIT_CONSOLE_INPUT, "CONIN$"); }, 24,
     "quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$\n"},
    {"out_of_memory", [] { out_of_memory(); }, 41,
     "quindrelax: severe (41): insufficient virtual memory\n"},
    {"table_size",
     [] {
       check_table_size({65536, 65536});
     },
     179,
     "quindrelax: severe (179): Cannot allocate array - overflow on array size calculation.\n"},
    {"subscript", [] { check_subscript("ARRAY", 1, 0, 1, 5); }, 408,
     "quindrelax: severe (408): bounds: (3): Subscript #1 of the array ARRAY has value 0 which "
     "is less than the lower bound of 1\n\n"},
    {"text_source",
     [] {
       int32_t value = 0;
       free_form_read(text_source("x"), {integer_item(value)});
     },
     59,
     "quindrelax: severe (59): free-form I/O syntax error, unit -5, file Internal Free-Form "
     "Read\n"},
};

class FatalHook : public ::testing::TestWithParam<StopCase> {};

TEST_P(FatalHook, ReachedEveryTime) {
  const StopCase& c = GetParam();
  for (int round = 0; round < 3; ++round) {
    const RunStop stop = fatal_stop_of(c.raise);
    EXPECT_EQ(stop.number, c.number) << "round " << round;
    EXPECT_EQ(stop.report, c.report) << "round " << round;
  }
}

std::string case_name(const ::testing::TestParamInfo<StopCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stops, FatalHook, ::testing::ValuesIn(stop_cases), case_name);

}  // namespace
