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

}  // namespace quindrelax
