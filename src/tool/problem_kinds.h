// The kinds of problems, as one table (problem-kinds.tsv): each kind's name
// as the reports write it, its effect on the run and on the status, and a
// summary. Code names a kind by its enumerator and asks the table what it
// does; no kind is a string compared.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quindrelax {

// One enumerator per row of problem-kinds.tsv, in its order.
enum class ProblemKind : uint8_t {
#include "tool/problem_kind_enumerators.inc"
};

// What a problem of the kind does.
enum class ProblemEffect : uint8_t {
  warning,     // the run succeeds: the status is 1
  fatal,       // the run fails: the status is 2
  unusable,    // the run succeeds, but its fragment files are unusable: the status is 2
  unreadable,  // the plan cannot be held against the molecules, as for an
               // input that cannot be read: the status is 2
};

struct ProblemKindRow {
  ProblemKind kind;
  std::string_view name;  // "overlap"
  ProblemEffect effect;
  std::string_view summary;  // one sentence
};

// Every row, in the order of the table.
std::span<const ProblemKindRow> problem_kinds();

// The row of a kind.
const ProblemKindRow& problem_kind_row(ProblemKind kind);

inline std::string_view kind_name(ProblemKind kind) {
  return problem_kind_row(kind).name;
}

inline ProblemEffect kind_effect(ProblemKind kind) {
  return problem_kind_row(kind).effect;
}

}  // namespace quindrelax
