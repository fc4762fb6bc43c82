// What a Gaussian input asks of the machine in its Link 0 lines: the
// processors (%nprocshared, or its older name %nproc) and the memory (%mem)
// of each step, so that they can be held against what Slurm gives a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindrelax {

enum class Link0Kind { processors, memory };

struct Link0Setting {
  Link0Kind kind = Link0Kind::processors;
  int64_t line = 0;               // from 1
  std::string text;               // the line as written, trailing blanks dropped
  std::optional<uint64_t> value;  // processors, or bytes; nothing when unreadable
};

// The %nprocshared, %nproc and %mem lines of an input (any case), in order,
// with their values read.
std::vector<Link0Setting> link0_resources(std::string_view input);

}  // namespace quindrelax
