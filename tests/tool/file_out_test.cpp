// A file written whole: its bytes exactly, an old file emptied first, and
// each way the write can fail given back as the system's error number.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_folder.h"
#include "tool/file_out.h"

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

}  // namespace
