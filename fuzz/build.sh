#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer:  bash fuzz/build.sh OUTDIR
# Each fuzz/<target>.cpp becomes OUTDIR/<target>; the program's sources are
# compiled once into OUTDIR/obj/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: fuzz/build.sh OUTDIR}"
mkdir -p "$out/obj"
out="$(cd "$out" && pwd)"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fno-fast-math
       -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -Wall -Wextra -Wno-sign-conversion
       -I"$root/src" -I"$root/tests" -I"$root/fuzz")
jobs="$(nproc)"

# The program's sources without its entry point and without other platforms.
sources=()
for f in "$root"/src/*/*.cpp; do
  case "$f" in
    */main.cpp | */os_windows.cpp) continue ;;
  esac
  sources+=("$f")
done

printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
  'f="$1"; shift; o="$0/obj/$(basename "$f" .cpp).o"; exec "$@" -fsanitize=fuzzer-no-link -c "$f" -o "$o"' \
  "$out" {} "$cxx" "${flags[@]}"

objects=()
for f in "${sources[@]}"; do objects+=("$out/obj/$(basename "$f" .cpp).o"); done

targets=()
for t in "$root"/fuzz/*.cpp; do
  case "$t" in */replay_main.cpp) continue ;; esac
  targets+=("$t")
done
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} sh -c \
  't="$1"; shift; exec "$@" -fsanitize=fuzzer "$t" -o "$0/$(basename "$t" .cpp)" -lpthread' \
  "$out" {} "$cxx" "${flags[@]}" "${objects[@]}"
for t in "${targets[@]}"; do echo "$out/$(basename "$t" .cpp)"; done
