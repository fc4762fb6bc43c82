// The table of problem kinds, its rows generated from problem-kinds.tsv.
#include "tool/problem_kinds.h"

#include <array>
#include <cstddef>

namespace quindrelax {

namespace {

constexpr ProblemKindRow ROWS[] = {
#include "tool/problem_kind_rows.inc"
};

// The rows stand in the order of the enumerators, so a kind is its row's
// index.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < std::size(ROWS); ++i) {
    if (static_cast<std::size_t>(ROWS[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_order());

}  // namespace

std::span<const ProblemKindRow> problem_kinds() {
  return ROWS;
}

const ProblemKindRow& problem_kind_row(ProblemKind kind) {
  return ROWS[static_cast<std::size_t>(kind)];
}

}  // namespace quindrelax
