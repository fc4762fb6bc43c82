#!/usr/bin/python3
"""The folders quindrelax-mbe write makes on the inputs of the write
benchmark (mbe_floor_bench.py), as digests: a change that is only meant to
make write faster must leave every one of them as it was.

    bench/mbe_write_digests.py [-w FOLDER] MBE [OTHER_MBE] [ROW...]

MBE (and OTHER_MBE) is a quindrelax-mbe binary. Prints, for each row, the
sha256 of the folder's files (names and bytes, jobs.tsv included, in name
order); given two binaries, runs both and ends with status 1 when a row's
folders differ. ROW: the write rows of mbe_floor_bench.py (default all).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mbe_floor_bench as bench  # noqa: E402


def folder_digest(mbe, work, args):
    at = bench.fresh(work, "digest", ["system.gjf", "template.gjf", "answers.txt"])
    with open(os.path.join(at, "answers.txt"), "rb") as given:
        subprocess.run([mbe, "write", *args], cwd=at, stdin=given, check=True,
                       capture_output=True)
    d = bench.digest(os.path.join(at, "mbe"))
    shutil.rmtree(at)
    return d


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-w", default=os.path.join(tempfile.gettempdir(),
                                                   "quindrelax-floor-bench"))
    parser.add_argument("mbe")
    parser.add_argument("rest", nargs="*")
    args = parser.parse_args()
    binaries = [os.path.abspath(args.mbe)]
    rows = args.rest
    if rows and rows[0] not in bench.WRITE_ROWS:
        binaries.append(os.path.abspath(rows[0]))
        rows = rows[1:]
    rows = rows or list(bench.WRITE_ROWS)
    differ = False
    for row in rows:
        count, write_args = bench.WRITE_ROWS[row]
        work = os.path.join(args.w, "write", row)
        bench.write_inputs(work, count)
        digests = [folder_digest(b, work, write_args) for b in binaries]
        same = len(set(digests)) == 1
        differ |= not same
        print(f"{row:<9} {' '.join(digests)}{'' if same else '  DIFFER'}", flush=True)
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
