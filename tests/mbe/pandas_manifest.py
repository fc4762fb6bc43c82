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
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
COLUMNS = ["job", "file", "fragments", "basis", "atoms", "charge", "multiplicity", "electrons",
           "formula"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    args = driver.parse(parser, programs=["mbe"])
    try:
        import pandas
    except ImportError:
        return driver.unavailable("pandas is not installed", "QUINDRELAX_MBE_REQUIRE_ORACLES")
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(HERE, "inputs", "salt_water.gjf"), work)
        shutil.copy(os.path.join(HERE, "inputs", "one_step.gjf"),
                    os.path.join(work, "template.gjf"))
        with open(os.path.join(work, "ions.txt"), "w") as f:
            f.write("Na 1\nCl -1\n5 0 2\n")
        with open(os.path.join(HERE, "inputs", "salt_water.answers"), "rb") as answers:
            # --radius Na=0: the sodium is an ion, 2.68 angstrom from an oxygen.
            code, _, err = driver.run([args.mbe, "write", "--bsse=vmfc", "--order=3",
                                       "--charges=ions.txt", "--radius=Na=0"], work, answers)
        if code != 0:
            driver.fail("write", f"status {code}: {err!r}")
            return driver.finish()
        path = os.path.join(work, "mbe", "jobs.tsv")
        frame = pandas.read_csv(path, sep="\t", comment="#")
        with open(path) as f:
            rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")][1:]
    if list(frame.columns) != COLUMNS:
        driver.fail("jobs.tsv", f"columns {list(frame.columns)}")
    if len(frame) != len(rows) or len(rows) != 5 + 10 * 3 + 10 * 7:
        driver.fail("jobs.tsv", f"{len(frame)} rows read, {len(rows)} in the file")
    for column in ("job", "atoms", "charge", "multiplicity", "electrons"):
        if str(frame[column].dtype) != "int64":
            driver.fail("jobs.tsv", f"{column} read as {frame[column].dtype}")
    if list(frame["job"]) != list(range(1, len(rows) + 1)):
        driver.fail("jobs.tsv", "the jobs are not 1, 2, 3 ...")
    for i, row in enumerate(rows):
        read = [str(v) for v in frame.iloc[i]]
        if read != row:
            driver.fail("jobs.tsv", f"row {i + 1}: {read} for {row}")
            break
    print(f"pandas read {len(rows)} rows and {len(COLUMNS)} columns of jobs.tsv")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
