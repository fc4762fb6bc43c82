// quindrelax-mbe: the jobs of a many-body expansion of the fragments that a
// quindrelax run defines, and their energies collected back.
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "tool/cli.h"
#include "tool/text.h"
#include "mbe/commands.h"
#include "textio/errors.h"

using namespace quindrelax;

namespace {

const char* const usage_text =
    "Usage: quindrelax-mbe COMMAND [OPTION]... [ARGUMENT]...\n"
    "The many-body expansion of the fragments that the answers of a quindrelax run\n"
    "define: one Gaussian job per monomer, dimer, trimer ..., a Slurm job array to\n"
    "run them, and the many-body energies collected from Gaussian's output.\n"
    "\n"
    "Commands:\n"
    "  write     write the job files and jobs.tsv into a new folder (answers on\n"
    "            standard input, template.gjf in the current folder)\n"
    "  slurm     write the Slurm job array script that runs the jobs of a folder\n"
    "  status    the state of every job of a folder: done, failed, running, not started\n"
    "  collect   the many-body energies from the jobs' Gaussian output\n"
    "\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "'quindrelax-mbe COMMAND --help' describes the options of a command.\n"
    "Exit status: 0 done; 2 failed (a reason on standard error); 64 a usage error.\n"
    "See quindrelax-mbe(1).\n";

int run(int argc, char** argv) {
  name_program(nullptr, MBE_PROGRAM);
  if (argc < 2) return usage_error("", "missing command: write, slurm, status or collect");
  const std::string_view command = argv[1];
  if (command == "--help") {
    write_out(stdout, usage_text);
    return finish(0);
  }
  if (command == "--version") return print_version();
  // The commands parse their own options from the arguments after the
  // command word.
  if (command == "write") return write_command(argc - 1, argv + 1);
  if (command == "slurm") return slurm_command(argc - 1, argv + 1);
  if (command == "status") return status_command(argc - 1, argv + 1);
  if (command == "collect") return collect_command(argc - 1, argv + 1);
  if (!command.empty() && command[0] == '-') {
    return usage_error("", "the command comes first: write, slurm, status or collect");
  }
  return usage_error(
      "", "unknown command " + single_quoted(command) + ": write, slurm, status or collect");
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_limit();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    say_error("memory exhausted");
    return 2;
  } catch (const RunStop& stop) {
    // A run error of the library outside a command's own handling.
    say_error(report_line(stop));
    return 2;
  }
}
