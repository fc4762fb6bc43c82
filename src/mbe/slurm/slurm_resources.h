// Warnings for job files whose Link 0 lines ask for more or fewer
// processors or memory than the Slurm task is given: Gaussian would then
// crowd the processors it shares, leave some idle, or be stopped for its
// memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

// What one Slurm task is given: processors (--cpus; Slurm's one when not
// asked) and memory in bytes (0: not asked, or all of the node's).
struct TaskResources {
  int64_t cpus = 0;  // 0: not asked
  uint64_t mem_bytes = 0;
  std::string mem_text;  // --mem as given
};

// One warning, and how many other job files say the same.
struct ResourceWarning {
  std::string key;        // what makes two files say the same
  std::string message;    // of the first file that says it
  int64_t more = 0;       // other files that say it
  std::string last_path;  // the last file counted, so that a file counts once
};

// The warnings of one job file (its path for messages, its bytes), added to
// those of the files before it.
void check_link0_resources(const TaskResources& task, const std::string& path,
                           std::string_view input, std::vector<ResourceWarning>& warnings);

// "quindrelax-mbe: warning: ..." on standard error, one line each.
void print_resource_warnings(const std::vector<ResourceWarning>& warnings);

}  // namespace quindrelax
