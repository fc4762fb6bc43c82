// A file written whole: its bytes exactly, an old file emptied first, and
// each way the write can fail given back as the system's error number; a
// fresh file made only under a name nothing holds yet, nothing touched when
// one does.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_folder.h"
#include "tool/file_out.h"

namespace fs = std::filesystem;
using namespace quindrelax;

namespace {

TEST(WriteNewFile, TheBytesAreTheWholeFile) {
  TempFolder folder("quindrelax-file-out");
  const std::string big = [] {
    // More than one buffer of the C library (BUFSIZ, 8192 with glibc).
    std::string s;
    for (int i = 0; i < 100000; ++i) s += static_cast<char>(i % 251);
    return s;
  }();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "0 1\nH 0.0 0.0 0.0\n"},
      // Binary mode: CR LF, a lone LF and a NUL reach the file unchanged.
      {"bytes", std::string("a\r\nb\n\0c\x1a", 8)},
      {"big", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file(c.name);
    EXPECT_EQ(write_new_file(path, c.bytes), 0);
    EXPECT_EQ(read_file(path), c.bytes);
    EXPECT_EQ(std::filesystem::file_size(path), c.bytes.size());
  }
}

TEST(WriteNewFile, AnOldFileIsEmptiedFirst) {
  TempFolder folder("quindrelax-file-out");
  const std::string path = folder.file("jobs.tsv");
  write_file(path, "a longer old content\n");
  EXPECT_EQ(write_new_file(path, "new\n"), 0);
  EXPECT_EQ(read_file(path), "new\n");
  EXPECT_EQ(write_new_file(path, ""), 0);
  EXPECT_EQ(read_file(path), "");
}

TEST(WriteNewFile, AFailureIsTheSystemsErrorNumber) {
  TempFolder folder("quindrelax-file-out");
  std::filesystem::create_directory(folder.file("sub"));
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {folder.file("missing/a.gjf"), ENOENT},  // the folder is not there
#ifndef _WIN32
      {folder.file("sub"), EISDIR},  // a folder in the file's place (EACCES on Windows)
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(write_new_file(c.path, "x"), c.error);
  }
#ifdef __linux__
  // A full disk: the bytes wait in the C library's buffer, and the close
  // that writes them fails.
  EXPECT_EQ(write_new_file("/dev/full", "x"), ENOSPC);
#endif
}

TEST(WriteFreshFile, TheBytesAreTheWholeFile) {
  TempFolder folder("quindrelax-file-out", true);
  // Empty, one line, CR LF and a NUL, and more than a page (one write).
  const std::string contents[] = {"", "0 1\n", std::string("a\r\nb\0c", 6),
                                  std::string(300'000, 'x') + "\n"};
  int n = 0;
  for (const std::string& bytes : contents) {
    const std::string name = "job_" + std::to_string(++n) + ".gjf";
    ASSERT_EQ(write_fresh_file(name, bytes), 0) << name;
    EXPECT_EQ(read_file(name), bytes) << name;
  }
}

TEST(WriteFreshFile, ATakenNameIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    int error;
  };
  const Case cases[] = {
      {"a file", [](const fs::path& p) { write_file(p, "logs of hours\n"); }, EEXIST},
#ifndef _WIN32
      // (On Windows a folder in the name's place is a refused access.)
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EEXIST},
      {"a link to a file",
       [](const fs::path& p) {
         write_file("target.log", "logs of hours\n");
         fs::create_symlink("target.log", p);
       },
       EEXIST},
      // A dangling link is not followed: nothing is made where it points.
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere.gjf", p); },
       EEXIST},
#endif
      {"no folder to make it in", [](const fs::path&) {}, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("quindrelax-file-out", true);
    const fs::path path = c.error == ENOENT ? fs::path("missing/job.gjf") : fs::path("job.gjf");
    c.make(path);
    EXPECT_EQ(write_fresh_file(path.string(), "0 1\n"), c.error);
    EXPECT_FALSE(fs::exists("nowhere.gjf"));
    if (fs::exists("target.log")) {
      EXPECT_EQ(read_file("target.log"), "logs of hours\n");
    }
    if (fs::is_regular_file(fs::symlink_status(path))) {
      EXPECT_EQ(read_file(path), "logs of hours\n");
    }
  }
}

}  // namespace
