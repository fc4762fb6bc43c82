// The values of #SBATCH lines: partition and account names, time limits
// and their seconds, memory sizes as Slurm and Gaussian write them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mbe/slurm/slurm_values.h"

using namespace quindrelax;

namespace {

TEST(SlurmValues, Names) {
  EXPECT_TRUE(slurm_name_ok("debug", false));
  EXPECT_TRUE(slurm_name_ok("chem.lab-1_a", false));
  EXPECT_TRUE(slurm_name_ok("short,long", true));
  for (const char* bad : {"", "a b", "a;b", "a\"b", "a'b", "a#b", "a$b", "a\nb", "a=b"}) {
    EXPECT_FALSE(slurm_name_ok(bad, true)) << bad;
  }
  EXPECT_FALSE(slurm_name_ok("a,b", false));
  for (const char* bad : {",a", "a,", "a,,b"}) EXPECT_FALSE(slurm_name_ok(bad, true)) << bad;
}

TEST(SlurmValues, Times) {
  for (const char* good : {"30", "30:00", "2:00:00", "1-0", "1-12", "1-12:30", "1-12:30:00",
                           "UNLIMITED", "infinite"}) {
    EXPECT_TRUE(slurm_time_ok(good)) << good;
  }
  for (const char* bad :
       {"", "2h", "1:2:3:4", "1-", "-1", ":30", "30:", "1-2-3", "1:00 ", "1-1:2:3:4", "a:00"}) {
    EXPECT_FALSE(slurm_time_ok(bad)) << bad;
  }
}

// The seconds as sbatch's documentation reads each form: minutes alone,
// minutes and seconds, hours, minutes and seconds; with days, hours first.
TEST(SlurmValues, TimeLimitsInSeconds) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"30", 30 * 60},
      {"90", 90 * 60},
      {"30:15", 30 * 60 + 15},
      {"2:00:00", 2 * 3600},
      {"1:02:03", 3600 + 2 * 60 + 3},
      {"1-0", 24 * 3600},
      {"1-12", 36 * 3600},
      {"1-12:30", 36 * 3600 + 30 * 60},
      {"2-00:00:05", 48 * 3600 + 5},
      {"UNLIMITED", 0},
      {"infinite", 0},
      {"2h", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(slurm_time_seconds(text), seconds) << text;
}

TEST(SlurmValues, MemorySizes) {
  constexpr uint64_t M = 1024 * 1024;
  const std::pair<const char*, std::optional<uint64_t>> slurm[] = {
      {"8G", 8192 * M},
      {"8g", 8192 * M},
      {"2000", 2000 * M},
      {"512M", 512 * M},
      {"1T", 1024 * 1024 * M},
      {"4096K", 4 * M},
      {"0", 0},
      {"", std::nullopt},
      {"8GB", std::nullopt},
      {"G", std::nullopt},
      {"-1G", std::nullopt},
      {"1.5G", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"17179869184T", std::nullopt},
  };
  for (const auto& [text, bytes] : slurm) EXPECT_EQ(slurm_mem_bytes(text), bytes) << text;
  const std::pair<const char*, std::optional<uint64_t>> gaussian[] = {
      {"8GB", 8192 * M},
      {"8gb", 8192 * M},
      {"1GW", 8192 * M},
      {"100MW", 800 * M},
      {"100000000", 800000000},
      {"512KB", M / 2},
      {"2TB", 2 * 1024 * 1024 * M},
      {"8G", std::nullopt},
      {"GB", std::nullopt},
      {"8 GB", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, bytes] : gaussian) EXPECT_EQ(gaussian_mem_bytes(text), bytes) << text;
  EXPECT_EQ(format_size(16 * 1024 * M), "16 GiB");
  // The largest unit is the TiB: 1024 GiB are 1 TiB, 1024 TiB stay TiB.
  EXPECT_EQ(format_size(1024 * 1024 * M), "1 TiB");
  EXPECT_EQ(format_size(1536 * 1024 * M), "1536 GiB");
  EXPECT_EQ(format_size(1024 * 1024 * 1024 * M), "1024 TiB");
  EXPECT_EQ(format_size(1024), "1 KiB");
  EXPECT_EQ(format_size(0), "0 B");
  EXPECT_EQ(format_size(2000 * M), "2000 MiB");
  EXPECT_EQ(format_size(1536 * 1024), "1536 KiB");
  EXPECT_EQ(format_size(100), "100 B");
}

// At the edges: a limit of 0 is Slurm's "no limit", as UNLIMITED is; a part
// beyond 2^40 is too large; seconds beyond 59 are counted as given.
TEST(SlurmValues, TimeLimitsAtTheEdges) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"0:0:0", 0},
      {"00:90", 90},
      {"0-1", 3600},
      {"1099511627776", 1099511627776LL * 60},
      {"1099511627777", std::nullopt},
      {"1099511627776-0", 1099511627776LL * 86400},
      {"1-1099511627777", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(slurm_time_seconds(text), seconds) << text;
}

// Memory sizes at the edges of 64 bits: the largest that fits is read, one
// more unit is not.
TEST(SlurmValues, MemorySizesAtTheEdges) {
  const std::pair<const char*, std::optional<uint64_t>> slurm[] = {
      {"16777215T", 16777215ULL << 40},
      {"16777216T", std::nullopt},  // 2^24 TiB = 2^64 bytes
      {"17592186044415M", 17592186044415ULL << 20},
      {"17592186044416", std::nullopt},  // 2^44 MiB
      {"0K", 0},
      {"8 G", std::nullopt},
  };
  for (const auto& [text, bytes] : slurm) EXPECT_EQ(slurm_mem_bytes(text), bytes) << text;
  const std::pair<const char*, std::optional<uint64_t>> gaussian[] = {
      {"0", 0},
      {"8kw", 64 * 1024},
      {"2305843009213693951", 2305843009213693951ULL * 8},
      {"2305843009213693952", std::nullopt},  // 2^61 words = 2^64 bytes
      {"1mb", 1024 * 1024},
      {"1m", std::nullopt},
      {"mw", std::nullopt},
  };
  for (const auto& [text, bytes] : gaussian) EXPECT_EQ(gaussian_mem_bytes(text), bytes) << text;
}

}  // namespace
