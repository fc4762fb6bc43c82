// The fragment table and the fragment definition dialogue.
#include <array>

#include "fragments/fragments.h"

#include "textio/editing.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

FragmentTable create_fragment_table(int32_t NTMP, int32_t NFRAG) {
  FragmentTable table;
  table.rows = extent_of(NTMP);
  table.fragments = extent_of(NFRAG);
  check_table_size({table.rows, table.fragments, 4});  // FRAGATM
  check_table_size({table.fragments, 4});              // FRAGNATM
  return table;
}

int32_t FRAGNATM(const FragmentTable& table, int32_t k) {
  check_subscript("FRAGNATM", 1, k, 1, table.fragments);
  const auto index = static_cast<std::size_t>(k - 1);
  return index < table.counts.size() ? table.counts[index] : table.counts_fill;
}

int32_t& FRAGNATM_entry(FragmentTable& table, int32_t k) {
  check_subscript("FRAGNATM", 1, k, 1, table.fragments);
  const auto index = static_cast<std::size_t>(k - 1);
  if (index >= table.counts.size()) table.counts.resize(index + 1, table.counts_fill);
  return table.counts[index];
}

int32_t FRAGATM(const FragmentTable& table, int32_t i, int32_t k) {
  if (k < 1 || k > table.fragments || i < 1 || i > table.rows) [[unlikely]] {
    check_subscript("FRAGATM", 2, k, 1, table.fragments);
    check_subscript("FRAGATM", 1, i, 1, table.rows);
  }
  if (table.contiguous && i <= table.contiguous_count) {
    return (k - 1) * table.contiguous_count + i;
  }
  const auto column = static_cast<std::size_t>(k - 1);
  if (column >= table.columns.size()) return 0;
  const std::vector<int32_t>& entries = table.columns[column];
  const auto row = static_cast<std::size_t>(i - 1);
  return row < entries.size() ? entries[row] : 0;
}

ArrayColumn FRAGATM_column(FragmentTable& table, int32_t k) {
  check_subscript("FRAGATM", 2, k, 1, table.fragments);
  const auto column = static_cast<std::size_t>(k - 1);
  if (column >= table.columns.size()) table.columns.resize(column + 1);
  return ArrayColumn{&table.columns[column], table.rows};
}

void fill_contiguous(FragmentTable& table, int32_t count) {
  // Every FRAGNATM entry becomes the count.
  table.counts.clear();
  table.counts_fill = count;
  if (count <= 0 || table.fragments == 0) return;  // nothing is stored
  // Fragment 1 is filled first: a count above the capacity fails there, at
  // the first row beyond it.
  if (count > table.rows) {
    check_subscript("FRAGATM", 2, 1, 1, table.fragments);
    check_subscript("FRAGATM", 1, int64_t{table.rows} + 1, 1, table.rows);
  }
  // Rows 1..count of every column follow the rule; rows after them keep
  // what earlier definitions stored there.
  table.contiguous = true;
  table.contiguous_count = count;
}

namespace {

constexpr std::array<Edit, 4> fragment_prompt = {
    record_break(), lit(" Input atom indices in fragment"), int_field(4),
    lit(", e.g. 1,7-12,1,19")};

}  // namespace

void define_fragments(Field& line, Field& definition, int32_t NTMP, int32_t& NFRAG,
                      FragmentTable& table) {
  write_free_form_line();
  write_free_form_line("How many fragments? e.g. 8");
  NFRAG = 0;  // an answer of only a slash or a comma means no fragments
  free_form_read(channel_source(console_input()), {integer_item(NFRAG)});
  table = create_fragment_table(NTMP, NFRAG);

  const int32_t prompts = NFRAG;
  for (int32_t k = 1; k <= prompts; ++k) {
    write_formatted(console_output(), fragment_prompt, {k});
    if (k == 1) {
      write_record(console_output(),
                   " If inputting e.g. \"a 20\", then all fragments will have 20 atoms and the "
                   "atom indices are contiguous");
    }
    read_record(console_input(), definition);
    if (find_first(definition, "a") > 0) {
      int32_t count = 0;
      free_form_read(text_source(definition), {text_item(line), integer_item(count)});
      fill_contiguous(table, count);
      return;
    }
    int32_t& count = FRAGNATM_entry(table, k);
    STR2ARR(definition, count, FRAGATM_column(table, k));
  }
}
