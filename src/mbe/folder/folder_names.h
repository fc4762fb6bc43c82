// The names of a job folder, listed once: which outputs, claims and other
// files of the jobs exist and what each is, so that reading a folder of
// thousands of jobs looks at no name twice and at no missing name at all.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quindrelax {

// What a name of the folder is, as its listing tells it (a link is not
// followed; unknown where the file system does not say).
enum class EntryKind { none, regular, folder, link, other, unknown };

struct FolderNames {
  std::string dir;
  // False when the folder could not be listed: each name is then looked
  // at by itself when it is asked for.
  bool listed = false;
  std::string why;  // the system's reason, when not listed
  // Every name and what it is, in the order of the names (as bytes), so
  // that the names of one job, asked for one after the other, lie together.
  std::vector<std::pair<std::string, EntryKind>> kinds;
};

// The names of dir ("" the current folder), read in one listing.
FolderNames list_folder(const std::string& dir);

// What name is in the folder: from the listing, or looked at now (lstat)
// when the folder was not listed.
EntryKind entry_kind(const FolderNames& names, const std::string& name);

}  // namespace quindrelax
