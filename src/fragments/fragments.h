// Fragment definition: the fragment table and the dialogue that asks for
// the fragment count and the atoms of every fragment.
#pragma once

#include <cstdint>
#include <string_view>

#include "fragments/str2arr.h"
#include "textio/fields.h"
#include "textio/tables.h"

// The fragment table. FRAGNATM(k) is the atom count of fragment k and
// FRAGATM(i, k) its i-th atom number, for k in 1..NFRAG and i in 1..NTMP.
// Both are checked tables whose storage grows with what was typed: a column
// of FRAGATM holds the runs of the ranges and numbers written into it, in
// the order typed, and the entries after them read as 0; the contiguous
// shortcut is kept as its rule instead of NFRAG columns of numbers.
struct FragmentTable {
  ColumnTable FRAGATM;         // rows NTMP, columns NFRAG
  IntegerTable FRAGNATM;       // entries NFRAG
  bool contiguous = false;     // the shortcut was taken
  int32_t contiguous_count = 0;  // its atoms per fragment
};

// Creates the table with the size checks of FRAGATM, then FRAGNATM.
FragmentTable create_fragment_table(int32_t NTMP, int32_t NFRAG);

// Range-checked reads and writes.
int32_t FRAGNATM(const FragmentTable& table, int32_t k);
int32_t& FRAGNATM_entry(FragmentTable& table, int32_t k);
int32_t FRAGATM(const FragmentTable& table, int32_t i, int32_t k);
// Column k of FRAGATM as the index-list parser fills it.
ArrayColumn FRAGATM_column(FragmentTable& table, int32_t k);

// Stores the contiguous numbering of the shortcut: every fragment gets
// `count` atoms, fragment f holding (f - 1) * count + 1 onward.
void fill_contiguous(FragmentTable& table, int32_t count);

// The letter that makes an answer the contiguous shortcut, wherever the
// answer holds it (case-sensitive): "a 20" gives every fragment 20 atoms.
inline constexpr std::string_view SHORTCUT_LETTER = "a";

// One answer at prompt k: the contiguous shortcut when the definition holds
// SHORTCUT_LETTER (true: the stage ends), otherwise the index list of
// fragment k. The line buffer receives the shortcut's text value.
bool define_fragment(Field& line, std::string_view definition, int32_t k, FragmentTable& table);

// The fragment definition stage: asks for NFRAG and every fragment's atoms
// through the definition buffer, and creates and fills the table.
void define_fragments(Field& line, Field& definition, int32_t NTMP, int32_t& NFRAG,
                      FragmentTable& table);
