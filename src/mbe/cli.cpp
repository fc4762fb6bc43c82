// The command-line conventions shared by the commands of quindrelax-mbe.
#include "mbe/cli.h"

#ifndef QUINDRELAX_MBE_VERSION
// Writes the messages, hints and version text of the commands and settles their exit status.
// write_out does not report a failed write, so output on stdout has to be followed by finish,
// which checks the stream. The version here applies only when the build defines none.
#define QUINDRELAX_MBE_VERSION "1.0.0"
#endif

const char* mbe_version() { return QUINDRELAX_MBE_VERSION; }

void write_out(FILE* stream, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

void say_error(std::string_view message) {
  std::string line = std::string(MBE_PROGRAM) + ": ";
  line += message;
  line += '\n';
  write_out(stderr, line);
}

int usage_error(std::string_view command, std::string_view message) {
  if (!message.empty()) say_error(message);
  std::string hint = "Try '" + std::string(MBE_PROGRAM);
  if (!command.empty()) hint += " " + std::string(command);
  hint += " --help' for more information.\n";
  write_out(stderr, hint);
  return EXIT_USAGE;
}

int print_version() {
  write_out(stdout, std::string(MBE_PROGRAM) + " (quindrelax) " + mbe_version() + "\n" +
                        "Copyright (C) 2026 the quindrelax developers\n"
                        "License MIT: <https://opensource.org/licenses/MIT>.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n");
  return finish(0);
}

int finish(int status) {
  // The flush reports a failure in writing what is still buffered, and ferror remembers one from
  // an earlier write. Either replaces the status passed in, even a nonzero one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    say_error("write error on standard output");
    return 2;
  }
  return status;
}
