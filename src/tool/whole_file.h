// A file read whole into memory, as the commands of quindrelax-mbe read
// their manifests, job files and charges.
#pragma once

#include <string>

namespace quindrelax {

// Reads the bytes of the file at path into text (replacing what it held).
// On failure returns false with why set to the system's reason.
bool read_whole_file(const std::string& path, std::string& text, std::string& why);

}  // namespace quindrelax
