// A refusal as the user reads it: the place, what is wrong and what to do,
// each only when it is set.
#include <gtest/gtest.h>

#include "tool/refusal.h"

using namespace quindrelax;

namespace {

struct TextCase {
  Refusal refusal;
  const char* text;
};

TEST(RefusalText, ThePartsThatAreSet) {
  const TextCase cases[] = {
      {{"mbe", "exists", "remove it"}, "mbe: exists: remove it"},
      {{"template.gjf:5", "no charge line", ""}, "template.gjf:5: no charge line"},
      {{"", "the expansion would make more than 10 jobs", "give a cutoff"},
       "the expansion would make more than 10 jobs: give a cutoff"},
      {{"", "ions.txt:3: the range \"5-2\" runs backwards", ""},
       "ions.txt:3: the range \"5-2\" runs backwards"},
      {{"--cutoff 3", "atom 1 has 9 atoms near it", "give a shorter cutoff"},
       "--cutoff 3: atom 1 has 9 atoms near it: give a shorter cutoff"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal_text(c.refusal), c.text);
  }
}

}  // namespace
