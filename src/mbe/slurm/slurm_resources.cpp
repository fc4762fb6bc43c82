// Link 0 lines held against what a Slurm task is given.
#include "mbe/slurm/slurm_resources.h"

#include "tool/cli.h"
#include "mbe/slurm/link0_resources.h"
#include "mbe/slurm/slurm_values.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

void add(std::vector<ResourceWarning>& warnings, const std::string& path, std::string key,
         std::string message) {
  for (ResourceWarning& warning : warnings) {
    if (warning.key == key) {
      if (warning.last_path != path) ++warning.more;
      warning.last_path = path;
      return;
    }
  }
  warnings.push_back({std::move(key), std::move(message), 0, path});
}

std::string given_cpus(const TaskResources& task) {
  return task.cpus > 0 ? "--cpus=" + std::to_string(task.cpus)
                       : std::string("without --cpus Slurm gives each task 1 processor");
}

std::string given_mem(const TaskResources& task) {
  return "--mem=" + task.mem_text + " (" + format_size(task.mem_bytes) + ")";
}

// The %mem to set for a task of mem bytes: a tenth of it left to Gaussian's
// own needs beyond %mem (its programs, buffers, I/O), and at least 512 MiB
// from 1 GiB on; in MB (MiB, as Gaussian reads it), rounded down to 100 MB
// (to 1 MB below 100 MB).
std::string suggested_mem(uint64_t mem) {
  constexpr uint64_t MIB = 1024 * 1024;
  uint64_t room = mem / 10;
  if (mem >= 1024 * MIB && room < 512 * MIB) room = 512 * MIB;
  uint64_t mib = (mem - room) / MIB;
  if (mib >= 100) mib -= mib % 100;
  if (mib == 0) mib = 1;
  return "%mem=" + std::to_string(mib) + "MB";
}

}  // namespace

void check_link0_resources(const TaskResources& task, const std::string& path,
                           std::string_view input, std::vector<ResourceWarning>& warnings) {
  const std::vector<Link0Setting> settings = link0_resources(input);
  const int64_t cpus = task.cpus > 0 ? task.cpus : 1;
  bool names_processors = false, names_memory = false;
  for (const Link0Setting& setting : settings) {
    const std::string place = file_place(path, setting.line);
    if (setting.kind == Link0Kind::processors) {
      names_processors = true;
      if (!setting.value || static_cast<int64_t>(*setting.value) == cpus) continue;
      const bool more = static_cast<int64_t>(*setting.value) > cpus;
      add(warnings, path, "p" + setting.text,
          place + setting.text + ", but " + given_cpus(task) + ": Gaussian would use " +
              (more ? "more" : "fewer") + " processors than Slurm gives it");
    } else {
      names_memory = true;
      // Below --mem is as it should be: Gaussian needs room beyond %mem.
      if (task.mem_bytes == 0 || !setting.value ||
          *setting.value <= task.mem_bytes - task.mem_bytes / 10) {
        continue;
      }
      add(warnings, path, "m" + setting.text,
          place + setting.text + " (" + format_size(*setting.value) + "), more than 90% of " +
              given_mem(task) + ": Gaussian needs memory beyond %mem, and Slurm stops a task " +
              "that uses more than --mem: set " + suggested_mem(task.mem_bytes));
    }
  }
  if (!names_memory && task.mem_bytes > 0) {
    add(warnings, path, "m",
        file_place(path) + "no %mem line, but " + given_mem(task) +
            ": Gaussian would use its own small default and leave the rest idle: set " +
            suggested_mem(task.mem_bytes));
  }
  if (!names_processors && cpus > 1) {
    add(warnings, path, "p",
        file_place(path) + "no %nprocshared line, but --cpus=" + std::to_string(cpus) +
            ": Gaussian would use fewer processors than Slurm gives it");
  }
}

void print_resource_warnings(const std::vector<ResourceWarning>& warnings) {
  for (const ResourceWarning& warning : warnings) {
    std::string line = "warning: " + warning.message;
    if (warning.more > 0) {
      line += " (and " + std::to_string(warning.more) + " more job file" +
              (warning.more > 1 ? "s" : "") + " alike)";
    }
    say_error(line);
  }
}

}  // namespace quindrelax
