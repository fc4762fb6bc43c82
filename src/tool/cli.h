// What every companion program shares on the command line: the GNU
// conventions (usage errors with status 64 on standard error, --help and
// --version on standard output, a checked flush), the program's name in its
// messages and the version of the suite.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quindrelax {

inline constexpr int EXIT_USAGE = 64;
inline constexpr const char* PLAN_PROGRAM = "quindrelax-plan";
inline constexpr const char* MBE_PROGRAM = "quindrelax-mbe";

// The version of the suite ("1.0.0"), as --version and jobs.tsv give it.
const char* quindrelax_version();

// Names the running program (PLAN_PROGRAM, MBE_PROGRAM) in every message
// below and in the option parser's own; its entry point calls it first.
void name_program(char** argv, const char* name);
// The name given to name_program ("quindrelax" before it is called).
const char* program_name();

// Writes text to a stream as it is.
void write_out(FILE* stream, std::string_view text);

// "PROGRAM: MESSAGE" (when not empty) and the pointer to --help of COMMAND
// ("PROGRAM COMMAND --help"; the program's own without one) on standard
// error; returns EXIT_USAGE.
int usage_error(std::string_view command, std::string_view message);

// "PROGRAM: MESSAGE" on standard error.
void say_error(std::string_view message);

// The --version text on standard output; returns finish(0).
int print_version();

// Standard output flushed and checked: output that cannot be written is a
// failure (status 2), not a silent success. Otherwise returns status.
int finish(int status);

}  // namespace quindrelax
