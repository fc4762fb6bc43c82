#!/usr/bin/env bash
# Whole-run benchmark: the program against two baselines of our own, run side
# by side on the workload presets.
#
#   bench/run_presets.sh [-n RUNS] [-w FOLDER] [-m MODES] [-p PLACES] BINARY [PRESET...]
#
#   -n RUNS    runs of each program per preset, mode and place (default 5)
#   -w FOLDER  where the workloads are generated and run (default
#              ${TMPDIR:-/tmp}/quindrelax-bench); never inside the repository
#   -m MODES   "file" (< answers.txt), "pipe" (cat answers.txt |) or both
#              (default "file pipe")
#   -p PLACES  "fresh" (every run in a new folder), "over" (every run in a
#              folder holding the fragment files of an earlier run of the
#              same program) or both (default "fresh over")
#   PRESET     protein, many, big, wide (default: these four), ranges
#
# The three programs are the program (BINARY), the floor (bench/floor.c,
# compiled here with ${CC:-cc} -O2: the system calls the job requires and
# nothing else) and the plain script (bench/plain.py). They run alternately,
# one run of each in turn (A B C A B C ...), so that a change in the state of
# the machine falls on all three alike. Every run must end with status 0 and
# write one file per fragment, and the three must write the same bytes: the
# digest (sha256 of the console output and every fragment file, in name
# order) of each program's first run is compared, and the program's is
# printed.
#
# Columns, medians of the runs: wall and user time of the program, the floor
# and the script, the program's wall and user time over the floor's, its
# wall time over the script's, and the program's peak resident memory.
#
# The ranges preset (1000 answers of 1-1000000 on a million atoms) measures
# the memory of the fragment table: the script is not run on it (it would
# hold a thousand million numbers).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=5
folder=${TMPDIR:-/tmp}/quindrelax-bench
modes="file pipe"
places="fresh over"
while getopts "n:w:m:p:" option; do
  case $option in
    n) runs=$OPTARG ;;
    w) folder=$OPTARG ;;
    m) modes=$OPTARG ;;
    p) places=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
  echo "usage: $0 [-n RUNS] [-w FOLDER] [-m MODES] [-p PLACES] BINARY [PRESET...]" >&2
  exit 2
fi
binary=$(realpath "$1")
shift
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(protein many big wide)

mkdir -p "$folder"
floor=$folder/floor
if [ ! -x "$floor" ] || [ "$here/floor.c" -nt "$floor" ]; then
  "${CC:-cc}" -O2 -o "$floor" "$here/floor.c"
fi
declare -A command=(
  [quindrelax]="$binary"
  [floor]="$floor"
  [plain]="/usr/bin/python3 $here/plain.py"
)

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

digest_of() {  # folder, console output
  (cat "$2"; find "$1" -maxdepth 1 -name 'frag_*.gjf' | sort | xargs -r cat) |
    sha256sum | cut -c1-16
}

# Links the workload's input files into a folder of its own.
populate() {
  mkdir -p "$2"
  ln -f "$1/system.gjf" "$1/template.gjf" "$1/answers.txt" "$2/"
}

# One run of a program; appends its figures to $folder/$preset.$program.runs.
run_one() {  # program, run folder, mode
  local program=$1 at=$2 mode=$3 line status written
  # shellcheck disable=SC2086  # the command of the script is two words
  line=$(/usr/bin/python3 "$here/measure_run.py" "$at" "$mode" "$folder/$preset.$program.stdout" \
           ${command[$program]})
  read -r _ _ _ _ status <<< "$line"
  written=$(find "$at" -maxdepth 1 -name 'frag_*.gjf' | wc -l)
  if [ "$status" != 0 ] || [ "$written" != "$fragments" ]; then
    echo "$preset ($mode, $program): status $status, $written of $fragments fragment files" >&2
    exit 1
  fi
  if [ -z "${digest[$program]:-}" ]; then
    digest[$program]=$(digest_of "$at" "$folder/$preset.$program.stdout")
  fi
  echo "$line" >> "$folder/$preset.$program.runs"
}

echo "binary: $binary"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $runs runs each, medians"
printf '%-8s %-5s %-5s | %7s %7s %7s | %7s %7s %7s | %6s %6s %6s | %8s  %s\n' \
  preset stdin place wall_q wall_C wall_py user_q user_C user_py 'q/C w' 'q/C u' 'q/py w' \
  peak_MiB digest
for preset in "${presets[@]}"; do
  work=$folder/$preset
  if [ ! -e "$work/answers.txt" ] || [ "$here/gen_workload.py" -nt "$work/answers.txt" ]; then
    /usr/bin/python3 "$here/gen_workload.py" "$preset" "$work"
  fi
  fragments=$(sed -n 2p "$work/answers.txt")
  programs=(quindrelax floor plain)
  [ "$preset" != ranges ] || programs=(quindrelax floor)
  for mode in $modes; do
    for place in $places; do
      declare -A digest=()
      for program in "${programs[@]}"; do
        : > "$folder/$preset.$program.runs"
        rm -rf "$work/over-$program"
        if [ "$place" = over ]; then  # the earlier run whose files are written over
          populate "$work" "$work/over-$program"
          /usr/bin/python3 "$here/measure_run.py" "$work/over-$program" file /dev/null \
            ${command[$program]} > /dev/null
        fi
      done
      for ((i = 1; i <= runs; i++)); do
        for program in "${programs[@]}"; do
          if [ "$place" = fresh ]; then
            at=$work/run-$program
            rm -rf "$at"
            populate "$work" "$at"
          else
            at=$work/over-$program
          fi
          run_one "$program" "$at" "$mode"
        done
      done
      for program in "${programs[@]}"; do
        if [ "${digest[$program]}" != "${digest[quindrelax]}" ]; then
          echo "$preset ($mode, $place): $program wrote other bytes than the program" >&2
          exit 1
        fi
        rm -rf "$work/run-$program" "$work/over-$program"
      done
      col() { cut -d' ' -f"$2" "$folder/$preset.$1.runs" | median; }
      wq=$(col quindrelax 1) wc=$(col floor 1) uq=$(col quindrelax 2) uc=$(col floor 2)
      wp=- up=-
      if [ -s "$folder/$preset.plain.runs" ] && [ "$preset" != ranges ]; then
        wp=$(col plain 1) up=$(col plain 2)
      fi
      rss=$(col quindrelax 4)
      awk -v p="$preset" -v m="$mode" -v pl="$place" -v wq="$wq" -v wc="$wc" -v wp="$wp" \
          -v uq="$uq" -v uc="$uc" -v up="$up" -v r="$rss" -v d="${digest[quindrelax]}" 'BEGIN {
        f = "%7.3f"
        printf "%-8s %-5s %-5s | " f " " f " %7s | " f " " f " %7s | %6.3f %6.3f %6s | %8.1f  %s\n",
               p, m, pl, wq, wc, (wp == "-") ? "-" : sprintf(f, wp), uq, uc,
               (up == "-") ? "-" : sprintf(f, up), wq / wc, (uc > 0) ? uq / uc : 0,
               (wp == "-") ? "-" : sprintf("%6.3f", wq / wp), r / 1024, d
      }'
      rm -f "$folder/$preset".*.runs "$folder/$preset".*.stdout
      unset digest
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
