#!/usr/bin/env bash
# The field's programs as oracles of quindrelax-mbe: installs Debian's
# python3-cclib (Gaussian logs read again), psi4 (its many-body driver) and
# python3-pandas (jobs.tsv read as a data frame), librsvg2-bin (rsvg-convert
# renders the pictures of collect --plot),
# builds quindrelax-mbe in a folder of this step's own and runs the tests
# labelled oracle, where a missing oracle is a failure, not a skip.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh

packages=(cmake g++ make libgtest-dev python3 python3-cclib psi4 python3-pandas librsvg2-bin)
install_missing "${packages[@]}"

build="${QUINDRELAX_ORACLES_BUILD:-build-oracles}"
cmake -S . -B "$build" -DQUINDRELAX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quindrelax quindrelax-mbe >/dev/null

QUINDRELAX_MBE_REQUIRE_ORACLES=1 \
  ctest --test-dir "$build" -L oracle -j"$(nproc)" --output-on-failure --no-tests=error </dev/null
