#!/usr/bin/env bash
# Real Gaussian inputs: installs ASE, the independent reader the realdata test
# holds the program against, builds the program and quindrelax-plan in a
# folder of this step's own and runs the tests labelled realdata (the
# program's reading of the inputs, and the molecules of quindrelax-plan
# against ASE's neighbour list).
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh

packages=(cmake g++ make libgtest-dev python3 python3-ase)
install_missing "${packages[@]}"

build="${QUINDRELAX_REALDATA_BUILD:-build-realdata}"
cmake -S . -B "$build" -DQUINDRELAX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quindrelax quindrelax-plan >/dev/null

# Here a missing ASE is a failure, not a skip; and a build without the test
# (no data folder found) fails too.
QUINDRELAX_REALDATA_REQUIRE_ASE=1 \
  ctest --test-dir "$build" -L realdata --output-on-failure --no-tests=error </dev/null
