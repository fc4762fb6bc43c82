// quindrelax-mbe slurm: writes DIR/jobs.sbatch, the Slurm job array that runs
// the jobs of DIR/jobs.tsv, and prints the command that submits it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tool/cli.h"
#include "mbe/commands.h"
#include "mbe/folder/manifest.h"
#include "mbe/slurm/slurm_options.h"
#include "mbe/slurm/slurm_resources.h"
#include "mbe/slurm/slurm_script.h"
#include "mbe/slurm/slurm_values.h"
#include "tool/refusal.h"
#include "tool/text.h"
#include "tool/whole_file.h"

namespace quindrelax {

namespace {

std::string in_folder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string reason_of(int error) {
  return std::strerror(error);
}

// The script is there already; --force replaces it.
Refusal script_exists(const std::string& path) {
  return {"", c_name(path) + " exists", "give --force to replace it"};
}

// Writes text as path: whole into a file of its own beside it, then moved
// into place, so that an interrupted write leaves no half script to submit.
// Without replace, a file already at path is kept (the move is a hard link,
// which fails on an existing name). A refusal for a file that cannot be
// made or written, or that is there already.
Refused write_whole(const std::string& path, std::string_view text, bool replace) {
  const std::string temporary = path + ".new";
  std::remove(temporary.c_str());
  // Binary: the script runs under bash on the cluster, which takes a CR
  // before each line feed for part of the line, so Windows writes LF too.
  std::FILE* out = std::fopen(temporary.c_str(), "wbx");
  if (out == nullptr)
    return Refusal{file_line(temporary), "cannot be created: " + reason_of(errno), ""};
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int write_error = errno;
  if (std::fclose(out) != 0 || !written) {
    const int saved = written ? errno : write_error;
    std::remove(temporary.c_str());
    return Refusal{file_line(temporary), "cannot be written: " + reason_of(saved), ""};
  }
  std::error_code ec;
  if (replace) {
    std::filesystem::rename(temporary, path, ec);
  } else {
    std::filesystem::create_hard_link(temporary, path, ec);
    std::remove(temporary.c_str());
  }
  if (ec == std::errc::file_exists) return script_exists(path);
  if (ec) {
    std::remove(temporary.c_str());
    return Refusal{file_line(path), "cannot be written: " + ec.message(), ""};
  }
  return std::nullopt;
}

// The script runs in DIR and names no folder; a program named by a
// relative path is the one of the folder the command was given in, so the
// script names it by its path from DIR.
Refused path_from_folder(std::string& program, std::string_view option, const std::string& folder) {
  if (program.find('/') == std::string::npos || program.front() == '/') return std::nullopt;
  std::error_code ec;
  const std::string given = program;
  const std::filesystem::path from_folder =
      std::filesystem::relative(std::filesystem::absolute(given, ec), folder, ec);
  program = from_folder.generic_string();
  if (ec || program.empty() || has_control_character(program)) {
    return Refusal{std::string(option),
                   "the path of " + single_quoted(given) + " from " + single_quoted(folder) +
                       " cannot be written safely",
                   ""};
  }
  if (program.find('/') == std::string::npos) program = "./" + program;
  return std::nullopt;
}

}  // namespace

int slurm_command(int argc, char** argv) {
  SlurmOptions request;
  const int parsed = parse_slurm_options(argc, argv, request);
  if (parsed >= 0) return parsed;
  SlurmScript& script = request.script;
  script.version = quindrelax_version();

  Manifest manifest;
  if (std::string error;
      !read_manifest(in_folder(request.folder, MANIFEST_NAME), manifest, error)) {
    return refuse({"", error, ""});
  }
  std::error_code ec;
  if (const Refused r = path_from_folder(script.program.front(), "--program", request.folder))
    return refuse(*r);
  if (!script.formchk.empty()) {
    if (const Refused r = path_from_folder(script.formchk.front(), "--formchk", request.folder))
      return refuse(*r);
  }
  script.width = job_number_width(manifest.rows.size());
  script.shape = array_shape(static_cast<int64_t>(manifest.rows.size()), request.jobs_per_task);

  if (script.shape.tasks > SLURM_DEFAULT_MAX_TASKS) {
    say_error("warning: " + std::to_string(script.shape.tasks) +
              " tasks: Slurm's default MaxArraySize (1001) allows at most " +
              std::to_string(SLURM_DEFAULT_MAX_TASKS) +
              "; sbatch refuses the array unless the cluster allows more (a larger "
              "--jobs-per-task gives fewer tasks)");
  }
  const std::string target = in_folder(request.folder, SLURM_SCRIPT_NAME);
  if (!request.force &&
      std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found) {
    return refuse(script_exists(target));
  }

  // Every job file must be there; what their Link 0 lines ask for is held
  // against what a task is given.
  TaskResources task;
  task.cpus = script.cpus;
  task.mem_text = script.mem;
  if (!script.mem.empty()) task.mem_bytes = *slurm_mem_bytes(script.mem);
  std::vector<ResourceWarning> warnings;
  std::string input, why;
  for (const ManifestRow& row : manifest.rows) {
    const std::string path = in_folder(request.folder, row.file);
    if (!read_whole_file(path, input, why))
      return refuse({file_line(path), "cannot be read: " + why, ""});
    check_link0_resources(task, path, input, warnings);
  }
  print_resource_warnings(warnings);

  if (const Refused r = write_whole(target, format_slurm_script(script), request.force)) {
    return refuse(*r);
  }
  write_out(stdout, "cd " + shell_word(request.folder) + " && sbatch " +
                        std::string(SLURM_SCRIPT_NAME) + "\n");
  return finish(0);
}

}  // namespace quindrelax
