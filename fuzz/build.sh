#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer:  bash fuzz/build.sh OUTDIR
# Each fuzz/<target>.cpp becomes OUTDIR/<target>, linked with the library
# target of the project's own CMake build (in OUTDIR/cmake).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: fuzz/build.sh OUTDIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cxx="${CXX_FUZZ:-clang++}"

cmake -S "$root" -B "$out/cmake" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DQUINDRELAX_SANITIZE=ON \
  -DQUINDRELAX_FUZZ=libfuzzer -DQUINDRELAX_TESTS=OFF -DQUINDRELAX_BENCH=OFF \
  -DQUINDRELAX_FUZZ_OUTPUT="$out" >/dev/null
cmake --build "$out/cmake" -j"$(nproc)" >/dev/null
find "$out" -maxdepth 1 -type f -executable | sort
