// The index-list parser and the contiguous numbering of the shortcut.
#include <gtest/gtest.h>

#include <vector>

#include "fragments/fragments.h"
#include "support/fatal_catcher.h"
#include "textio/fields.h"

using namespace quindrelax;

namespace {

struct ListCase {
  const char* definition;
  std::vector<int32_t> expected;
};

// Parses a definition into a column of extent `extent`, as the dialogue does
// with its 2000-character definition buffer.
std::vector<int32_t> parse(const char* text, int32_t extent, int32_t* count_out = nullptr) {
  Field definition = make_field(2000);
  store_text(definition, text);
  RunColumn entries;  // earlier contents, to be zeroed
  append_run(entries, 99, 3);
  ArrayColumn column{&entries, extent};
  int32_t count = -1;
  STR2ARR(definition, count, column);
  if (count_out) *count_out = count;
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= count; ++i) out.push_back(array_entry(column, i));
  // Every entry after the count reads as 0.
  for (int32_t i = count + 1; i <= extent; ++i) EXPECT_EQ(array_entry(column, i), 0) << text;
  return out;
}

TEST(STR2ARR, ExpandsDefinitions) {
  const ListCase cases[] = {
      {"1,7-12,1,19", {1, 7, 8, 9, 10, 11, 12, 1, 19}},
      {"5", {5}},
      {"5,", {5}},
      {" 1, 7-12 ,19 ", {1, 7, 8, 9, 10, 11, 12, 19}},
      {"12-7", {}},
      {"12-7,3", {3}},
      {"3-3", {3}},
      {"7 - 12", {7}},
      {"'7-12'", {7, 8, 9, 10, 11, 12}},
      {"", {}},
      {"     ", {}},
      {"0", {0}},
      {"0-2", {0, 1, 2}},
      {"1.5", {1}},
      {"1e2", {100}},
      {"1.5-3", {1, 2, 3}},
      {"\t4", {4}},
      {"2,2,2", {2, 2, 2}},
      {"9-10,1-2", {9, 10, 1, 2}},
      {"8,9,10,1-3,4,4", {8, 9, 10, 1, 2, 3, 4, 4}},
      {"5-7,8-9,3,4-4", {5, 6, 7, 8, 9, 3, 4}},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(parse(c.definition, 200), c.expected) << "definition «" << c.definition << "»";
  }
}

TEST(STR2ARR, ItemLongerThan80CharactersIsCut) {
  // 79 blanks inside quotes would be cut; a long number is cut to 80 digits.
  std::string item = std::string(80, '1') + "-5";
  // The cut text holds 80 ones and no hyphen: a number beyond the 32-bit range.
  RunStop stop = fatal_stop_of([&] { parse(item.c_str(), 200); });
  EXPECT_EQ(stop.number, 64);
  std::string shorter = "1-" + std::string(2, '0') + "3" + std::string(78, ' ') + "9";
  EXPECT_EQ(parse(shorter.c_str(), 200), (std::vector<int32_t>{1, 2, 3}));
}

struct ErrorCase {
  const char* definition;
  int number;
  const char* report;
};

TEST(STR2ARR, RefusesBadItems) {
  const char* const internal24 =
      "quindrelax: severe (24): end-of-file during read, unit -5, file Internal Free-Form Read\n";
  const char* const internal59 =
      "quindrelax: severe (59): free-form I/O syntax error, unit -5, file Internal Free-Form "
      "Read\n";
  const char* const internal64 =
      "quindrelax: severe (64): input conversion error, unit -5, file Internal Free-Form Read\n";
  const ErrorCase cases[] = {
      {",1", 24, internal24},    {"1,,2", 24, internal24},       {"1, ,2", 24, internal24},
      {"-3", 24, internal24},    {"3-", 24, internal24},         {"/", 24, internal24},
      {"1,/2", 24, internal24},  {"x", 59, internal59},          {"A 20", 59, internal59},
      {"1-3-5", 64, internal64}, {"2147483648", 64, internal64}, {"1-2147483648", 64, internal64},
  };
  for (const ErrorCase& c : cases) {
    RunStop stop = fatal_stop_of([&] { parse(c.definition, 200); });
    EXPECT_EQ(stop.number, c.number) << c.definition;
    EXPECT_EQ(stop.report, c.report) << c.definition;
  }
}

