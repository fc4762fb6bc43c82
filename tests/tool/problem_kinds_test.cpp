// The table of problem kinds: every row of problem-kinds.tsv, in its order,
// under its enumerator, with its effect and summary.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tool/problem_kinds.h"

using namespace quindrelax;

namespace {

struct TsvRow {
  std::string name, effect, summary;
};

// The rows of the committed table as a reader of the file sees them: lines
// of three fields split at tabs, comments and the heading left out.
std::vector<TsvRow> rows_of_the_file() {
  std::ifstream in(QUINDRELAX_SOURCE_DIR "/src/tool/problem-kinds.tsv");
  EXPECT_TRUE(in) << "problem-kinds.tsv";
  std::vector<TsvRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("name\t", 0) == 0) continue;
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    EXPECT_NE(b, std::string::npos) << line;
    if (b == std::string::npos) continue;
    rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return rows;
}

std::string_view effect_word(ProblemEffect e) {
  switch (e) {
    case ProblemEffect::warning:
      return "warning";
    case ProblemEffect::fatal:
      return "fatal";
    case ProblemEffect::unusable:
      return "unusable";
    case ProblemEffect::unreadable:
      return "unreadable";
  }
  return "?";
}

TEST(ProblemKinds, TheRowsOfTheFileInItsOrder) {
  const std::vector<TsvRow> file = rows_of_the_file();
  const auto table = problem_kinds();
  ASSERT_EQ(table.size(), file.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(file[i].name);
    EXPECT_EQ(static_cast<std::size_t>(table[i].kind), i);
    EXPECT_EQ(table[i].name, file[i].name);
    EXPECT_EQ(effect_word(table[i].effect), file[i].effect);
    EXPECT_EQ(table[i].summary, file[i].summary);
  }
}

TEST(ProblemKinds, EachKindFindsItsOwnRow) {
  std::set<std::string_view> names;
  for (const ProblemKindRow& row : problem_kinds()) {
    SCOPED_TRACE(std::string(row.name));
    const ProblemKindRow& found = problem_kind_row(row.kind);
    EXPECT_EQ(&found, &row);
    EXPECT_EQ(kind_name(row.kind), row.name);
    EXPECT_EQ(kind_effect(row.kind), row.effect);
    EXPECT_TRUE(names.insert(row.name).second) << "named twice";
    EXPECT_FALSE(row.summary.empty());
  }
}

// Kinds whose effect the programs' statuses rest on, as the manual page of
// quindrelax-plan lists them.
TEST(ProblemKinds, KnownKindsAndTheirEffects) {
  struct Case {
    ProblemKind kind;
    std::string_view name;
    ProblemEffect effect;
  };
  const Case cases[] = {
      {ProblemKind::overlap, "overlap", ProblemEffect::warning},
      {ProblemKind::missing_final_line, "missing_final_line", ProblemEffect::fatal},
      {ProblemKind::template_missing, "template_missing", ProblemEffect::fatal},
      {ProblemKind::translation_in_fragment, "translation_in_fragment", ProblemEffect::unusable},
      {ProblemKind::freeze_column, "freeze_column", ProblemEffect::unusable},
      {ProblemKind::too_dense, "too_dense", ProblemEffect::unreadable},
      {ProblemKind::run_error, "run_error", ProblemEffect::fatal},
      {ProblemKind::broken_molecule, "broken_molecule", ProblemEffect::warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(kind_name(c.kind), c.name);
    EXPECT_EQ(kind_effect(c.kind), c.effect);
  }
}

// The kinds after which the run succeeds but its fragment files are of no
// use, as the manual page of quindrelax-plan lists them: these and no other.
TEST(ProblemKinds, TheUnusableKinds) {
  const std::set<std::string_view> listed = {
      "freeze_column",      "template_no_marker", "template_marker_case",
      "line_before_marker", "marker_twice",       "translation_in_fragment",
  };
  std::set<std::string_view> unusable;
  for (const ProblemKindRow& row : problem_kinds()) {
    if (row.effect == ProblemEffect::unusable) unusable.insert(row.name);
  }
  EXPECT_EQ(unusable, listed);
}

}  // namespace
