// The names of a job folder, listed once.
#include "mbe/folder/folder_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tool/text.h"

namespace quindrelax {

namespace {

EntryKind kind_of(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
      return EntryKind::none;
    case std::filesystem::file_type::regular:
      return EntryKind::regular;
    case std::filesystem::file_type::directory:
      return EntryKind::folder;
    case std::filesystem::file_type::symlink:
      return EntryKind::link;
    case std::filesystem::file_type::unknown:
      return EntryKind::unknown;
    default:
      return EntryKind::other;
  }
}

// A name as the listing keeps it: on Windows, whose file systems take a
// name in any case, in lower case, as every name asked for is.
std::string listed_name(std::string name) {
#ifdef _WIN32
  for (char& c : name) c = ascii_lower(c);
#endif
  return name;
}

}  // namespace

FolderNames list_folder(const std::string& dir) {
  FolderNames names;
  names.dir = dir;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
  if (ec) {
    names.why = ec.message();
    return names;
  }
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The type the listing gave (a link as a link); asked of the system
    // only where the listing does not tell it.
    const std::filesystem::directory_entry& entry = *it;
    std::error_code type_ec;
    EntryKind kind = EntryKind::other;
    if (entry.is_symlink(type_ec))
      kind = EntryKind::link;
    else if (entry.is_regular_file(type_ec))
      kind = EntryKind::regular;
    else if (entry.is_directory(type_ec))
      kind = EntryKind::folder;
    if (type_ec) kind = EntryKind::unknown;
    names.kinds.emplace_back(listed_name(entry.path().filename().string()), kind);
  }
  if (ec) {
    // A listing cut short tells nothing of the names it did not reach.
    names.why = ec.message();
    names.kinds.clear();
    return names;
  }
  std::sort(names.kinds.begin(), names.kinds.end());
  names.listed = true;
  return names;
}

EntryKind entry_kind(const FolderNames& names, const std::string& name) {
  if (names.listed) {
    const std::string key = listed_name(name);
    const auto found = std::lower_bound(names.kinds.begin(), names.kinds.end(), key,
                                        [](const std::pair<std::string, EntryKind>& entry,
                                           const std::string& n) { return entry.first < n; });
    return found == names.kinds.end() || found->first != key ? EntryKind::none : found->second;
  }
  std::error_code ec;
  const std::filesystem::path path =
      names.dir.empty() ? std::filesystem::path(name) : std::filesystem::path(names.dir) / name;
  // A name that cannot be looked at counts as none, as a missing one.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  if (!std::filesystem::exists(status)) return EntryKind::none;
  return kind_of(status.type());
}

}  // namespace quindrelax
