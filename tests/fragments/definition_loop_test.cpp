// The definition loop as a watcher sees it: every question and answer in
// order, with the typed length and the kind of each answer, and the table
// the loop fills from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fragments/fragments.h"
#include "support/child.h"
#include "textio/fields.h"

using namespace quindrelax;

namespace {

// Writes down everything the loop tells it, and writes no prompt.
struct RecordingWatch {
  std::vector<std::string> seen;
  void ask(int32_t k) { seen.push_back("ask " + std::to_string(k)); }
  void counted(int32_t NFRAG) { seen.push_back("counted " + std::to_string(NFRAG)); }
  void answer(const Definition& d) {
    seen.push_back("answer " + std::to_string(d.k) + " " + std::to_string(d.length) +
                   (d.shortcut ? " shortcut [" : " list [") + std::string(trimmed(d.text)) +
                   "] of " + std::to_string(d.text.size()));
  }
};

TEST(DefinitionLoop, AWatcherSeesEveryQuestionAndAnswerInOrder) {
  const std::string answers = "\n4 fragments\n1-3\n2" + std::string(2100, ' ') + "\n5 6\na 2\n9\n";
  ChildEnd end = run_in_child([&] {
    std::FILE* input = std::tmpfile();
    std::fputs(answers.c_str(), input);
    std::fflush(input);
    std::rewind(input);
    ::dup2(fileno(input), 0);

    Field line = make_field(200);
    Field definition = make_field(2000);
    int32_t NFRAG = -1;
    FragmentTable table;
    RecordingWatch watch;
    define_fragments(line, definition, 12, NFRAG, table, watch);
    for (const std::string& s : watch.seen) std::printf("%s\n", s.c_str());
    for (int32_t k = 1; k <= NFRAG; ++k) {
      std::printf("fragment %d:", k);
      for (int32_t i = 1; i <= FRAGNATM(table, k); ++i) std::printf(" %d", FRAGATM(table, i, k));
      std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
  });
  EXPECT_EQ(end.status, 0) << end.error;
  // The blank line before the count is passed over; the line of 2101
  // characters is cut to the buffer's 2000; "5 6" is an index list whose
  // second value is never read; the shortcut at the fourth prompt ends the
  // loop and redefines every fragment; the last line stays unread.
  EXPECT_EQ(end.output,
            "ask 0\n"
            "counted 4\n"
            "ask 1\n"
            "answer 1 3 list [1-3] of 2000\n"
            "ask 2\n"
            "answer 2 2101 list [2] of 2000\n"
            "ask 3\n"
            "answer 3 3 list [5 6] of 2000\n"
            "ask 4\n"
            "answer 4 3 shortcut [a 2] of 2000\n"
            "fragment 1: 1 2\n"
            "fragment 2: 3 4\n"
            "fragment 3: 5 6\n"
            "fragment 4: 7 8\n");
}

}  // namespace
