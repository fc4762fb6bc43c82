// The folder a command writes its files into: a new one, made by the
// command, so that nothing already there (the logs of hours of computing)
// can be touched; and taken away again, with what was written into it, when
// the writing fails part-way.
#pragma once

#include <string>
#include <vector>

#include "tool/refusal.h"

namespace quindrelax {

// A folder made by this process and the files it has put there so far
// (their names, short enough to need no storage of their own).
struct OutputFolder {
  std::string path;
  bool made = false;
  std::vector<std::string> files;
  std::string file_path;  // of the last file asked for
};

// True when something (a folder, a file, a link, even one that leads
// nowhere) has the name.
bool name_taken(const std::string& path);

// The refusal of a name that is taken: the folder may hold the logs of jobs
// already run, so it is not touched.
Refusal folder_taken(const std::string& path);

// Makes the folder; a refusal when the name is taken (nothing is touched
// then) or the folder cannot be made.
Refused make_output_folder(const std::string& path, OutputFolder& folder);

// The path of a file in the folder, remembered as one to take away on
// failure; valid until the next call.
const std::string& output_file(OutputFolder& folder, const std::string& name);

// The last file asked for was never made by this process: its name was
// taken (by another process's file, in the folder this one made) when it
// came to be made. It is left where it is when the folder is taken away.
void forget_last_file(OutputFolder& folder);

// Removes the files written and the folder, when this process made it; the
// folder only when nothing else is left in it. True when the folder is gone
// (or was never made).
bool remove_output(OutputFolder& folder);

}  // namespace quindrelax
