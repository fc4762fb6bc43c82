#!/usr/bin/env bash
# Real Gaussian inputs: installs ASE, the independent reader the realdata test
# holds the program against, and runs that test on the build of .ci/run.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive

if ! dpkg-query -W -f='${Status}' python3-ase 2>/dev/null | grep -q "install ok installed"; then
  apt-get update -qq
  apt-get install -y -qq python3-ase
fi

# Here a missing ASE is a failure, not a skip; and a build without the test
# (no data folder found) fails too.
QUINDRELAX_REALDATA_REQUIRE_ASE=1 \
  ctest --test-dir build -L realdata --output-on-failure --no-tests=error </dev/null
