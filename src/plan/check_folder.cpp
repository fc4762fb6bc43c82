// The folder beside the run's files: its lock, which another run may hold,
// and fragment files of an earlier run with more fragments (the run
// overwrites frag_0001.gjf to its own count and leaves every later one, so a
// loop over frag_*.gjf would submit them as well).
#include "plan/check_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dialogue/buffers.h"
#include "generate/generate.h"
#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"
#include "tool/text.h"

namespace quindrelax {

namespace {

// The fragment number of a name the run would give a fragment file; 0 for
// any other name. The number is read from the first run of digits and held
// against the name the run makes for it.
int32_t fragment_number(const std::string& name, Field& line) {
  const std::size_t first = name.find_first_of("0123456789");
  if (first == std::string::npos) return 0;
  int32_t n = 0;
  std::size_t i = first;
  while (i < name.size() && is_digit(name[i]) && n <= LAST_NAMED_FRAGMENT) {
    n = n * 10 + (name[i] - '0');
    ++i;
  }
  if (n < 1 || n > LAST_NAMED_FRAGMENT) return 0;
  make_fragment_file_name(line, n);
  return trimmed(line) == name ? n : 0;
}

}  // namespace

void foresee_folder_lock(Field& line, Problems& out) {
  const FolderLock lock = folder_lock_now();
  if (lock == FolderLock::free) return;
  const std::string name(trimmed(line));
  if (lock == FolderLock::held) {
    out.push_back(make_problem(
        ProblemKind::folder_held, name, 0,
        "another run holds the lock of this folder now, so the run would stop with error 30 "
        "before it makes or empties " +
            name + "; wait for that run to end, or run in another folder."));
  } else {
    out.push_back(make_problem(
        ProblemKind::folder_unlockable, name, 0,
        "no way to lock this folder works: the run would lock it through its lock file " +
            std::string(FOLDER_LOCK_FILE) +
            " (the folder may not be listed by every user who may add files to it), which it "
            "can neither make nor open here, so it would stop with error 30 rather than write "
            "unlocked; remove what stands in the lock file's place, or run in a folder you may "
            "list."));
  }
  fatal_io_error(30, UNIT_FRAGMENT_FILE, prepare_file_name(line));
}

void folder_problems(CheckResult& r) {
  if (!r.count_read) return;
  const int32_t written = std::clamp(r.NFRAG, int32_t{0}, LAST_NAMED_FRAGMENT);
  Field line = make_field(LINE_BUFFER_LENGTH);
  std::vector<std::pair<int32_t, std::string>> stale;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int32_t n = fragment_number(name, line);
    if (n > written) stale.emplace_back(n, name);
  }
  if (stale.empty()) return;
  std::sort(stale.begin(), stale.end());
  const std::size_t count = stale.size();
  std::string message = count == 1 ? "the folder holds " + stale.front().second
                                   : "the folder holds " + std::to_string(count) +
                                         " fragment files from " + stale.front().second + " to " +
                                         stale.back().second;
  message += std::string(", numbered above the ") + std::to_string(written) +
             " this run writes; the run leaves " + (count == 1 ? "it" : "them") + " as " +
             (count == 1 ? "it is" : "they are") + ", and a loop over frag_*.gjf would take " +
             (count == 1 ? "it" : "them") + " for this run's.";
  r.problems.push_back(
      make_problem(ProblemKind::stale_fragment_files, stale.front().second, 0, std::move(message)));
}

}  // namespace quindrelax
