// A file written whole: the bytes of a new file, and a write that cannot be
// completed reported, on every platform.
#pragma once

#include <string>
#include <string_view>

namespace quindrelax {

// Creates (or empties) the file at path and writes bytes as its whole
// content. Returns 0, or the errno of the failure (EFBIG where fewer bytes
// reached the file than were written: the C runtime of Windows closes a
// file cut short by a size limit without a word).
int write_new_file(const std::string& path, std::string_view bytes);

// Makes the file at path, which must not exist yet (a file of a folder this
// process has just made), with bytes as its whole content: one exclusive
// open, one write and one close on POSIX. Returns 0, or the errno of the
// failure (EEXIST for a name already taken, even by a dangling link).
int write_fresh_file(const std::string& path, std::string_view bytes);

}  // namespace quindrelax