TEST(STR2ARR, MoreNumbersThanTheExtentFailOnARRAY) {
  RunStop stop = fatal_stop_of([] { parse("1-3,4", 3); });
  EXPECT_EQ(stop.number, 408);
  EXPECT_EQ(stop.report,
            "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ARRAY has value 4 "
            "which is greater than the upper bound of 3\n\n");
  // A range that ends at the largest integer still ends (at the extent).
  stop = fatal_stop_of([] { parse("2147483640-2147483647", 5); });
  EXPECT_EQ(stop.number, 408);
  EXPECT_NE(stop.report.find("has value 6 which is greater than the upper bound of 5"),
            std::string::npos);
  // The range fails at the first position beyond the extent, before the
  // items after it are read; an item before it fails first.
  stop = fatal_stop_of([] { parse("1-2,3-10,x", 5); });
  EXPECT_NE(stop.report.find("ARRAY has value 6 which is greater than the upper bound of 5"),
            std::string::npos);
  EXPECT_EQ(fatal_stop_of([] { parse("x,3-10", 5); }).number, 59);
  EXPECT_EQ(fatal_stop_of([] { parse("1-5,6", 5); }).report,
            "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ARRAY has value 6 "
            "which is greater than the upper bound of 5\n\n");
  EXPECT_EQ(fatal_stop_of([] { parse("1-5,-3", 5); }).number, 24);  // read before the check
  int32_t count = 0;
  EXPECT_EQ(parse("2147483645-2147483647", 5, &count),
            (std::vector<int32_t>{2147483645, 2147483646, 2147483647}));
  EXPECT_EQ(count, 3);
}

// A list of a 17-line file (extent 17) filled to capacity, then one item
// more. The store is checked before the item's number is read, so a full
// list reports 408 on ARRAY whatever the next item holds; an item that fails
// in the text read itself (an empty one) fails before any store. One entry
// short of capacity, the same items are stored or report their own errors.
TEST(STR2ARR, AFullListRefusesTheNextItemBeforeReadingIt) {
  const char* const full =
      "quindrelax: severe (408): bounds: (2): Subscript #1 of the array ARRAY has value 18 "
      "which is greater than the upper bound of 17\n\n";
  const char* const internal24 =
      "quindrelax: severe (24): end-of-file during read, unit -5, file Internal Free-Form Read\n";
  const char* const internal59 =
      "quindrelax: severe (59): free-form I/O syntax error, unit -5, file Internal Free-Form "
      "Read\n";
  struct Row {
    const char* definition;
    int number;  // -1: stored, all 17 entries
    const char* report;
    int32_t last = 0;  // the last entry, for a row that stores
  } rows[] = {
      {"1-17", -1, "", 17},         // exactly at capacity
      {"1-17,", -1, "", 17},        // a trailing comma adds no item
      {"1-17,7-5", -1, "", 17},     // full, then an empty range stores nothing
      {"1-16,5", -1, "", 5},        // one short, one good item: capacity reached
      {"1-16,x", 59, internal59},   // one short: a bad item is a syntax error
      {"1-16,/", 24, internal24},   // one short: a null item reads as blank
      {"1-16,5-6", 408, full},      // a range that crosses the capacity
      {"1-17,5", 408, full},        // full, then a good item
      {"1-17,x", 408, full},        // full, then a bad item: 408, not 59
      {"1-17,/", 408, full},        // full, then a null item: 408, not 24
      {"1-17,5-5", 408, full},      // full, then a range of one
      {"1-17,,5", 24, internal24},  // full, then an empty item: its text read fails first
  };
  for (const Row& row : rows) {
    Field definition = make_field(2000);
    store_text(definition, row.definition);
    RunColumn entries;
    ArrayColumn column{&entries, 17};
    int32_t count = -1;
    // The stop must come from the parser itself, not from reading back.
    RunStop stop = fatal_stop_of([&] { STR2ARR(definition, count, column); });
    EXPECT_EQ(stop.number, row.number) << row.definition;
    EXPECT_EQ(stop.report, row.report) << row.definition;
    EXPECT_LE(entries.length, 17) << row.definition << ": stored beyond the extent";
    if (row.number == -1) {
      EXPECT_EQ(count, 17) << row.definition;
      EXPECT_EQ(array_entry(column, 17), row.last) << row.definition;
    }
  }
}

