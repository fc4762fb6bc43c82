// The claim of a job held by a task of the Slurm array script.
#include "mbe/folder/job_claim.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "tool/text.h"
#include "tool/whole_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quindrelax {

namespace {

constexpr std::string_view HOLDER_PREFIX = "holder.";

struct ClaimNote {
  std::string slurm_job, array_task, host, lock;
  int64_t until = 0;
};

ClaimNote read_note(std::string_view text) {
  ClaimNote note;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "slurm_job") note.slurm_job = value;
    if (key == "array_task") note.array_task = value;
    if (key == "host") note.host = value;
    if (key == "lock") note.lock = value;
    if (key == "until") std::from_chars(value.data(), value.data() + value.size(), note.until);
  }
  return note;
}

// Whether the holder's flock on the note is gone (the task that held it
// ended): a shared lock is had at once. A shared lock, so that two readers
// never keep each other from seeing a claim; a holder takes its exclusive
// lock before its note can be seen. False when locks cannot tell.
bool lock_released(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool released = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);  // releases the shared lock with the descriptor
  return released;
#endif
}

}  // namespace

std::optional<std::string> job_claim_holder(const std::string& dir, std::string_view stem) {
  std::filesystem::path claim = std::filesystem::path(dir.empty() ? "." : dir);
  claim /= std::string(stem) + ".claim";
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(claim, ec))) {
    return std::nullopt;
  }
  // The holder of the highest number that has a note holds the claim.
  int64_t top = 0;
  for (const auto& entry : std::filesystem::directory_iterator(claim, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(HOLDER_PREFIX)) continue;
    int64_t number = 0;
    const char* begin = name.data() + HOLDER_PREFIX.size();
    const auto [ptr, parse] = std::from_chars(begin, name.data() + name.size(), number);
    if (parse != std::errc() || ptr != name.data() + name.size() || number <= top) continue;
    // A note is a regular file (a link or a FIFO is none: nothing blocks).
    if (!std::filesystem::is_regular_file(
            std::filesystem::symlink_status(entry.path() / "note", ec))) {
      continue;
    }
    top = number;
  }
  if (top == 0) return std::nullopt;
  const std::string note_path =
      (claim / (std::string(HOLDER_PREFIX) + std::to_string(top)) / "note").string();
  std::string text, why;
  if (!read_whole_file(note_path, text, why)) return std::nullopt;
  const ClaimNote note = read_note(text);
  if (note.lock == "flock" && lock_released(note_path)) return std::nullopt;
  if (note.until > 0 && static_cast<int64_t>(std::time(nullptr)) > note.until) return std::nullopt;
  std::string holder = "Slurm job " + (note.slurm_job.empty() ? "?" : note.slurm_job);
  if (!note.array_task.empty()) holder += " (task " + note.array_task + ")";
  if (!note.host.empty()) holder += " on " + note.host;
  return c_name(holder);
}

}  // namespace quindrelax
