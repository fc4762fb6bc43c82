// The lock that keeps two runs from writing in one folder at once: through
// the folder itself where it can be opened for reading, through the lock
// file where it cannot (or where some users may add files but not list
// them), and refused where neither works. Each case runs in a forked child,
// since the lock is held until the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/child.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "textio/errors.h"
#include "textio/records.h"
#include "textio/units.h"

using namespace quindrelax;

namespace {

constexpr char LOCK_FILE[] = ".quindrelax.lock";
constexpr char LEFT_OVER[] = "left by a run that was killed\n";

// What the folder holds, or the test holds, before the run.
enum class Before {
  nothing,
  folder_held,     // the test holds an flock of the folder
  lock_file_held,  // the test holds an flock of the lock file
  lock_file_left,  // a lock file no one holds (a run killed before removing it)
  lock_file_link,  // the lock file's name is a symbolic link
  lock_file_folder,
};

struct LockCase {
  const char* name;
  unsigned folder_mode;
  bool as_nobody;       // the run gives up root first
  bool no_descriptors;  // the run has no descriptor left to open anything
  Before before;
  const char* probe;            // what folder_lock_now finds: "free", "held", "impossible"
  int status;                   // 0 locked, 30 refused
  bool lock_file_while;         // the lock file exists while the run holds the lock
  const char* lock_file_after;  // "absent", "left" (as before the run), "held" (the test's)
};

const LockCase cases[] = {
    {"ListedFolderLockedItself", 0755, false, false, Before::nothing, "free", 0, false, "absent"},
    {"OwnFolderLockedItself", 0700, false, false, Before::nothing, "free", 0, false, "absent"},
    {"ListedFolderHeld", 0755, false, false, Before::folder_held, "held", 30, false, "absent"},
    {"UnlistedFolderLockFileMadeAndRemoved", 0333, true, false, Before::nothing, "free", 0, true,
     "absent"},
    {"UnlistedFolderLockFileHeld", 0333, true, false, Before::lock_file_held, "held", 30, false,
     "held"},
    {"UnlistedFolderLeftoverLockFileTakenAndKept", 0333, true, false, Before::lock_file_left,
     "free", 0, true, "left"},
    {"UnlistedFolderLockFileALink", 0333, true, false, Before::lock_file_link, "impossible", 30,
     false, "link"},
    {"UnlistedFolderLockFileAFolder", 0333, true, false, Before::lock_file_folder, "impossible", 30,
     false, "folder"},
    {"NeitherListedNorWritable", 0111, true, false, Before::nothing, "impossible", 30, false,
     "absent"},
    {"NoDescriptorsLeft", 0755, false, true, Before::nothing, "impossible", 30, false, "absent"},
    // A run that may list the folder takes the lock file too where others
    // may add files without listing them, so that their runs see it.
    {"UnlistedForOthersLockFileTooMade", 0733, false, false, Before::nothing, "free", 0, true,
     "absent"},
    {"UnlistedForOthersLockFileHeld", 0733, false, false, Before::lock_file_held, "held", 30, false,
     "held"},
    {"UnlistedForOwnerRootTakesLockFile", 0333, false, false, Before::nothing, "free", 0, true,
     "absent"},
};

class FolderLockRun : public ::testing::TestWithParam<LockCase> {};

const char* probe_word(quindrelax::FolderLock lock) {
  switch (lock) {
    case quindrelax::FolderLock::free:
      return "free";
    case quindrelax::FolderLock::held:
      return "held";
    case quindrelax::FolderLock::impossible:
      return "impossible";
  }
  return "?";
}

std::string lock_file_state(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "absent";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISDIR(st.st_mode)) return "folder";
  const std::string bytes = read_file(path);
  return bytes == LEFT_OVER ? "left" : bytes.empty() ? "empty" : "other";
}

