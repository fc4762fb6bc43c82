// The command-line conventions shared by the companion programs.
#include "tool/cli.h"

#include "tool/program_name.h"

namespace quindrelax {

#ifndef QUINDRELAX_VERSION
#define QUINDRELAX_VERSION "1.0.0"
#endif

namespace {

const char* running_program = "quindrelax";
// getopt_long names the program by argv[0]; this copy outlives the call.
char option_name[64];

}  // namespace

const char* quindrelax_version() {
  return QUINDRELAX_VERSION;
}

void name_program(char** argv, const char* name) {
  running_program = name;
  std::string_view n(name);
  n = n.substr(0, sizeof option_name - 1);
  n.copy(option_name, n.size());
  option_name[n.size()] = '\0';
  if (argv != nullptr && argv[0] != nullptr) name_program_for_options(argv, option_name);
}

const char* program_name() {
  return running_program;
}

void write_out(FILE* stream, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

void say_error(std::string_view message) {
  std::string line = std::string(running_program) + ": ";
  line += message;
  line += '\n';
  write_out(stderr, line);
}

int usage_error(std::string_view command, std::string_view message) {
  if (!message.empty()) say_error(message);
  std::string hint = "Try '" + std::string(running_program);
  if (!command.empty()) hint += " " + std::string(command);
  hint += " --help' for more information.\n";
  write_out(stderr, hint);
  return EXIT_USAGE;
}

int print_version() {
  write_out(stdout, std::string(running_program) + " (quindrelax) " + quindrelax_version() + "\n" +
                        "Copyright (C) 2026 the quindrelax developers\n"
                        "License MIT: <https://opensource.org/licenses/MIT>.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n");
  return finish(0);
}

int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    say_error("write error on standard output");
    return 2;
  }
  return status;
}

}  // namespace quindrelax
