// The run from the path to the fragment files as one loop: the path loop,
// the whole-system file, the count and the definitions, the fragment file
// stage. The program goes through it with its prompts and files; the
// companions replay the same run through it with watchers of their own.
#pragma once

#include <cstdint>

#include "fragments/fragments.h"
#include "generate/generate.h"
#include "geometry/geometry.h"
#include "textio/fields.h"
#include "textio/records.h"
#include "textio/units.h"

namespace quindrelax {

// Runs the stages in their fixed order on the run's buffers and tables.
// `watch` is called
//   watch.ask_path(attempt)         before path answer `attempt` (from 1) is
//                                   read; the program prompts at the first
//   watch.path_not_found(line)      after a path that names no existing file,
//                                   or a folder: the loop asks again
//   watch.open_system(line)         when the line buffer holds a path found,
//                                   before the file is opened on unit 10
//   watch.read_elsewhere(line)      (optional) true when the watcher has read
//                                   the file itself into NTMP and atoms (a
//                                   companion's reader of another format);
//                                   the file is then neither opened nor read
//   watch.atoms_read(file, atoms)   after the atoms are read, the file still
//                                   open (read_whole_system)
//   watch.system_read()             after the file is closed
//   watch.ask, counted, answer      by the definition loop (define_fragments)
//   watch.begin_files(NFRAG),       by the fragment file stage
//   watch.fragment_file(k)          (write_fragment_files)
// A watcher without fragment_file ends the run after the definitions: the
// stage is the program's and check's, not every companion's. A template
// parameter, so the program's loops compile as they read, with no indirect
// call per line.
template <class Watch>
void run_stages(Field& line, Field& definition, int32_t& NTMP, AtomTable& atoms, int32_t& NFRAG,
                FragmentTable& fragments, Watch& watch) {
  // The path loop.
  Channel& in = console_input();
  for (int32_t attempt = 1;; ++attempt) {
    watch.ask_path(attempt);
    read_record(in, line);
    if (file_exists(line)) break;
    watch.path_not_found(line);
  }

  // The whole-system file. A companion's watcher may read a file of
  // another format itself (read_elsewhere returns true then).
  watch.open_system(line);
  bool read_elsewhere = false;
  if constexpr (requires { watch.read_elsewhere(line); })
    read_elsewhere = watch.read_elsewhere(line);
  if (!read_elsewhere) {
    open_existing(UNIT_SYSTEM_FILE, line);
    read_whole_system(line, NTMP, atoms, watch);
  }
  watch.system_read();

  // The count and the definitions.
  define_fragments(line, definition, NTMP, NFRAG, fragments, watch);

  // The fragment file stage.
  if constexpr (requires { watch.fragment_file(int32_t{1}); }) {
    write_fragment_files(line, NFRAG, watch);
  }
}

}  // namespace quindrelax
