#!/usr/bin/env bash
# Whole-run benchmark: runs the program on the workload presets and prints,
# per preset and way of feeding the answers, the median of several runs of
# wall time, user and system CPU time and peak resident memory.
#
#   bench/run_presets.sh [-n RUNS] [-w FOLDER] [-m MODES] BINARY [PRESET...]
#
#   -n RUNS    runs per preset and mode (default 5)
#   -w FOLDER  where the workloads are generated and run (default
#              ${TMPDIR:-/tmp}/quindrelax-bench); never inside the repository
#   -m MODES   "file" (< answers.txt), "pipe" (cat answers.txt |) or both
#              (default "file pipe")
#   PRESET     protein, many, big, wide (default: all four)
#
# Columns: the size of the whole-system file, the medians, user time as a
# share of user plus system time, the memory bound (2 x file size + 64 MiB)
# and a digest of the console output and every fragment file of the first
# run, so that two builds can be checked to write the same bytes. A run that
# does not end with status 0 and one file per fragment stops the benchmark.
#
# The share is taken over all runs together (total user time over total user
# and system time). Where the kernel splits CPU time between user and system
# by sampling at its timer tick (CONFIG_TICK_CPU_ACCOUNTING, often 250 Hz), a
# run of a quarter of a second holds only some 60 samples, so one run's share
# wanders by several points; pooling the runs narrows that, and more runs
# (-n) narrow it further.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=5
folder=${TMPDIR:-/tmp}/quindrelax-bench
modes="file pipe"
while getopts "n:w:m:" option; do
  case $option in
    n) runs=$OPTARG ;;
    w) folder=$OPTARG ;;
    m) modes=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
  echo "usage: $0 [-n RUNS] [-w FOLDER] [-m MODES] BINARY [PRESET...]" >&2
  exit 2
fi
binary=$(realpath "$1")
shift
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(protein many big wide)

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "binary: $binary"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $runs runs each, medians"
printf '%-8s %-5s %10s %8s %8s %8s %6s %9s %9s  %s\n' \
  preset stdin file_MiB wall_s user_s sys_s user% peak_MiB bound_MiB digest
for preset in "${presets[@]}"; do
  work=$folder/$preset
  if [ ! -e "$work/answers.txt" ] || [ "$here/gen_workload.py" -nt "$work/answers.txt" ]; then
    /usr/bin/python3 "$here/gen_workload.py" "$preset" "$work"
  fi
  fragments=$(sed -n 2p "$work/answers.txt")
  size=$(stat -c %s "$work/system.gjf")
  for mode in $modes; do
    results=$folder/$preset.$mode.runs
    : > "$results"
    digest=
    for ((i = 1; i <= runs; i++)); do
      find "$work" -maxdepth 1 -name 'frag_*.gjf' -delete
      line=$(/usr/bin/python3 "$here/measure_run.py" "$binary" "$work" "$mode" "$folder/$preset.stdout")
      read -r _ _ _ _ status <<< "$line"
      written=$(find "$work" -maxdepth 1 -name 'frag_*.gjf' | wc -l)
      if [ "$status" != 0 ] || [ "$written" != "$fragments" ]; then
        echo "$preset ($mode): status $status, $written of $fragments fragment files" >&2
        exit 1
      fi
      if [ -z "$digest" ]; then
        digest=$( (cat "$folder/$preset.stdout"; find "$work" -maxdepth 1 -name 'frag_*.gjf' |
                   sort | xargs cat) | md5sum | cut -c1-12)
      fi
      echo "$line" >> "$results"
    done
    pooled=$(awk '{u += $2; s += $3} END {print (u + s > 0) ? 100 * u / (u + s) : 0}' "$results")
    wall=$(cut -d' ' -f1 "$results" | median)
    user=$(cut -d' ' -f2 "$results" | median)
    sys=$(cut -d' ' -f3 "$results" | median)
    rss=$(cut -d' ' -f4 "$results" | median)
    awk -v p="$preset" -v m="$mode" -v size="$size" -v w="$wall" -v u="$user" -v s="$sys" \
        -v r="$rss" -v d="$digest" -v share="$pooled" 'BEGIN {
      printf "%-8s %-5s %10.1f %8.3f %8.3f %8.3f %6.1f %9.1f %9.1f  %s\n",
             p, m, size / 1048576, w, u, s, share, r / 1024, (2 * size + 67108864) / 1048576, d
    }'
  done
  find "$work" -maxdepth 1 -name 'frag_*.gjf' -delete
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
