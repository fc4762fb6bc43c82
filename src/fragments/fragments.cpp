// The fragment table and the fragment definition dialogue.
#include "fragments/fragments.h"

#include <algorithm>
#include <array>

#include "textio/editing.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

namespace quindrelax {

// Keeps the atoms of every fragment and turns typed answers into that store. The table is created
// first with its sizes; define_fragment then applies an answer, either parsing an index list into
// one column and its count or recording one contiguous rule for all fragments. FRAGATM answers
// from the rule where it applies and from the stored columns otherwise, so fragment_atoms need not
// know which form was typed.
FragmentTable create_fragment_table(int32_t NTMP, int32_t NFRAG) {
  FragmentTable table;
  table.FRAGATM = create_column_table("FRAGATM", NTMP, NFRAG);
  table.FRAGNATM = create_integer_table("FRAGNATM", NFRAG);
  return table;
}

int32_t FRAGNATM(const FragmentTable& table, int32_t k) {
  return integer_at(table.FRAGNATM, k);
}

int32_t& FRAGNATM_entry(FragmentTable& table, int32_t k) {
  return integer_entry(table.FRAGNATM, k);
}

int32_t FRAGATM(const FragmentTable& table, int32_t i, int32_t k) {
  const ColumnTable& atoms = table.FRAGATM;
  // The bounds are tested before the rule below, which would otherwise compute a number even for a
  // fragment or row outside the table.
  if (k < 1 || k > atoms.columns || i < 1 || i > atoms.rows) [[unlikely]] {
    check_entry(atoms, i, k);
  }
  // With 20 atoms per fragment, atom 3 of fragment 2 is (2 - 1) * 20 + 3 = 23.
  if (table.contiguous && i <= table.contiguous_count) {
    return (k - 1) * table.contiguous_count + i;
  }
  return column_table_at(atoms, i, k);
}

// The result points into the table, so what the parser appends through its copy of ArrayColumn
// lands in column k.
ArrayColumn FRAGATM_column(FragmentTable& table, int32_t k) {
  return ArrayColumn{&stored_column(table.FRAGATM, k), table.FRAGATM.rows};
}

void fill_contiguous(FragmentTable& table, int32_t count) {
  // Every FRAGNATM entry becomes the count.
  fill_integers(table.FRAGNATM, count);
  if (count <= 0 || table.FRAGATM.columns == 0) return;  // nothing is stored
  // Fragment 1 is filled first: a count above the capacity fails there, at
  // the first row beyond it.
  if (count > table.FRAGATM.rows) check_entry(table.FRAGATM, int64_t{table.FRAGATM.rows} + 1, 1);
  // Rows 1..count of every column follow the rule; rows after them keep
  // what earlier definitions stored there.
  table.contiguous = true;
  table.contiguous_count = count;
}

namespace {

constexpr std::array<Edit, 4> fragment_prompt = {record_break(),
                                                 lit(" Input atom indices in fragment"),
                                                 int_field(4), lit(", e.g. 1,7-12,1,19")};

}  // namespace

void ConsolePrompts::ask(int32_t k) {
  if (k == 0) {
    write_free_form_line();
    write_free_form_line("How many fragments? e.g. 8");
    return;
  }
  write_formatted(console_output(), fragment_prompt, {k});
  if (k == 1) {
    write_record(console_output(),
                 " If inputting e.g. \"a 20\", then all fragments will have 20 atoms and the "
                 "atom indices are contiguous");
  }
}

void define_fragments(Field& line, Field& definition, int32_t NTMP, int32_t& NFRAG,
                      FragmentTable& table) {
  ConsolePrompts prompts;
  define_fragments(line, definition, NTMP, NFRAG, table, prompts);
}

bool define_fragment(Field& line, std::string_view definition, bool shortcut, int32_t k,
                     FragmentTable& table) {
  if (shortcut) {
    int32_t count = 0;
    free_form_read(text_source(definition), {text_item(line), integer_item(count)});
    fill_contiguous(table, count);
    return true;
  }
  // STR2ARR updates the count through this reference after each item: "7-12,3" takes it to 6, then
  // 7.
  int32_t& count = FRAGNATM_entry(table, k);
  STR2ARR(definition, count, FRAGATM_column(table, k));
  return false;
}

std::vector<int32_t> fragment_atoms(const FragmentTable& table, int32_t k) {
  const int32_t count = FRAGNATM(table, k);
  std::vector<int32_t> atoms;
  // A negative count would convert to a huge size, so it reserves nothing, and the loop below does
  // not run.
  atoms.reserve(static_cast<std::size_t>(std::max(count, int32_t{0})));
  for (int32_t i = 1; i <= count; ++i) atoms.push_back(FRAGATM(table, i, k));
  return atoms;
}

}  // namespace quindrelax
