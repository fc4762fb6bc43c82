#!/usr/bin/env python3
"""End-to-end tests of quindrelax-mbe, run against the real binaries in
temporary folders with real files and real standard input.

    run_mbe_tests.py --mbe MBE --program QUINDRELAX --source SOURCE_DIR GROUP

GROUP is one of:
  usage     the command word, --help, --version, usage errors
"""
import argparse
import subprocess
import sys
import tempfile

ARGS = None
FAILURES = []


def fail(case, message):
    FAILURES.append(f"{case}: {message}")
    print(f"FAIL {case}: {message}")


def run(cmd, folder, stdin=b""):
    p = subprocess.run(cmd, cwd=folder, input=stdin, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


# usage

HINT = b"Try 'quindrelax-mbe --help' for more information.\n"


def group_usage():
    cases = [
        # name, arguments, status, standard output starts with, standard error
        ("no_command", [], 64, b"",
         b"quindrelax-mbe: missing command: write, slurm, status or collect\n" + HINT),
        ("unknown_command", ["frobnicate"], 64, b"",
         b"quindrelax-mbe: unknown command 'frobnicate': write, slurm, status or collect\n"
         + HINT),
        ("option_first", ["--order", "2", "write"], 64, b"",
         b"quindrelax-mbe: the command comes first: write, slurm, status or collect\n" + HINT),
        ("help", ["--help"], 0, b"Usage: quindrelax-mbe COMMAND [OPTION]... [ARGUMENT]...\n",
         b""),
        ("version", ["--version"], 0, b"quindrelax-mbe (quindrelax) 1.0.0\n", b""),
    ]
    with tempfile.TemporaryDirectory() as work:
        for name, args, status, out_start, err in cases:
            code, out, got_err = run([ARGS.mbe] + args, work)
            if code != status:
                fail(name, f"status {code}, expected {status}")
            if not out.startswith(out_start) or (not out_start and out):
                fail(name, f"standard output {out[:200]!r}")
            if got_err != err:
                fail(name, f"standard error {got_err!r}, expected {err!r}")
    # Output that cannot be written is a failure, not a success.
    with tempfile.TemporaryDirectory() as work, open("/dev/full", "wb") as full:
        p = subprocess.run([ARGS.mbe, "--help"], cwd=work, stdout=full,
                           stderr=subprocess.PIPE, timeout=60)
        if p.returncode != 2 or p.stderr != b"quindrelax-mbe: write error on standard output\n":
            fail("help_to_full_disk", f"status {p.returncode}, standard error {p.stderr!r}")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("group", choices=["usage"])
    ARGS = parser.parse_args()
    {"usage": group_usage}[ARGS.group]()
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
