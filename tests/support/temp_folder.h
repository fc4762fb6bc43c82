// Test support: a fresh folder of its own for a test, under the system's
// temporary folder, removed with everything in it when the object goes.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
 public:
  // Makes the folder "<temp>/<prefix>-<process>-<n>"; with `enter`, it is the
  // current folder until the object goes. Its mode lets another user reach
  // it (a child that gives up root for permission tests).
  explicit TempFolder(const std::string& prefix = "quindrelax", bool enter = false) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> made{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path base = fs::temp_directory_path();
    for (;;) {
      fs::path candidate =
          base / (prefix + "-" + std::to_string(stamp) + "-" + std::to_string(made++));
      std::error_code error;
      if (fs::create_directory(candidate, error)) {
        path_ = candidate;
        break;
      }
      if (error) throw fs::filesystem_error("temporary folder", candidate, error);
    }
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    if (enter) {
      previous_ = fs::current_path();
      fs::current_path(path_);
      path_ = fs::current_path();  // as the program sees the current folder
    }
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (!previous_.empty()) fs::current_path(previous_, ignored);
    // Folders a test made unreachable, and files it made read-only, are
    // opened up again so that they can be removed; links are not followed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      const fs::file_status status = it->symlink_status(ignored);
      if (status.type() == fs::file_type::directory) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
#if defined(_WIN32)
      if (status.type() == fs::file_type::regular) {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      }
#endif
    }
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder (the current folder's own spelling when entered).
  std::string path() const {
    return path_.string();
  }
  // A name inside the folder, joined with the platform's separator.
  std::string file(const std::string& name) const {
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
