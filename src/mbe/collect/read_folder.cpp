// The manifest of a job folder, read and checked as one step of a command.
#include "mbe/collect/read_folder.h"

#include "mbe/folder/bounded_read.h"
#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest_geometry.h"
#include "mbe/folder/manifest_sets.h"
#include "mbe/slurm/slurm_script.h"
#include "tool/cli.h"
#include "tool/text.h"

namespace quindrelax {

Refused read_job_folder(const std::string& dir, Manifest& manifest) {
  const std::string path = path_in(dir, MANIFEST_NAME);
  std::string error;
  if (!read_manifest(path, manifest, error)) return Refusal{"", std::move(error), ""};
  std::string note;
  error = manifest_sets_problem(manifest, path, &note);
  if (!note.empty()) say_error(note);
  if (!error.empty()) return Refusal{"", std::move(error), ""};
  error = manifest_geometry_problem(manifest, dir, path);
  if (!error.empty()) return Refusal{"", std::move(error), ""};
  return std::nullopt;
}

bool folder_makes_checkpoints(const std::string& dir, const FolderNames& names) {
  // The script is a few kilobytes; a larger file is none of slurm's.
  constexpr std::size_t LARGEST_SCRIPT = 1 << 20;
  const std::string name(SLURM_SCRIPT_NAME);
  if (entry_kind(names, name) == EntryKind::none) return false;
  std::string text, why;
  if (!read_regular_file(path_in(dir, name), LARGEST_SCRIPT, text, why)) return false;
  return script_makes_checkpoints(text);
}

}  // namespace quindrelax
