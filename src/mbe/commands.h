// The commands of quindrelax-mbe, one unit each. Each takes the arguments
// after the command word (argv[0] is the command word itself), parses its own
// options and returns the exit status.
#pragma once

namespace quindrelax {

int write_command(int argc, char** argv);
int collect_command(int argc, char** argv);
int status_command(int argc, char** argv);
int slurm_command(int argc, char** argv);

}  // namespace quindrelax
