// A file read whole: every byte of it, or the system's reason why not.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_folder.h"
#include "tool/whole_file.h"

using namespace quindrelax;

namespace {

TEST(ReadWholeFile, EveryByte) {
  TempFolder folder("quindrelax-whole-file");
  // Past the 65536 bytes of one read, and an exact multiple of it.
  auto pattern = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7) % 256);
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"line", "1\t2\n"},
      {"binary", std::string("\0\r\n\x1a\xff", 5)},
      {"one read", pattern(65536)},
      {"several reads", pattern(3 * 65536 + 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(folder.file("f"), c.bytes);
    std::string text = "what the string held before";
    std::string why;
    EXPECT_TRUE(read_whole_file(folder.file("f"), text, why));
    EXPECT_EQ(text.size(), c.bytes.size());
    EXPECT_EQ(text, c.bytes);
    EXPECT_EQ(why, "");
  }
}

TEST(ReadWholeFile, WhyItCannotBeRead) {
  TempFolder folder("quindrelax-whole-file");
  std::filesystem::create_directory(folder.file("sub"));
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {folder.file("missing"), ENOENT},
#ifdef __linux__
      // glibc opens a folder to read; the read fails.
      {folder.file("sub"), EISDIR},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "old";
    std::string why;
    EXPECT_FALSE(read_whole_file(c.path, text, why));
    EXPECT_EQ(why, std::strerror(c.error));
    EXPECT_EQ(text, "");
  }
}

}  // namespace
