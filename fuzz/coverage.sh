#!/usr/bin/env bash
# Line and branch coverage of the program's sources reached by a corpus:
#   bash fuzz/coverage.sh OUTDIR TARGET CORPUS_FOLDER
# Builds the target with clang's source-based coverage and the replay main,
# runs every input of the folder once and prints llvm-cov's report for src/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: fuzz/coverage.sh OUTDIR TARGET CORPUS}"
target="${2:?target}"
corpus="${3:?corpus folder}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
sources=()
for f in "$root"/src/*/*.cpp; do
  case "$f" in */main.cpp | */os_windows.cpp) continue ;; esac
  sources+=("$f")
done
clang++ -std=c++20 -O1 -fprofile-instr-generate -fcoverage-mapping \
  -I"$root/src" -I"$root/tests" -I"$root/fuzz" \
  "$root/fuzz/$target.cpp" "$root/fuzz/replay_main.cpp" "${sources[@]}" -lpthread \
  -o "$out/$target.coverage"
LLVM_PROFILE_FILE="$out/$target.profraw" "$out/$target.coverage" "$corpus" 2>/dev/null
llvm-profdata merge -sparse "$out/$target.profraw" -o "$out/$target.profdata"
llvm-cov report "$out/$target.coverage" -instr-profile="$out/$target.profdata" \
  "${sources[@]}"
