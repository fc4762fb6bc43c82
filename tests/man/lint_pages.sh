#!/bin/sh
# Lints every manual page given: groff with all warnings, and mandoc's lint
# where mandoc is installed. Any message fails; with neither tool installed
# the test reports itself skipped (77).
status=77
for page in "$@"; do
  if command -v groff >/dev/null 2>&1; then
    out=$(groff -ww -z -man "$page" 2>&1) || { echo "$page: groff failed"; exit 1; }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    [ "$status" = 77 ] && status=0
  fi
  if command -v mandoc >/dev/null 2>&1; then
    mandoc -T lint "$page" || exit 1
    [ "$status" = 77 ] && status=0
  fi
done
[ "$status" = 77 ] && echo "neither groff nor mandoc is installed (Debian: groff-base, mandoc)"
exit "$status"
