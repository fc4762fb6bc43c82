#!/usr/bin/env bash
# The Windows program: cross-built with MinGW-w64 (POSIX thread model, static
# linking), then its unit tests and end-to-end cases run under Wine. Prints
# the time this step takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh
started=$(date +%s)

# wine64 alone runs 64-bit programs; no i386 architecture is needed.
packages=(cmake make g++-mingw-w64-x86-64 wine wine64 googletest util-linux)
install_missing "${packages[@]}"
installed=$(date +%s)

# Fresh Wine prefixes for this run, made before the tests start: one for
# root, and the one cmake/wine-run picks for the unprivileged user (65534) of
# the permission cases. Each gets one server and one set of Wine's own
# background programs for the whole run, started here with no output of
# their own: otherwise the first test program starts them, they hold its
# output pipes open until the server stops, and every test waits for that.
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d /tmp/quindrelax-wine-ci-XXXXXX)
export WINEPREFIX
unprivileged_prefix="${TMPDIR:-/tmp}/quindrelax-wine-65534"
unprivileged() {
  (cd / && setpriv --reuid=65534 --regid=65534 --clear-groups \
     env WINEPREFIX="$unprivileged_prefix" "$@")
}
stop_wine() {
  wineserver -k 2>/dev/null || true
  unprivileged wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$unprivileged_prefix"
}
trap stop_wine EXIT
rm -rf "$unprivileged_prefix"
mkdir -p "$unprivileged_prefix"
chown 65534:65534 "$unprivileged_prefix"
for run in "" unprivileged; do
  $run wineboot -i </dev/null >/dev/null 2>&1
  $run wineserver -w
  $run wineserver -p
  $run wineboot </dev/null >/dev/null 2>&1
done

jobs=$(nproc)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUINDRELAX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-windows -j"$jobs"
built=$(date +%s)
# The emulator now and then fails to start a program at all under load (no
# output, status 1). Tests that fail are run once more, one at a time; a
# real fault fails both times.
if ! ctest --test-dir build-windows --output-on-failure -j"$jobs"; then
  echo "== Windows step: running the failed tests once more, one at a time"
  ctest --test-dir build-windows --output-on-failure --rerun-failed
fi
finished=$(date +%s)

# The Windows package: a .zip of one folder holding exactly the files that
# the README's Windows section lists (the programs, the README, the licence).
rm -f build-windows/quindrelax-*.zip
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/quindrelax-*-win64.zip)
folder=$(basename "$zip" .zip)
held=$(cmake -E tar tf "$zip" | sort)
# The list is the first run of "- `NAME`" items after the line naming the zip.
listed=$(awk '/^`build-windows\/quindrelax-[0-9.]*-win64\.zip`, a folder/ { after = 1; next }
              after && /^- `/ { items = 1; sub(/^- `/, ""); sub(/`.*/, ""); print; next }
              items && !/^  / { exit }' README.md | sed "s|^|$folder/|" | sort)
echo "$zip:" $held
if [ -z "$listed" ] || [ "$held" != "$listed" ]; then
  echo "FAIL: $zip holds"; echo "$held"; echo "but README.md lists"; echo "$listed"
  exit 1
fi

echo "== Windows step: packages $((installed - started)) s, prefix and build $((built - installed)) s," \
     "tests $((finished - built)) s, total $((finished - started)) s"
