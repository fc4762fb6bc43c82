#!/bin/sh
# Every C++ source of the checkout laid out as .clang-format says: names the
# files clang-format would change. Skipped (77) without clang-format.
# Usage: check_format.sh SOURCE_DIR
cd "$1" || exit 2
command -v clang-format >/dev/null 2>&1 || { echo "clang-format not found: skipped"; exit 77; }
report=$(mktemp)
files=$(find src tests fuzz bench -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086 # the names hold no blanks
if clang-format --dry-run --Werror $files 2>"$report"; then
  rm -f "$report"
  exit 0
fi
sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$report" |
  sort -u | sed 's/^/not in the layout of .clang-format (run clang-format -i): /'
rm -f "$report"
exit 1