TEST(FragmentTable, ARangeIsStoredAsTyped) {
  // A million atoms typed as one range take one run, not a million entries.
  FragmentTable table = create_fragment_table(1000000, 2);
  Field definition = make_field(2000);
  store_text(definition, "1-1000000");
  STR2ARR(definition, FRAGNATM_entry(table, 1), FRAGATM_column(table, 1));
  store_text(definition, "7,1-999998,999999");
  STR2ARR(definition, FRAGNATM_entry(table, 2), FRAGATM_column(table, 2));
  EXPECT_EQ(table.FRAGATM.stored[0].runs.size(), 1u);
  EXPECT_EQ(table.FRAGATM.stored[1].runs.size(), 2u);
  EXPECT_EQ(FRAGNATM(table, 1), 1000000);
  EXPECT_EQ(FRAGNATM(table, 2), 1000000);
  for (int32_t i : {1, 2, 500000, 999999, 1000000}) EXPECT_EQ(FRAGATM(table, i, 1), i);
  // Rows looked up out of order, in order and backwards give the same numbers.
  for (int32_t i : {1000000, 1, 2, 999999, 3, 1000000}) {
    EXPECT_EQ(FRAGATM(table, i, 2), i == 1 ? 7 : i == 1000000 ? 999999 : i - 1) << i;
  }
}

TEST(FragmentTable, ContiguousNumbering) {
  FragmentTable table = create_fragment_table(20, 3);
  fill_contiguous(table, 4);
  for (int32_t f = 1; f <= 3; ++f) {
    EXPECT_EQ(FRAGNATM(table, f), 4);
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(FRAGATM(table, i, f), (f - 1) * 4 + i);
  }
}

TEST(FragmentTable, ShortcutOverEarlierDefinitions) {
  // "1,2,3,4,5" for fragment 1, then the shortcut "a 2" at the second prompt.
  FragmentTable table = create_fragment_table(10, 3);
  Field definition = make_field(2000);
  store_text(definition, "1,2,3,4,5");
  STR2ARR(definition, FRAGNATM_entry(table, 1), FRAGATM_column(table, 1));
  EXPECT_EQ(FRAGNATM(table, 1), 5);
  fill_contiguous(table, 2);
  const int32_t expected[3][3] = {{1, 2, 3}, {3, 4, 0}, {5, 6, 0}};
  for (int32_t f = 1; f <= 3; ++f) {
    EXPECT_EQ(FRAGNATM(table, f), 2);
    // Rows 1 and 2 follow the shortcut; row 3 of fragment 1 keeps the 3 stored
    // before it, and rows that were never written are 0.
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(FRAGATM(table, i, f), expected[f - 1][i - 1]);
  }
  for (int32_t i = 6; i <= 10; ++i) EXPECT_EQ(FRAGATM(table, i, 1), 0);
}

TEST(FragmentTable, ShortcutBeyondCapacityAndEmptyTables) {
  FragmentTable table = create_fragment_table(14, 2);
  RunStop stop = fatal_stop_of([&] { fill_contiguous(table, 15); });
  EXPECT_EQ(stop.report,
            "quindrelax: severe (408): bounds: (2): Subscript #1 of the array FRAGATM has value 15 "
            "which is greater than the upper bound of 14\n\n");
  // No fragments: the shortcut stores nothing and cannot fail.
  FragmentTable none = create_fragment_table(14, -5);
  EXPECT_EQ(fatal_stop_of([&] { fill_contiguous(none, 100); }).number, -1);
  stop = fatal_stop_of([&] { FRAGNATM(none, 1); });
  EXPECT_EQ(stop.number, 408);
  // A zero or negative count gives every fragment zero atoms.
  FragmentTable some = create_fragment_table(14, 3);
  fill_contiguous(some, -2);
  EXPECT_EQ(FRAGNATM(some, 3), -2);
}

TEST(FragmentTable, SizeCheckWithoutStorage) {
  // 60000 x 20000 fits in 32 bits, times 4 does not: 179, never 41.
  RunStop stop = fatal_stop_of([] { create_fragment_table(60000, 20000); });
  EXPECT_EQ(stop.number, 179);
  // A table that fits is created without touching storage for its entries.
  FragmentTable big = create_fragment_table(1000000, 1000);
  EXPECT_TRUE(big.FRAGATM.stored.empty());
  EXPECT_EQ(FRAGATM(big, 1000000, 1000), 0);
  stop = fatal_stop_of([&] { FRAGATM(big, 1000001, 1001); });
  EXPECT_NE(stop.report.find("Subscript #2 of the array FRAGATM has value 1001"),
            std::string::npos);
}

}  // namespace
