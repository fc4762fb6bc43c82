#!/usr/bin/env python3
"""Stands in for g16 in the tests of the Slurm array script.

    gaussian_stand_in.py [ARGUMENT]... INPUT.gjf

Records what it was given in a file of its own under $QX_STAND_IN_RECORDS
(a JSON object: its arguments, folder, GAUSS_SCRDIR, the array task, the
variables QX_SETUP*, start and end times), leaves a file in its scratch
folder as Gaussian does, sleeps $QX_STAND_IN_SLEEP seconds (default 0.5)
and writes INPUT.log beside the
input: one "Normal termination of Gaussian" per step (steps separated by
--Link1-- lines); where the input names a checkpoint (%chk=NAME), it writes
NAME too, as Gaussian does: a line naming the input and the run (its
process and start), which formchk_stand_in.py carries into the formatted
checkpoint. For an input named in $QX_STAND_IN_FAIL (comma-separated
file names) the last step ends with an error termination instead and the
status is 1; for one named in $QX_STAND_IN_FAIL_QUIETLY the same log, but
status 0. An input named in $QX_STAND_IN_SLOW sleeps $QX_STAND_IN_SLOW_SLEEP
seconds instead; with $QX_STAND_IN_IGNORE_TERM set, TERM is ignored (a
program that Slurm must kill).
"""
import json
import os
import re
import signal
import sys
import time


def names(variable):
    return {n for n in os.environ.get(variable, "").split(",") if n}


def main():
    start = time.time()
    arguments = sys.argv[1:]
    if not arguments:
        print("gaussian_stand_in: no input", file=sys.stderr)
        return 2
    given = arguments[-1]
    scratch = os.environ.get("GAUSS_SCRDIR", "")
    record = {
        "arguments": arguments,
        "input": given,
        "folder": os.getcwd(),
        "scratch": scratch,
        "scratch_was_empty": bool(scratch) and os.path.isdir(scratch) and not os.listdir(scratch),
        "task": os.environ.get("SLURM_ARRAY_TASK_ID", ""),
        "array_job": os.environ.get("SLURM_ARRAY_JOB_ID", ""),
        "start": start,
        # What setup lines of the script set for the jobs.
        "setup": {k: v for k, v in os.environ.items() if k.startswith("QX_SETUP")},
    }
    with open(given, encoding="utf-8") as f:
        text = f.read()
    steps = 1 + sum(1 for line in text.splitlines()
                    if re.fullmatch(r"\s*--link1--\s*", line, re.I))
    checkpoints = [m.group(1).strip() for m in
                   re.finditer(r"^[ \t]*%chk[ \t]*=(.*)$", text, re.I | re.M)]
    if scratch and os.path.isdir(scratch):
        with open(os.path.join(scratch, "Gau-stand-in.rwf"), "w", encoding="utf-8") as f:
            f.write("scratch\n")
    base = os.path.basename(given)
    if os.environ.get("QX_STAND_IN_IGNORE_TERM"):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    slow = base in names("QX_STAND_IN_SLOW")
    time.sleep(float(os.environ.get("QX_STAND_IN_SLOW_SLEEP" if slow else "QX_STAND_IN_SLEEP",
                                    "0.5")))
    loud, quiet = names("QX_STAND_IN_FAIL"), names("QX_STAND_IN_FAIL_QUIETLY")
    failing = base in loud or base in quiet
    stamp = time.strftime("%a %b %d %H:%M:%S %Y")
    lines = [" Entering Gaussian System, stand-in of the tests"]
    for step in range(1, steps + 1):
        lines.append(f" Step {step} of {steps}")
        if failing and step == steps:
            lines.append(f" Error termination via Lnk1e in /stand-in/l502.exe at {stamp}.")
        else:
            lines.append(f" Normal termination of Gaussian 16 at {stamp}.")
    with open(os.path.splitext(given)[0] + ".log", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    if checkpoints:
        with open(checkpoints[-1], "w", encoding="utf-8") as f:
            f.write(f"stand-in checkpoint of {base}, run {os.getpid()} at {start:.6f}\n")
    record["end"] = time.time()
    folder = os.environ.get("QX_STAND_IN_RECORDS")
    if folder:
        path = os.path.join(folder, f"{base}.{os.getpid()}.{int(start * 1e6)}.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(record, f)
    return 1 if base in loud else 0


if __name__ == "__main__":
    sys.exit(main())
