#!/usr/bin/env bash
# The Windows program: cross-built with MinGW-w64 (POSIX thread model, static
# linking), then its unit tests and end-to-end cases run under Wine. Prints
# the time this step takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
started=$(date +%s)

# wine64 alone runs 64-bit programs; no i386 architecture is needed.
packages=(g++-mingw-w64-x86-64 wine wine64 googletest util-linux)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
installed=$(date +%s)

# A fresh Wine prefix for this run, made once before the tests start.
WINEPREFIX=$(mktemp -d /tmp/quindrelax-wine-ci-XXXXXX)
export WINEPREFIX
export WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
# One server and one set of Wine's own background programs for the whole
# run, started here with no output of their own: otherwise the first test
# program starts them, they hold its output pipes open until the server
# stops, and every test waits for that.
wineserver -p
wineboot </dev/null >/dev/null 2>&1

jobs=$(nproc)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUINDRELAX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-windows -j"$jobs"
built=$(date +%s)
ctest --test-dir build-windows --output-on-failure -j"$jobs"
finished=$(date +%s)

echo "== Windows step: packages $((installed - started)) s, prefix and build $((built - installed)) s," \
     "tests $((finished - built)) s, total $((finished - started)) s"