TEST_P(FolderLockRun, AsTheRunMeetsIt) {
  const LockCase& c = GetParam();
  if ((c.as_nobody || c.folder_mode != 0755) && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run as another user and to ignore the folder's mode";
  }
  TempFolder folder("quindrelax-lock");
  const std::string lock_path = folder.file(LOCK_FILE);
  const std::string elsewhere = folder.path() + "-target";
  int held = -1;
  switch (c.before) {
    case Before::nothing:
      break;
    case Before::folder_held:
      held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
      break;
    case Before::lock_file_held:
      held = ::open(lock_path.c_str(), O_RDONLY | O_CREAT, 0644);
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
      break;
    case Before::lock_file_left:
      write_file(lock_path, LEFT_OVER);
      ASSERT_EQ(::chmod(lock_path.c_str(), 0644), 0);
      break;
    case Before::lock_file_link:
      write_file(elsewhere, LEFT_OVER);
      ASSERT_EQ(::symlink(elsewhere.c_str(), lock_path.c_str()), 0);
      break;
    case Before::lock_file_folder:
      ASSERT_EQ(::mkdir(lock_path.c_str(), 0755), 0);
      break;
  }
  ASSERT_EQ(::chmod(folder.path().c_str(), c.folder_mode), 0);

  const ChildEnd end = run_in_child([&] {
    if (::chdir(folder.path().c_str()) != 0) return 101;
    if (c.as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 102;
    if (c.no_descriptors) {
      // Every descriptor below the lowest free one is in use.
      const int lowest = ::dup(0);
      ::close(lowest);
      const rlimit tight{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
      if (::setrlimit(RLIMIT_NOFILE, &tight) != 0) return 103;
    }
    std::printf("probe %s\n", probe_word(folder_lock_now()));
    std::fflush(stdout);
    // Refused: error 30 ends the process here.
    lock_current_folder(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
    std::printf("locked, lock file %s\n", lock_file_state(LOCK_FILE).c_str());
    std::fflush(stdout);
    normal_end();
  });
  if (held >= 0) ::close(held);
  ::chmod(folder.path().c_str(), 0755);

  const std::string probe = std::string("probe ") + c.probe + "\n";
  EXPECT_EQ(end.status, c.status) << end.output << end.error;
  if (c.status == 0) {
    EXPECT_EQ(
        end.output,
        probe + "locked, lock file " +
            (c.lock_file_while ? c.before == Before::lock_file_left ? "left" : "empty" : "absent") +
            "\n");
    EXPECT_EQ(end.error, "");
  } else {
    EXPECT_EQ(end.output, probe);
    EXPECT_EQ(
        end.error.substr(0, end.error.find('\n')),
        "quindrelax: severe (30): open failure, unit 11, file " + folder.file("frag_0001.gjf"));
  }
  const std::string after = lock_file_state(lock_path);
  EXPECT_EQ(after, std::string(c.lock_file_after) == "held" ? "empty" : c.lock_file_after);
  if (c.before == Before::lock_file_link) {
    EXPECT_EQ(read_file(elsewhere), LEFT_OVER);
    std::filesystem::remove(elsewhere);
  }
}

std::string case_name(const ::testing::TestParamInfo<LockCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderLockRun, ::testing::ValuesIn(cases), case_name);

// Two runs of one user in a folder it may not list: the second is refused
// while the first holds the lock file, and a third goes ahead once the first
// has ended and removed it.
TEST(FolderLockFile, TwoRunsInAnUnlistedFolderExcludeEachOther) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  TempFolder folder("quindrelax-lock");
  ASSERT_EQ(::chmod(folder.path().c_str(), 0333), 0);
  int ready[2];
  int go_on[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go_on), 0);
  const auto as_nobody_in_folder = [&] {
    return ::chdir(folder.path().c_str()) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
  };
  // The first run holds the lock until it is told to end.
  const pid_t first = ::fork();
  if (first == 0) {
    if (!as_nobody_in_folder()) ::_exit(101);
    lock_current_folder(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
    char byte = 'x';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(102);
    if (::read(go_on[0], &byte, 1) < 0) ::_exit(103);
    normal_end();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const ChildEnd second = run_in_child([&] {
    if (!as_nobody_in_folder()) return 101;
    lock_current_folder(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
    return 0;
  });
  EXPECT_EQ(second.status, 30) << second.error;
  ASSERT_EQ(::write(go_on[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Once the first has ended, the folder is free again, and the lock file gone.
  const ChildEnd third = run_in_child([&] {
    if (!as_nobody_in_folder()) return 101;
    lock_current_folder(UNIT_FRAGMENT_FILE, "frag_0001.gjf");
    normal_end();
  });
  EXPECT_EQ(third.status, 0) << third.error;
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_FALSE(std::filesystem::exists(folder.file(LOCK_FILE)));
  for (int fd : {ready[0], ready[1], go_on[0], go_on[1]}) ::close(fd);
}

}  // namespace
