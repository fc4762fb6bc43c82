// Checked tables: the 32-bit size check, creation, subscripts and substrings
// with their range-check diagnostics.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/fatal_catcher.h"
#include "support/fixtures.h"
#include "textio/fields.h"
#include "textio/errors.h"
#include "textio/tables.h"

using namespace quindrelax;

namespace {

class Tables : public CatchFatalStops {};

const std::string size_overflow =
    "quindrelax: severe (179): Cannot allocate array - overflow on array size calculation.\n";

// The whole report of a range check: the report line, whose message ends
// with its own line feed, then the line feed of the report line.
std::string bounds_report(const std::string& check_text) {
  return "quindrelax: severe (408): bounds: " + check_text + "\n\n";
}

// ---------------------------------------------------------------------------
// Size check

TEST_F(Tables, SizeCheckStepByStepIn32Bits) {
  struct Case {
    std::vector<int64_t> factors;
    bool overflows;
  } cases[] = {
      // FRAGATM: 60000 x 20000 fits, the step x 4 does not (its remainder
      // modulo 2^32 would fit: the check is on the exact step).
      {{60000, 20000, 4}, true},
      {{60000, 17895, 4}, false},
      {{60000, 17896, 4}, true},
      // A step that overflows fails even when a later factor is 0.
      {{65536, 65536, 0}, true},
      {{65536, 65536}, true},
      {{65535, 65537}, false},  // exactly 4294967295
      {{4294967295}, false},
      {{4294967296}, true},
      {{4294967295, 1, 1}, false},
      {{2147483647, 2}, false},
      {{2147483648, 2}, true},
      {{1, 4294967296}, true},
      // XYZ: NTMP, 24.
      {{178956970, 24}, false},
      {{178956971, 24}, true},
      // ATMNAME: NTMP, 10.
      {{429496729, 10}, false},
      {{429496730, 10}, true},
      // FRAGNATM: NFRAG, 4.
      {{1073741823, 4}, false},
      {{1073741824, 4}, true},
      // Extents of 0 (or negative ones, taken as 0) never fail.
      {{0, 24}, false},
      {{0, 0, 4}, false},
      {{60000, 0, 4}, false},
      {{0, 20000, 4}, false},
      {{-5, 24}, false},
      {{2147483647, -1, 4}, false},
      {{0, 8589934592}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (int64_t f : c.factors) shown += std::to_string(f) + " ";
    RunStop stop = fatal_stop_of([&] {
      switch (c.factors.size()) {
        case 0:
          check_table_size({});
          break;
        case 1:
          check_table_size({c.factors[0]});
          break;
        case 2:
          check_table_size({c.factors[0], c.factors[1]});
          break;
        default:
          check_table_size({c.factors[0], c.factors[1], c.factors[2]});
          break;
      }
    });
    if (c.overflows) {
      EXPECT_EQ(stop.number, 179) << shown;
      EXPECT_EQ(stop.report, size_overflow) << shown;
    } else {
      EXPECT_EQ(stop.number, -1) << shown;
    }
  }
}

TEST_F(Tables, CreationChecksTheSizeBeforeAskingForStorage) {
  // These would need more than 4 GiB; the size check stops them first.
  RunStop stop = fatal_stop_of([] { create_real_table("XYZ", 3, 178956971); });
  EXPECT_EQ(stop.number, 179);
  EXPECT_EQ(stop.report, size_overflow);
  stop = fatal_stop_of([] { create_text_table("ATMNAME", 429496730, 10); });
  EXPECT_EQ(stop.number, 179);
  EXPECT_EQ(stop.report, size_overflow);
}

// ---------------------------------------------------------------------------
// Creation and element access

TEST_F(Tables, RealTableStartsAtZeroAndEveryElementIsItsOwn) {
  RealTable xyz = create_real_table("XYZ", 3, 5);
  EXPECT_EQ(xyz.rows, 3);
  EXPECT_EQ(xyz.columns, 5);
  for (int32_t c = 1; c <= 5; ++c) {
    for (int32_t r = 1; r <= 3; ++r) {
      EXPECT_EQ(real_at(xyz, r, c), 0.0);
      real_at(xyz, r, c) = r * 10.0 + c;
    }
  }
  for (int32_t c = 1; c <= 5; ++c) {
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(real_at(xyz, r, c), r * 10.0 + c);
  }
}

TEST_F(Tables, TextTableStartsBlankAndEveryEntryIsItsOwn) {
  TextTable names = create_text_table("ATMNAME", 4, 10);
  EXPECT_EQ(names.count, 4);
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(std::string(text_at(names, i), 10), std::string(10, ' '));
  }
  const char* labels[] = {"H1", "C2", "Oxygen-123", "N"};
  for (int32_t i = 1; i <= 4; ++i) store_text(text_at(names, i), 10, labels[i - 1]);
  for (int32_t i = 1; i <= 4; ++i) {
    std::string expected = labels[i - 1];
    expected.resize(10, ' ');
    EXPECT_EQ(std::string(text_at(names, i), 10), expected);
  }
}

TEST_F(Tables, EmptyTablesAreMadeButEverySubscriptFails) {
  RealTable xyz = create_real_table("XYZ", 3, 0);
  EXPECT_TRUE(xyz.values.empty());
  RealTable negative = create_real_table("XYZ", 3, -7);
  EXPECT_EQ(negative.columns, 0);
  TextTable names = create_text_table("ATMNAME", 0, 10);
  EXPECT_TRUE(names.chars.empty());

  struct Case {
    std::function<void()> use;
    std::string report;
  } cases[] = {
      {[&] { real_at(xyz, 1, 1); },
       "(2): Subscript #2 of the array XYZ has value 1 which is greater than the upper bound of 0"},
      {[&] { real_at(negative, 1, 1); },
       "(2): Subscript #2 of the array XYZ has value 1 which is greater than the upper bound of 0"},
      {[&] { real_at(xyz, 1, 0); },
       "(3): Subscript #2 of the array XYZ has value 0 which is less than the lower bound of 1"},
      {[&] { text_at(names, 1); },
       "(2): Subscript #1 of the array ATMNAME has value 1 which is greater than the upper bound "
       "of 0"},
      // Below the lower bound and above the upper one: the lower bound is tested first.
      {[&] { text_at(names, 0); },
       "(3): Subscript #1 of the array ATMNAME has value 0 which is less than the lower bound of "
       "1"},
  };
  for (const Case& c : cases) {
    RunStop stop = fatal_stop_of(c.use);
    EXPECT_EQ(stop.number, 408);
    EXPECT_EQ(stop.report, bounds_report(c.report));
  }
}

TEST_F(Tables, RealTableChecksTheLastSubscriptFirstAndLowerBeforeUpper) {
  RealTable xyz = create_real_table("XYZ", 3, 5);
  struct Case {
    int32_t row;
    int32_t column;
    std::string report;  // empty: the reference passes
  } cases[] = {
      {1, 1, ""},
      {3, 5, ""},
      {0, 0,
       "(3): Subscript #2 of the array XYZ has value 0 which is less than the lower bound of 1"},
      {4, 6,
       "(2): Subscript #2 of the array XYZ has value 6 which is greater than the upper bound of 5"},
      {4, 0,
       "(3): Subscript #2 of the array XYZ has value 0 which is less than the lower bound of 1"},
      {0, 6,
       "(2): Subscript #2 of the array XYZ has value 6 which is greater than the upper bound of 5"},
      {4, 1,
       "(2): Subscript #1 of the array XYZ has value 4 which is greater than the upper bound of 3"},
      {0, 5,
       "(3): Subscript #1 of the array XYZ has value 0 which is less than the lower bound of 1"},
      {-2147483647 - 1, 1,
       "(3): Subscript #1 of the array XYZ has value -2147483648 which is less than the lower "
       "bound of 1"},
      {1, 2147483647,
       "(2): Subscript #2 of the array XYZ has value 2147483647 which is greater than the upper "
       "bound of 5"},
  };
  for (const Case& c : cases) {
    RunStop stop = fatal_stop_of([&] { real_at(xyz, c.row, c.column); });
    if (c.report.empty()) {
      EXPECT_EQ(stop.number, -1) << c.row << "," << c.column;
    } else {
      EXPECT_EQ(stop.number, 408) << c.row << "," << c.column;
      EXPECT_EQ(stop.report, bounds_report(c.report)) << c.row << "," << c.column;
    }
  }
}

TEST_F(Tables, AStoredColumnIsReadInPlaceAndFillsNothing) {
  RealTable xyz = create_real_table("XYZ", 3, 5);
  const RealTable& view = xyz;
  // No column is reached yet: every one reads as zeros, and none is stored.
  for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(stored_real_column(view, c), nullptr) << c;
  EXPECT_TRUE(xyz.values.empty());
  real_at(xyz, 2, 3) = 7.5;
  // Reaching column 3 stores columns 1 to 3 at least; the view of a stored
  // column is its storage, and viewing stores nothing more.
  const std::size_t stored = xyz.values.size();
  ASSERT_GE(stored, 9u);
  for (int32_t c = 1; c <= 5; ++c) {
    const double* column = stored_real_column(view, c);
    if (3u * static_cast<std::size_t>(c) <= stored) {
      EXPECT_EQ(column, xyz.values.data() + 3 * (c - 1)) << c;
    } else {
      EXPECT_EQ(column, nullptr) << c;
    }
  }
  EXPECT_EQ(stored_real_column(view, 3)[1], 7.5);
  EXPECT_EQ(xyz.values.size(), stored);
  // Outside the table the view fails as the reference does.
  struct Case {
    int32_t column;
    std::string report;
  } cases[] = {
      {0, "(3): Subscript #2 of the array XYZ has value 0 which is less than the lower bound of 1"},
      {6,
       "(2): Subscript #2 of the array XYZ has value 6 which is greater than the upper bound of 5"},
  };
  for (const Case& c : cases) {
    RunStop stop = fatal_stop_of([&] { stored_real_column(view, c.column); });
    EXPECT_EQ(stop.number, 408) << c.column;
    EXPECT_EQ(stop.report, bounds_report(c.report)) << c.column;
  }
}

// ---------------------------------------------------------------------------
// Subscript and substring checks

TEST_F(Tables, SubscriptChecks) {
  struct Case {
    const char* name;
    int position;
    int64_t value, lower, upper;
    std::string report;
  } cases[] = {
      {"ATMNAME", 1, 0, 1, 6,
       "(3): Subscript #1 of the array ATMNAME has value 0 which is less than the lower bound of "
       "1"},
      {"ATMNAME", 1, 7, 1, 6,
       "(2): Subscript #1 of the array ATMNAME has value 7 which is greater than the upper bound "
       "of 6"},
      {"FRAGATM", 2, -1, 1, 3,
       "(3): Subscript #2 of the array FRAGATM has value -1 which is less than the lower bound of "
       "1"},
      {"FRAGNATM", 1, 4, 1, 3,
       "(2): Subscript #1 of the array FRAGNATM has value 4 which is greater than the upper bound "
       "of 3"},
      {"ARRAY", 1, 0, 1, 0,
       "(3): Subscript #1 of the array ARRAY has value 0 which is less than the lower bound of 1"},
      {"ARRAY", 1, 1, 1, 1, ""},
      {"FRAGATM", 1, 60000, 1, 60000, ""},
      {"XYZ", 2, 1, 1, 2147483647, ""},
  };
  for (const Case& c : cases) {
    RunStop stop =
        fatal_stop_of([&] { check_subscript(c.name, c.position, c.value, c.lower, c.upper); });
    if (c.report.empty()) {
      EXPECT_EQ(stop.number, -1) << c.name << " " << c.value;
    } else {
      EXPECT_EQ(stop.number, 408) << c.name << " " << c.value;
      EXPECT_EQ(stop.report, bounds_report(c.report)) << c.name << " " << c.value;
    }
  }
}

TEST_F(Tables, SubstringChecks) {
  struct Case {
    const char* name;
    int64_t start, end, length;
    std::string report;
  } cases[] = {
      {"C80TMP", 1, 0, 80, ""},
      {"C80TMP", 1, 80, 80, ""},
      {"C80TMP", 80, 80, 80, ""},
      {"C80TMP", 81, 80, 80, ""},    // empty
      {"INPSTR", -3, -5, 2000, ""},  // empty, whatever its positions
      {"INPSTR", 2001, 1, 2000, ""},
      {"C80TMP", 0, 0, 80,
       "(5): Variable C80TMP has substring starting point 0 which is less than one"},
      {"C80TMP", 5, 81, 80,
       "(4): Variable C80TMP has substring ending point 81 which is greater than the variable "
       "length of 80"},
      // Start below one and end past the length: the start is tested first.
      {"INPSTR", 0, 2001, 2000,
       "(5): Variable INPSTR has substring starting point 0 which is less than one"},
      {"INPSTR", -1, 3, 2000,
       "(5): Variable INPSTR has substring starting point -1 which is less than one"},
      {"INPSTR", 2001, 2001, 2000,
       "(4): Variable INPSTR has substring ending point 2001 which is greater than the variable "
       "length of 2000"},
  };
  for (const Case& c : cases) {
    RunStop stop = fatal_stop_of([&] { check_substring(c.name, c.start, c.end, c.length); });
    if (c.report.empty()) {
      EXPECT_EQ(stop.number, -1) << c.name << "(" << c.start << ":" << c.end << ")";
    } else {
      EXPECT_EQ(stop.number, 408) << c.name << "(" << c.start << ":" << c.end << ")";
      EXPECT_EQ(stop.report, bounds_report(c.report))
          << c.name << "(" << c.start << ":" << c.end << ")";
    }
  }
}

TEST_F(Tables, AtomZeroGivesTheWholeReportLine) {
  TextTable names = create_text_table("ATMNAME", 6, 10);
  RunStop stop = fatal_stop_of([&] { text_at(names, 0); });
  EXPECT_EQ(stop.number, 408);
  EXPECT_EQ(stop.report,
            "quindrelax: severe (408): bounds: (3): Subscript #1 of the array ATMNAME has value 0 "
            "which is less than the lower bound of 1\n\n");
}

// Without the hook: the report with its empty line and the call trace on
// standard error, and the exit status 408 (seen as its low 8 bits).
TEST(TablesFatalStop, RangeCheckEndsTheProcessWith408) {
  ChildEnd end = run_in_child([] {
    TextTable names = create_text_table("ATMNAME", 6, 10);
    text_at(names, 0);
    return 0;
  });
  ASSERT_GE(end.status, 0) << "ended by a signal";
  EXPECT_EQ(end.status, 408 & 0xFF);
  const std::string head =
      "quindrelax: severe (408): bounds: (3): Subscript #1 of the array ATMNAME has value 0 "
      "which is less than the lower bound of 1\n\nCall trace (innermost first):\n  #0 ";
  EXPECT_EQ(end.error.substr(0, head.size()), head);
}

}  // namespace
