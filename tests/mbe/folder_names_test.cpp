// The names of a job folder from one listing: what each is (a link not
// followed), a missing name none, and a folder not listed looked at name
// by name.
#include "mbe/folder/folder_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/temp_folder.h"

using namespace quindrelax;

namespace {

void make_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(FolderNames, EveryKindOfName) {
  TempFolder dir("folder-names");
  const std::string d = dir.path();
  make_file(d + "/job_0001.log");
  ASSERT_EQ(mkdir((d + "/job_0002.log").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((d + "/job_0003.log").c_str(), 0600), 0);
  ASSERT_EQ(symlink("job_0001.log", (d + "/job_0004.log").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (d + "/job_0005.log").c_str()), 0);
  struct Case {
    const char* name;
    EntryKind kind;
  };
  const Case cases[] = {
      {"job_0001.log", EntryKind::regular}, {"job_0002.log", EntryKind::folder},
      {"job_0003.log", EntryKind::other},   {"job_0004.log", EntryKind::link},
      {"job_0005.log", EntryKind::link},    {"job_0006.log", EntryKind::none},
      {"job_0001.out", EntryKind::none},    {"", EntryKind::none},
  };
  const FolderNames listed = list_folder(d);
  EXPECT_TRUE(listed.listed);
  EXPECT_EQ(listed.kinds.size(), 5u);
  FolderNames unlisted;
  unlisted.dir = d;
  for (const Case& c : cases) {
    EXPECT_EQ(entry_kind(listed, c.name), c.kind) << c.name;
    if (*c.name != '\0') {
      EXPECT_EQ(entry_kind(unlisted, c.name), c.kind) << c.name;
    }
  }
  // What the listing saw stays what it tells: a name made after it is none.
  make_file(d + "/job_0006.log");
  EXPECT_EQ(entry_kind(listed, "job_0006.log"), EntryKind::none);
  EXPECT_EQ(entry_kind(unlisted, "job_0006.log"), EntryKind::regular);
}

TEST(FolderNames, AFolderThatCannotBeListed) {
  TempFolder dir("folder-names");
  const std::string file = dir.path() + "/file";
  make_file(file);
  for (const std::string& path : {dir.path() + "/none", file}) {
    const FolderNames names = list_folder(path);
    EXPECT_FALSE(names.listed) << path;
    EXPECT_TRUE(names.kinds.empty()) << path;
    EXPECT_EQ(entry_kind(names, "x"), EntryKind::none) << path;
  }
}

}  // namespace
