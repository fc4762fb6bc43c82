// Entry point: --help and --version, else the start-up settings, the
// dialogue, the normal end.
#include <cstring>
#include <string_view>

#include "dialogue/dialogue.h"
#include "textio/errors.h"
#include "textio/records.h"
#include "textio/units.h"

#ifndef QUINDRELAX_VERSION
#define QUINDRELAX_VERSION "1.0.0"
#endif

using namespace quindrelax;

namespace {

const char* const help_text =
    "Usage: quindrelax [< ANSWERS]\n"
    "Write a Gaussian input for each fragment of a molecular system: read the whole\n"
    "system from a Gaussian input file, ask how many fragments there are and which\n"
    "atoms form each, and write frag_0001.gjf, frag_0002.gjf, ... in the current\n"
    "folder from its template.gjf, each line holding [GEOMETRY] replaced by the\n"
    "atom lines of the fragment.\n"
    "\n"
    "The answers are read from standard input, one line each, typed or redirected:\n"
    "the path of the whole-system file, the number of fragments, then one atom list\n"
    "per fragment (such as 1,7-12,19), or 'a N' for fragments of N atoms each, and\n"
    "a last line for the final pause.\n"
    "\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "Exit status: 0 when the files are written; the number of the run error when\n"
    "the run stops on one (its report on standard error).\n"
    "See quindrelax(1).\n";

const char* const version_text =
    "quindrelax " QUINDRELAX_VERSION
    "\n"
    "Copyright (C) 2026 the quindrelax developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The text for a first argument of --help or --version, else none: with no
// argument, or any other, the program runs its dialogue.
const char* answer_of(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return nullptr;
  if (std::strcmp(argv[1], "--help") == 0) return help_text;
  if (std::strcmp(argv[1], "--version") == 0) return version_text;
  return nullptr;
}

// The text on the console, one record a line, as the program writes every
// line (CR LF); a write that fails is the run error of any console write.
void print(const char* text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    write_record(console_output(), rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  start_up(argc, argv);
  if (const char* text = answer_of(argc, argv)) {
    print(text);
    normal_end();
  }
  run_dialogue();
  normal_end();
}
