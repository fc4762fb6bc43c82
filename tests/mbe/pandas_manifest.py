#!/usr/bin/env python3
"""jobs.tsv as a data-frame reader takes it: pandas.read_csv(path, sep="\\t",
comment="#") gives the header's columns and one row per job, with the
numbers as integers and the monomer lists as text.

    pandas_manifest.py --mbe MBE

Run by Debian's python3 (python3-pandas). Exit 77 (skipped) where pandas is
not installed, unless QUINDRELAX_MBE_REQUIRE_ORACLES is set (CI's oracle
step): then it fails.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COLUMNS = ["job", "file", "fragments", "basis", "atoms", "charge", "multiplicity", "electrons",
           "formula"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    args = parser.parse_args()
    try:
        import pandas
    except ImportError:
        if os.environ.get("QUINDRELAX_MBE_REQUIRE_ORACLES"):
            print("FAIL: pandas is not installed, and the oracles are required")
            return 1
        print("pandas is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(HERE, "inputs", "salt_water.gjf"), work)
        shutil.copy(os.path.join(HERE, "inputs", "one_step.gjf"),
                    os.path.join(work, "template.gjf"))
        with open(os.path.join(work, "ions.txt"), "w") as f:
            f.write("Na 1\nCl -1\n5 0 2\n")
        with open(os.path.join(HERE, "inputs", "salt_water.answers"), "rb") as answers:
            # --radius Na=0: the sodium is an ion, 2.68 angstrom from an oxygen.
            p = subprocess.run([args.mbe, "write", "--bsse=vmfc", "--order=3", "--charges=ions.txt",
                                "--radius=Na=0"],
                               cwd=work, stdin=answers, capture_output=True, timeout=120)
        if p.returncode != 0:
            print(f"FAIL: write: status {p.returncode}: {p.stderr!r}")
            return 1
        path = os.path.join(work, "mbe", "jobs.tsv")
        frame = pandas.read_csv(path, sep="\t", comment="#")
        with open(path) as f:
            rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")][1:]
    failures = []
    if list(frame.columns) != COLUMNS:
        failures.append(f"columns {list(frame.columns)}")
    if len(frame) != len(rows) or len(rows) != 5 + 10 * 3 + 10 * 7:
        failures.append(f"{len(frame)} rows read, {len(rows)} in the file")
    for column in ("job", "atoms", "charge", "multiplicity", "electrons"):
        if str(frame[column].dtype) != "int64":
            failures.append(f"{column} read as {frame[column].dtype}")
    if list(frame["job"]) != list(range(1, len(rows) + 1)):
        failures.append("the jobs are not 1, 2, 3 ...")
    for i, row in enumerate(rows):
        read = [str(v) for v in frame.iloc[i]]
        if read != row:
            failures.append(f"row {i + 1}: {read} for {row}")
            break
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"pandas reads the {len(rows)} rows and {len(COLUMNS)} columns of jobs.tsv")
    return 0


if __name__ == "__main__":
    sys.exit(main())
