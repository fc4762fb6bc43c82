#!/usr/bin/env bash
# CI step: builds the fuzz targets with clang and libFuzzer, replays the inputs
# that once made them fail, then fuzzes each target from its seed corpus for a
# bounded time. Any crash, failed check, sanitizer report, leak, out-of-memory
# or time-out fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh

seconds="${QUINDRELAX_FUZZ_SECONDS:-30}"
packages=(cmake make clang libclang-rt-14-dev)
install_missing "${packages[@]}"

out="${QUINDRELAX_FUZZ_BUILD:-build-fuzz}"
bash fuzz/build.sh "$out" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for binary in "$out"/*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  target="$(basename "$binary")"
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"

  # The inputs that once failed, each run once.
  if [ -d "fuzz/regressions/$target" ] && [ -n "$(ls -A "fuzz/regressions/$target")" ]; then
    if ! "$binary" fuzz/regressions/"$target"/* >"$work/$target/regressions.log" 2>&1; then
      echo "FAIL $target: a regression input fails again"
      tail -40 "$work/$target/regressions.log"
      failed=1
      continue
    fi
  fi

  # A bounded fuzzing run; the outer limit catches a run that never ends.
  status=0
  timeout --kill-after=10 $((seconds + 60)) "$binary" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/corpus" >"$work/$target/fuzz.log" 2>&1 || status=$?
  coverage="$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$work/$target/fuzz.log" | tail -1 || true)"
  runs="$(grep -oE 'number_of_executed_units: *[0-9]+|average_exec_per_sec: *[0-9]+' \
          "$work/$target/fuzz.log" | tr -s ' ' | paste -sd ',' - || true)"
  stats="$coverage, $runs"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/$target/artifacts")" ]; then
    echo "FAIL $target: status $status"
    grep -E -A30 'ERROR|runtime error|check failed|timeout|out-of-memory' "$work/$target/fuzz.log" | head -60 || true
    ls "$work/$target/artifacts"
    failed=1
  else
    echo "ok   $target: ${stats:-no final statistics}"
  fi
done
exit "$failed"
