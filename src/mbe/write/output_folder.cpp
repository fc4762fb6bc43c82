// A new output folder through the standard library's file system calls,
// which make a folder atomically: of two writers, one makes it and the other
// is refused.
#include "mbe/write/output_folder.h"

#include <filesystem>
#include <system_error>

#include "tool/text.h"

namespace quindrelax {

namespace fs = std::filesystem;

bool name_taken(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // A name that cannot even be looked at counts as taken: nothing is made.
  if (ec && ec != std::errc::no_such_file_or_directory) return true;
  return fs::exists(status);
}

Refusal folder_taken(const std::string& path) {
  return {file_line(path), "exists; it may hold the logs of jobs already run, so it is not touched",
          "remove it, or give another folder with --output"};
}

Refused make_output_folder(const std::string& path, OutputFolder& folder) {
  folder = OutputFolder{path, false, {}, {}};
  if (name_taken(path)) return folder_taken(path);
  std::error_code ec;
  if (!fs::create_directory(path, ec)) {
    // Made by another writer in the meantime: taken, as above.
    if (!ec) return folder_taken(path);
    return Refusal{file_line(path), "cannot be made: " + ec.message(),
                   "give --output a new folder in a folder that exists and can be written"};
  }
  folder.made = true;
  return std::nullopt;
}

const std::string& output_file(OutputFolder& folder, const std::string& name) {
  folder.files.push_back(name);
  folder.file_path.assign(folder.path);
  folder.file_path += '/';
  folder.file_path += name;
  return folder.file_path;
}

void forget_last_file(OutputFolder& folder) {
  if (!folder.files.empty()) folder.files.pop_back();
}

bool remove_output(OutputFolder& folder) {
  if (!folder.made) return true;
  std::error_code ec;
  for (const std::string& file : folder.files) fs::remove(folder.path + "/" + file, ec);
  fs::remove(folder.path, ec);  // only when empty: nothing else is lost
  folder.files.clear();
  folder.made = false;
  return !name_taken(folder.path);
}

}  // namespace quindrelax
