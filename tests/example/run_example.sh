#!/bin/sh
# Runs a quindrelax program on the example of examples/ as the README does
# (cd examples && quindrelax < answers.txt), in a copy of that folder, and
# leaves the copy with its console output and fragment files in OUTDIR.
# Fails unless the run ends with status 0 and writes the three fragment
# files; with EXPECTDIR (an end-to-end case's expect/ folder, stored with LF
# line ends) the console output and the files must match it, with CR LF.
# Usage: run_example.sh PROGRAM SOURCE_DIR OUTDIR [EXPECTDIR]
set -eu
program=$1 source=$2 out=$3 expect=${4:-}
rm -rf "$out"
mkdir -p "$out"
cp "$source/examples/template.gjf" "$source/examples/water_trimer.gjf" \
   "$source/examples/answers.txt" "$out/"
status=0
(cd "$out" && "$program" <answers.txt >stdout 2>stderr) || status=$?
if [ "$status" -ne 0 ]; then
  echo "$program ended with status $status"
  cat "$out/stderr"
  exit 1
fi
for n in 1 2 3; do
  [ -s "$out/frag_000$n.gjf" ] || { echo "no frag_000$n.gjf written"; exit 1; }
done
[ -n "$expect" ] || exit 0
# A first line "{banner}" stands for the five lines of tests/e2e/inputs/banner.
if [ "$(head -n 1 "$expect/stdout")" = "{banner}" ]; then
  { cat "$expect/../../../inputs/banner"; tail -n +2 "$expect/stdout"; }
else
  cat "$expect/stdout"
fi | sed 's/$/\r/' | cmp - "$out/stdout"
for file in "$expect"/files/*; do
  sed 's/$/\r/' "$file" | cmp - "$out/${file##*/}"
done
