#!/usr/bin/env bash
# The Slurm array script of quindrelax-mbe on a real Slurm: installs the
# Slurm daemons, MUNGE and shellcheck, builds quindrelax-mbe in a folder of
# this step's own and runs the tests that need them. The cluster test starts
# its own munged, slurmctld and slurmd (as root, on free ports, in a folder
# of its own) and stops them by their process ids.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh

packages=(cmake g++ make libgtest-dev python3 slurm-wlm munge shellcheck)
start=$(date +%s)
install_missing "${packages[@]}"
echo "packages: $(( $(date +%s) - start )) s"

build="${QUINDRELAX_SLURM_BUILD:-build-slurm}"
cmake -S . -B "$build" -DQUINDRELAX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quindrelax-mbe >/dev/null

# Here daemons that cannot start and a missing shellcheck are failures, not
# skips.
QUINDRELAX_REQUIRE_SLURM=1 \
  ctest --test-dir "$build" -L 'slurm|shellcheck' --output-on-failure --no-tests=error </dev/null
