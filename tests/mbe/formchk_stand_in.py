#!/usr/bin/env python3
"""Stands in for Gaussian's formchk in the tests of the Slurm array script.

    formchk_stand_in.py INPUT.chk OUTPUT.fchk

Reads the checkpoint the stand-in for g16 wrote (gaussian_stand_in.py: a
first line naming the job and the run) and writes OUTPUT.fchk, a formatted
checkpoint of one water laid out as formchk lays it out, whose title is that
first line, so that a test can tell which run's checkpoint it was made of.
Like formchk, it fails (status 1) when INPUT.chk is not there. For a
checkpoint named in $QX_FORMCHK_FAIL (comma-separated file names) it writes
half of OUTPUT.fchk and ends with status 1, as a formchk killed half way.
Each call is recorded as a line "INPUT OUTPUT" in $QX_FORMCHK_RECORDS/calls
when that is set.
"""
import os
import sys


def entry(name, kind, rest):
    return f"{name:<43}{kind}{rest}\n"


def main():
    if len(sys.argv) != 3:
        print("formchk_stand_in: usage: formchk_stand_in.py INPUT.chk OUTPUT.fchk", file=sys.stderr)
        return 2
    chk, fchk = sys.argv[1], sys.argv[2]
    records = os.environ.get("QX_FORMCHK_RECORDS")
    if records:
        with open(os.path.join(records, "calls"), "a", encoding="utf-8") as f:
            f.write(f"{chk} {fchk}\n")
    try:
        with open(chk, encoding="utf-8") as f:
            title = f.readline().rstrip("\n")
    except OSError as why:
        print(f" Error opening checkpoint file {chk}: {why.strerror}", file=sys.stderr)
        return 1
    text = (f"{title[:72]:<72}\n"
            f"{'SP':<10}{'RHF':<60}{'STO-3G':<20}\n"
            + entry("Number of atoms", "I", f"{3:>17}")
            + entry("Charge", "I", f"{0:>17}")
            + entry("Multiplicity", "I", f"{1:>17}")
            + entry("Atomic numbers", "I", f"   N={3:>12}")
            + "           8           1           1\n"
            + entry("Current cartesian coordinates", "R", f"   N={9:>12}")
            + "  0.00000000E+00  0.00000000E+00  2.21664406E-01  0.00000000E+00  1.43087037E+00\n"
            + " -8.86657624E-01  0.00000000E+00 -1.43087037E+00 -8.86657624E-01\n"
            + entry("SCF Energy", "R", "     -7.496432879135465E+01")
            + entry("Total Energy", "R", "     -7.496432879135465E+01"))
    failing = os.path.basename(chk) in {n for n in os.environ.get("QX_FORMCHK_FAIL", "").split(",")
                                        if n}
    with open(fchk, "w", encoding="utf-8") as f:
        f.write(text[:len(text) // 2] if failing else text)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
