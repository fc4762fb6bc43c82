// Files read in bounded memory: regular files only (a FIFO, a device or a
// link to one refused at once, never waited on), lines longer than the
// bound skipped and counted, the last line without its LF, whole files up
// to a size.
#include "mbe/folder/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/temp_folder.h"

using namespace quindrelax;

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Read {
  bool ok;
  std::vector<std::string> lines;
  LineCounts counts;
  std::string why;
};

Read read(const std::string& path, std::size_t longest) {
  Read r;
  r.ok = read_lines(
      path, longest,
      [&](std::string_view line) {
        r.lines.emplace_back(line);
        return true;
      },
      r.counts, r.why);
  return r;
}

TEST(BoundedRead, LinesOfARegularFile) {
  TempFolder dir("bounded");
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t longest;
    std::vector<std::string> lines;
    int64_t total, skipped;
  };
  const std::string block(70000, 'x');  // across two blocks of reading
  const Case cases[] = {
      {"plain", "a\nbb\n", 10, {"a", "bb"}, 2, 0},
      {"no_final_lf", "a\nbb", 10, {"a", "bb"}, 2, 0},
      {"cr_kept", "a\r\n\r\n", 10, {"a\r", "\r"}, 2, 0},
      {"empty", "", 10, {}, 0, 0},
      {"blank_lines", "\n\n", 10, {"", ""}, 2, 0},
      {"at_the_bound", "abcd\nabcde\n", 4, {"abcd"}, 2, 1},
      {"long_last_line", "ab\nabcdefgh", 4, {"ab"}, 2, 1},
      {"long_across_blocks", "a\n" + block + "\nb\n", 1000, {"a", "b"}, 3, 1},
      {"long_kept_when_the_bound_allows", "a\n" + block + "\nb\n", 100000, {"a", block, "b"}, 3, 0},
  };
  for (const Case& c : cases) {
    const std::string path = (dir.path() + "/" + std::string(c.name));
    write_file(path, c.bytes);
    const Read r = read(path, c.longest);
    EXPECT_TRUE(r.ok) << c.name << ": " << r.why;
    EXPECT_EQ(r.lines, c.lines) << c.name;
    EXPECT_EQ(r.counts.lines, c.total) << c.name;
    EXPECT_EQ(r.counts.skipped, c.skipped) << c.name;
  }
}

TEST(BoundedRead, StopsWhenAsked) {
  TempFolder dir("bounded");
  const std::string path = (dir.path() + "/" + "f");
  write_file(path, "a\nb\nc\n");
  std::vector<std::string> seen;
  LineCounts counts;
  std::string why;
  EXPECT_TRUE(read_lines(
      path, 10,
      [&](std::string_view line) {
        seen.emplace_back(line);
        return seen.size() < 2;
      },
      counts, why));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

// Each of these would hang a plain read (a FIFO without a writer blocks
// the open) or never end (/dev/zero): refused before anything is opened.
TEST(BoundedRead, WhatIsNotARegularFileIsRefusedAtOnce) {
  TempFolder dir("bounded");
  const std::string fifo = (dir.path() + "/" + "fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero_link = (dir.path() + "/" + "zero");
  ASSERT_EQ(symlink("/dev/zero", zero_link.c_str()), 0);
  const std::string fifo_link = (dir.path() + "/" + "fifo_link");
  ASSERT_EQ(symlink(fifo.c_str(), fifo_link.c_str()), 0);
  for (const std::string& path :
       {fifo, zero_link, fifo_link, std::string("/dev/null"), dir.path()}) {
    const Read r = read(path, 100);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_EQ(r.why, "not a regular file") << path;
    std::string text, why;
    EXPECT_FALSE(read_regular_file(path, 100, text, why)) << path;
    EXPECT_EQ(why, "not a regular file") << path;
  }
  const Read missing = read((dir.path() + "/" + "none"), 100);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.why, "No such file or directory");
  // A link to a regular file is read.
  const std::string file = (dir.path() + "/" + "file"), link = (dir.path() + "/" + "link");
  write_file(file, "x\n");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  EXPECT_EQ(read(link, 100).lines, std::vector<std::string>{"x"});
}

// Lines across the end of a block of reading: the buffer holds READ_BLOCK
// bytes beside the longest line, so that a line begun in one block is
// finished in the next; one longer than the bound is skipped there too.
TEST(BoundedRead, LinesAcrossTheEndOfABlock) {
  TempFolder dir("bounded");
  struct Case {
    const char* name;
    std::size_t longest;
    std::size_t length;  // of every line
  };
  const Case cases[] = {
      {"empty_lines", 10, 0},
      {"short_lines", 10, 7},
      {"lines_of_a_window_less_one", 100, 63},
      {"lines_of_a_window", 100, 64},
      {"lines_of_a_window_and_one", 100, 65},
      {"lines_at_the_bound", 1000, 1000},
      {"lines_of_a_third_of_a_block", 70000, 65536},
      {"every_line_too_long", 1000, 1001},
  };
  for (const Case& c : cases) {
    // Lines numbered in their first bytes, over three buffers and more.
    std::vector<std::string> lines;
    std::string bytes;
    for (std::size_t n = 0; bytes.size() < 3 * (READ_BLOCK + c.longest) + 17; ++n) {
      std::string line = std::to_string(n) + ":";
      line.resize(c.length, static_cast<char>('a' + n % 26));
      bytes += line + "\n";
      lines.push_back(line);
    }
    const bool too_long = c.length > c.longest;
    const std::string path = dir.path() + "/" + c.name;
    write_file(path, bytes);
    const Read r = read(path, c.longest);
    EXPECT_TRUE(r.ok) << c.name << ": " << r.why;
    EXPECT_EQ(r.counts.lines, static_cast<int64_t>(lines.size())) << c.name;
    EXPECT_EQ(r.counts.skipped, too_long ? r.counts.lines : 0) << c.name;
    EXPECT_EQ(r.lines, too_long ? std::vector<std::string>{} : lines) << c.name;
  }
}

// A listing that says a name is a regular file spares the look before the
// open; what the name is when it is opened still decides, without waiting.
TEST(BoundedRead, AFileListedAsRegularIsStillLookedAtWhenOpened) {
  TempFolder dir("bounded");
  const std::string fifo = dir.path() + "/fifo", file = dir.path() + "/file";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(file, "job\n");
  std::string text, why;
  EXPECT_FALSE(read_regular_file(fifo, 100, text, why, true));
  EXPECT_EQ(why, "not a regular file");
  EXPECT_FALSE(read_regular_file(dir.path(), 100, text, why, true));
  EXPECT_EQ(why, "not a regular file");
  EXPECT_FALSE(read_regular_file(dir.path() + "/none", 100, text, why, true));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_TRUE(read_regular_file(file, 100, text, why, true)) << why;
  EXPECT_EQ(text, "job\n");
}

TEST(BoundedRead, WholeFileUpToASize) {
  TempFolder dir("bounded");
  const std::string path = (dir.path() + "/" + "f");
  write_file(path, std::string(100, 'a'));
  std::string text, why;
  EXPECT_TRUE(read_regular_file(path, 100, text, why)) << why;
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(read_regular_file(path, 99, text, why));
  EXPECT_EQ(why, "larger than 99 bytes");
  EXPECT_TRUE(text.empty());
}

}  // namespace
