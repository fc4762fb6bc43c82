// Storage of the checked tables: reserved for every entry when a table is
// created, filled only up to the entries reached, so that a table sized by
// the line count of a file costs memory for the entries used.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "textio/fields.h"
#include "textio/tables.h"

using namespace quindrelax;

namespace {

TEST(TableStorage, OnlyTheEntriesReachedAreFilled) {
  // Ten million columns: 240 MB if every entry were filled.
  RealTable xyz = create_real_table("XYZ", 3, 10000000);
  TextTable names = create_text_table("ATMNAME", 10000000, 10);
  real_at(xyz, 1, 1) = 1.5;
  store_text(text_at(names, 1), 10, "C1");
  EXPECT_LT(xyz.values.size(), std::size_t{100000});
  EXPECT_LT(names.chars.size(), std::size_t{1000000});
  // Entries beyond those filled start at zero and blank when reached, and
  // reaching them fills the table up to them, not to its end.
  EXPECT_EQ(real_at(xyz, 2, 5000), 0.0);
  EXPECT_EQ(std::string(text_at(names, 50000), 10), std::string(10, ' '));
  EXPECT_LT(xyz.values.size(), std::size_t{100000});
  EXPECT_LT(names.chars.size(), std::size_t{1000000});
  EXPECT_EQ(real_at(xyz, 1, 1), 1.5);
  EXPECT_EQ(std::string(text_at(names, 1), 10), "C1        ");
}

TEST(TableStorage, EarlierReferencesStayValid) {
  // A reference taken before later entries are reached still names its entry.
  RealTable xyz = create_real_table("XYZ", 3, 200000);
  TextTable names = create_text_table("ATMNAME", 200000, 10);
  double& first = real_at(xyz, 3, 1);
  char* first_name = text_at(names, 1);
  for (int32_t column = 1; column <= 200000; column += 997) {
    real_at(xyz, 1, column) = column;
    store_text(text_at(names, column), 10, std::to_string(column));
  }
  first = -2.0;
  store_text(first_name, 10, "first");
  EXPECT_EQ(real_at(xyz, 3, 1), -2.0);
  EXPECT_EQ(std::string(text_at(names, 1), 10), "first     ");
  for (int32_t column = 998; column <= 200000; column += 997) {
    EXPECT_EQ(real_at(xyz, 1, column), column);
    EXPECT_EQ(real_at(xyz, 2, column), 0.0);
    EXPECT_EQ(trimmed(std::string_view(text_at(names, column), 10)), std::to_string(column));
  }
}

}  // namespace
