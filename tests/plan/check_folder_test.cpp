// The folder beside the run's files: fragment files of an earlier run
// numbered above this run's count, and the lock of the folder that another
// run may hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/buffers.h"
#include "plan/check_folder.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "textio/errors.h"
#include "textio/fields.h"

using namespace quindrelax;

namespace {

class CheckFolder : public InTempFolder {
 protected:
  Problems stale(int32_t count, bool count_read = true) {
    CheckResult r;
    r.NFRAG = count;
    r.count_read = count_read;
    folder_problems(r);
    return r.problems;
  }
};

TEST_F(CheckFolder, FragmentFilesAboveTheCount) {
  for (const char* name : {"frag_0001.gjf", "frag_0002.gjf", "frag_0004.gjf", "frag_0010.gjf"}) {
    write_file(name, "old\n");
  }
  // Names the run never gives a fragment file.
  for (const char* name : {"frag_4.gjf", "frag_00005.gjf", "xfrag_0006.gjf", "frag_0007.gjf.bak",
                           "frag_0000.gjf", "FRAG_0008.gjf", "frag_0009.com"}) {
    write_file(name, "other\n");
  }
  struct Case {
    int32_t count;
    bool count_read;
    const char* file;  // nullptr: no problem
    const char* message;
  };
  const Case cases[] = {
      {10, true, nullptr, nullptr},
      {2, true, "frag_0004.gjf",
       "the folder holds 2 fragment files from frag_0004.gjf to frag_0010.gjf, numbered above "
       "the 2 this run writes; the run leaves them as they are, and a loop over frag_*.gjf "
       "would take them for this run's."},
      {4, true, "frag_0010.gjf",
       "the folder holds frag_0010.gjf, numbered above the 4 this run writes; the run leaves it "
       "as it is, and a loop over frag_*.gjf would take it for this run's."},
      // A count below 1 writes none.
      {-3, true, "frag_0001.gjf",
       "the folder holds 4 fragment files from frag_0001.gjf to frag_0010.gjf, numbered above "
       "the 0 this run writes; the run leaves them as they are, and a loop over frag_*.gjf "
       "would take them for this run's."},
      // No count read: the run writes no file.
      {1, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const Problems p = stale(c.count, c.count_read);
    if (c.file == nullptr) {
      EXPECT_TRUE(p.empty());
      continue;
    }
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].kind, ProblemKind::stale_fragment_files);
    EXPECT_EQ(p[0].file, c.file);
    EXPECT_EQ(p[0].line, 0);
    EXPECT_EQ(p[0].message, c.message);
  }
}

// The last named fragment is 9999: a count beyond it leaves none stale.
TEST_F(CheckFolder, TheLastNamedFragment) {
  write_file("frag_9999.gjf", "old\n");
  EXPECT_TRUE(stale(20000).empty());
  EXPECT_EQ(stale(9998).size(), 1u);
}

TEST_F(CheckFolder, AFreeLockTellsNothing) {
  report_run_errors_as_values();
  Field line = make_field(LINE_BUFFER_LENGTH);
  store_text(line, "frag_0001.gjf");
  Problems p;
  foresee_folder_lock(line, p);
  EXPECT_TRUE(p.empty());
  // Nothing is made.
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// Another holder of the folder's lock (an flock of the folder, as a run
// takes it): folder_held, then the run's error 30 as the run raises it.
TEST_F(CheckFolder, ALockAnotherRunHolds) {
  report_run_errors_as_values();
  const int held = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Field line = make_field(LINE_BUFFER_LENGTH);
  store_text(line, "frag_0001.gjf");
  Problems p;
  try {
    foresee_folder_lock(line, p);
    ADD_FAILURE() << "no run error";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.number, 30);
  }
  ::close(held);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(problem_line(p[0]),
            "frag_0001.gjf: folder_held: another run holds the lock of this folder now, so the run "
            "would stop with error 30 before it makes or empties frag_0001.gjf; wait for that run "
            "to end, or run in another folder.");
}

}  // namespace
