// What the two operating-system files share, kept once in os_common.cpp;
// private to the operating-system layer (os_posix.cpp, os_windows_process.cpp).
#pragma once

#include <span>
#include <string>

#include "textio/os.h"

namespace quindrelax {

// Implemented by each platform file for os_set_floating_point: rounding to
// nearest, every exception masked and subnormals kept, through the
// platform's own floating-point controls.
void os_set_platform_floating_point();

// The readable form of a mangled routine name, or the name as it stands when
// it does not demangle.
std::string os_readable_name(const std::string& mangled);

// The files that standard input, output and error are, where they are
// regular files, noted by os_open_standard_streams; a fragment file may be
// none of them.
void os_note_standard_file(const FileIdentity& identity);
std::span<const FileIdentity> os_standard_files();

}  // namespace quindrelax
