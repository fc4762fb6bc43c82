// What every command of quindrelax-mbe shares on the command line: the GNU
// conventions of the companions (usage errors with status 64 on standard
// error, --help and --version on standard output, a checked flush).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline constexpr int EXIT_USAGE = 64;
inline constexpr const char* MBE_PROGRAM = "quindrelax-mbe";

// The version of quindrelax-mbe ("1.0.0"), as --version and jobs.tsv give it.
const char* mbe_version();

// Writes text to a stream as it is.
void write_out(FILE* stream, std::string_view text);

// "quindrelax-mbe: MESSAGE" (when not empty) and the pointer to --help of
// COMMAND ("quindrelax-mbe COMMAND --help"; the program's own without one)
// on standard error; returns EXIT_USAGE.
int usage_error(std::string_view command, std::string_view message);

// "quindrelax-mbe: MESSAGE" on standard error.
void say_error(std::string_view message);

// The --version text on standard output; returns finish(0).
int print_version();

// Standard output flushed and checked: output that cannot be written is a
// failure (status 2), not a silent success. Otherwise returns status.
int finish(int status);
