// The manifest of a job folder, read and checked as one step of a command.
#include "mbe/collect/read_folder.h"

#include "mbe/folder/job_state.h"
#include "mbe/folder/manifest_geometry.h"
#include "mbe/folder/manifest_sets.h"
#include "tool/cli.h"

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

}  // namespace quindrelax
