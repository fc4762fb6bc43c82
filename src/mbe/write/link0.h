// The Link 0 lines of a template that name files: those a job writes
// (%Chk, %RWF, %Int, %D2E, %SChk) are made the job's own, so that jobs run
// side by side share none; %OldChk is only read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chem/link0.h"

namespace quindrelax {

// One part of the value of a written file's line, in order: kept as it is
// (a directory, ending in "/", where Gaussian makes its own files; a size
// such as 60GB or -1 in a list of several files), or a file, which becomes
// the job's own: its stem and the extension the template gave it.
struct Link0Part {
  std::string text;  // kept: as written; file: the extension (".rwf", or empty)
  bool file = false;
  // file: what comes between the stem and the extension, so that files of
  // two keys with one extension (%Chk=a.chk, %SChk=b.chk) stay two files:
  // "_schk" for any key but %Chk when another key's file has the extension.
  std::string qualifier{};
};

// The parts of a written file's value, split at commas (the form
// "%RWF=/a/x,60GB,/b/y,-1" of several files). A %Chk without an extension
// gets ".chk", as Gaussian names it.
std::vector<Link0Part> link0_parts(const Link0Line& line);

// The key of a written file's line, in lower case ("rwf").
std::string link0_key(std::string_view head);

// The value with each file part the job's own: STEM, its qualifier and the
// extension, with _K before the extension for the K-th of several files.
std::string own_link0_value(const std::vector<Link0Part>& parts, std::string_view stem);

}  // namespace quindrelax
