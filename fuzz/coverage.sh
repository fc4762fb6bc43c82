#!/usr/bin/env bash
# Line and branch coverage of the program's sources reached by a corpus:
#   bash fuzz/coverage.sh OUTDIR TARGET CORPUS_FOLDER
# Builds the target's replay program on the library with clang's source-based
# coverage (the project's own CMake build, in OUTDIR/cmake), runs every input
# of the folder once and prints llvm-cov's report for src/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: fuzz/coverage.sh OUTDIR TARGET CORPUS}"
target="${2:?target}"
corpus="${3:?corpus folder}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$out/cmake" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DQUINDRELAX_FUZZ=replay -DQUINDRELAX_TESTS=OFF -DQUINDRELAX_BENCH=OFF >/dev/null
cmake --build "$out/cmake" -j"$(nproc)" --target "fuzz_replay_$target" >/dev/null
program="$out/cmake/fuzz/fuzz_replay_$target"
LLVM_PROFILE_FILE="$out/$target.profraw" "$program" "$corpus" 2>/dev/null
llvm-profdata merge -sparse "$out/$target.profraw" -o "$out/$target.profdata"
llvm-cov report "$program" -instr-profile="$out/$target.profdata" "$root/src"
