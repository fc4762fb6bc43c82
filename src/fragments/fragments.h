// Fragment definition: the fragment table and the dialogue that asks for
// the fragment count and the atoms of every fragment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fragments/str2arr.h"
#include "textio/fields.h"
#include "textio/freeform.h"
#include "textio/records.h"
#include "textio/tables.h"
#include "textio/units.h"

namespace quindrelax {

// The fragment table. FRAGNATM(k) is the atom count of fragment k and
// FRAGATM(i, k) its i-th atom number, for k in 1..NFRAG and i in 1..NTMP.
// Both are checked tables whose storage grows with what was typed: a column
// of FRAGATM holds the runs of the ranges and numbers written into it, in
// the order typed, and the entries after them read as 0; the contiguous
// shortcut is kept as its rule instead of NFRAG columns of numbers.
struct FragmentTable {
  ColumnTable FRAGATM;           // rows NTMP, columns NFRAG
  IntegerTable FRAGNATM;         // entries NFRAG
  bool contiguous = false;       // the shortcut was taken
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

// One answer at prompt k, already judged a shortcut or not: the contiguous
// shortcut (true: the stage ends), otherwise the index list of fragment k.
// The line buffer receives the shortcut's text value. The step of the loop
// below, which is in this header for its watchers; callers use the loop.
bool define_fragment(Field& line, std::string_view definition, bool shortcut, int32_t k,
                     FragmentTable& table);

// One answer of the definition loop, as a watcher sees it before the loop
// applies it.
struct Definition {
  int32_t k;              // the prompt it answers, from 1
  std::string_view text;  // the definition buffer
  std::size_t length;     // the typed line's length before the buffer cut it
  bool shortcut;          // holds SHORTCUT_LETTER: defines every fragment, ends the loop
};

// The definition loop: reads NFRAG from the console, creates the table and
// reads one definition per prompt from the console into the definition
// buffer until NFRAG are read or a shortcut ends the loop. `watch` is called
//   watch.ask(k)                   before answer k is read (k = 0: the count);
//                                  the program writes its prompts here
//   watch.counted(NFRAG)           after the count is read, before the table
//                                  is created
//   watch.answer(const Definition&)  after answer k is read, before it is
//                                  applied
// A template parameter, so the program's loop is compiled as it reads.
template <class Watch>
void define_fragments(Field& line, Field& definition, int32_t NTMP, int32_t& NFRAG,
                      FragmentTable& table, Watch& watch) {
  Channel& in = console_input();
  watch.ask(0);
  NFRAG = 0;  // an answer of only a slash or a comma means no fragments
  free_form_read(channel_source(in), {integer_item(NFRAG)});
  watch.counted(NFRAG);
  table = create_fragment_table(NTMP, NFRAG);

  const int32_t prompts = NFRAG;
  for (int32_t k = 1; k <= prompts; ++k) {
    watch.ask(k);
    read_record(in, definition);
    const bool shortcut = find_first(definition, SHORTCUT_LETTER) > 0;
    watch.answer(Definition{k, definition, in.last_record_length, shortcut});
    if (define_fragment(line, definition, shortcut, k, table)) return;
  }
}

// The program's watcher of the loop: the prompts on the console, and
// nothing else.
struct ConsolePrompts {
  void ask(int32_t k);
  void counted(int32_t) {}
  void answer(const Definition&) {}
};

// The fragment definition stage of the program: the loop above with its
// prompts on the console.
void define_fragments(Field& line, Field& definition, int32_t NTMP, int32_t& NFRAG,
                      FragmentTable& table);

// The atoms of fragment k as the run writes them, in order, repeats
// included: FRAGATM(1, k) to FRAGATM(FRAGNATM(k), k); none when FRAGNATM(k)
// is 0 or less.
std::vector<int32_t> fragment_atoms(const FragmentTable& table, int32_t k);

}  // namespace quindrelax
