// The name the option parser gives the program in its messages.
#pragma once

#include <cstdlib>

namespace quindrelax {

// getopt_long names the program by argv[0] with glibc and by the C runtime's
// own copy of the arguments (__argv) with MinGW-w64; both get `name`, so that
// its messages read "NAME: ..." like every other, however it was started.
inline void name_program_for_options(char** argv, char* name) {
  argv[0] = name;
#ifdef _WIN32
  if (__argv != nullptr) __argv[0] = name;
#endif
}

}  // namespace quindrelax
