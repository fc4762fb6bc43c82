#!/usr/bin/python3
"""quindrelax-mbe against the file system's floor: each command run
alternately with a minimal C program that makes the same files and a plain
Python script (A B C A B C ...), medians of each and the medians of the
ratios of each round.

    bench/mbe_floor_bench.py [-n RUNS] [-w FOLDER] [--syscalls] BUILD SUITE [ROW...]

BUILD is a build folder (Release: cmake -DCMAKE_BUILD_TYPE=Release); SUITE
is one of the suites below, ROW its rows (default: every row but smoke).
Every run starts in a fresh folder that holds only its inputs (hard links),
its files removed after it; the page cache is warm (a first round is run
and not counted). The three programs of a row must write the same files:
the digests of their first runs are compared, and a difference ends the
benchmark with status 1. --syscalls runs each program once more under
`strace -c -f` and prints its system calls per job. The smoke row is the
one the tests run (one run each: the comparison of the digests, not the
times).

Suite write: quindrelax-mbe write (jobs.tsv too) against bench/mbe_write_floor.c
(compiled here with ${CC:-cc} -O2; given the jobs, it makes each job file
with one exclusive open, one write and one close) and
bench/mbe_write_plain.py, on boxes of waters (gen_waters.py), order 3:

  w20-vmfc     20 waters, vmfc, no cutoff (8,570 jobs)
  w40-nocp     40 waters, nocp, no cutoff (10,700 jobs)
  w40-vmfc     40 waters, vmfc, no cutoff (71,540 jobs)
  w1000        1,000 waters, nocp, --cutoff 3
  w10000       10,000 waters, nocp, --cutoff 3
  w18000       18,000 waters, nocp, --cutoff 3
  smoke        6 waters, vmfc, no cutoff

Columns, medians: wall seconds of quindrelax-mbe, the floor and the script,
user and system seconds of quindrelax-mbe, and the ratios q/C (wall and
user + system) and q/py (wall).
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = sys.executable or "/usr/bin/python3"


def digest(folder, skip=()):
    """sha256 of the names and bytes of every file of folder, in name order."""
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        if name in skip:
            continue
        h.update(name.encode() + b"\0")
        with open(os.path.join(folder, name), "rb") as f:
            h.update(f.read())
        h.update(b"\0")
    return h.hexdigest()


def fresh(work, name, inputs):
    at = os.path.join(work, name)
    shutil.rmtree(at, ignore_errors=True)
    os.mkdir(at)
    for f in inputs:
        os.link(os.path.join(work, f), os.path.join(at, f))
    return at


def measure(at, command):
    """One run with answers.txt on standard input: wall user sys, status."""
    line = subprocess.run([PYTHON, os.path.join(HERE, "measure_run.py"), at, "file",
                           os.path.join(at, "stdout.txt"), *command],
                          check=True, capture_output=True, text=True).stdout.split()
    return [float(v) for v in line[:3]], int(line[4])


def syscalls_per_job(at, command, jobs):
    """System calls of one run under strace -c -f, per job."""
    summary = os.path.join(at, "strace.txt")
    with open(os.path.join(at, "answers.txt"), "rb") as given:
        subprocess.run(["strace", "-c", "-f", "-o", summary, *command], cwd=at, stdin=given,
                       stdout=subprocess.DEVNULL, check=True)
    with open(summary) as f:
        total = [line for line in f if line.split()[-1:] == ["total"]][0].split()
    return int(total[3]) / jobs


# ---- the write suite ----

WRITE_TEMPLATE = "%chk=water.chk\n%mem=1GB\n#p hf/sto-3g\n\nwater cluster\n\n0 1\n[GEOMETRY]\n\n"
WRITE_ROWS = {
    "w20-vmfc": (20, ["--order", "3", "--bsse", "vmfc"]),
    "w40-nocp": (40, ["--order", "3"]),
    "w40-vmfc": (40, ["--order", "3", "--bsse", "vmfc"]),
    "w1000": (1000, ["--order", "3", "--cutoff", "3"]),
    "w10000": (10000, ["--order", "3", "--cutoff", "3"]),
    "w18000": (18000, ["--order", "3", "--cutoff", "3"]),
    "smoke": (6, ["--order", "3", "--bsse", "vmfc"]),
}


def write_inputs(work, count):
    """system.gjf, template.gjf and answers.txt of a box of count waters."""
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "system.gjf")
    if not os.path.exists(path):
        subprocess.run([PYTHON, os.path.join(HERE, "gen_waters.py"), str(count), path],
                       check=True)
    with open(os.path.join(work, "template.gjf"), "w") as f:
        f.write(WRITE_TEMPLATE)
    with open(os.path.join(work, "answers.txt"), "w") as f:
        f.write(f"system.gjf\n{count}\n" +
                "".join(f"{3 * k + 1}-{3 * k + 3}\n" for k in range(count)) + "\n")


def write_suite(row, work, build):
    """The three programs of a row: [(name, command)], the inputs, the jobs."""
    count, args = WRITE_ROWS[row]
    write_inputs(work, count)
    mbe = os.path.join(build, "src/mbe/quindrelax-mbe")
    inputs = ["system.gjf", "template.gjf", "answers.txt"]
    # The jobs the floor is given: jobs.tsv of a run of write.
    at = fresh(work, "probe", inputs)
    with open(os.path.join(at, "answers.txt"), "rb") as given:
        subprocess.run([mbe, "write", *args], cwd=at, stdin=given, check=True,
                       capture_output=True)
    shutil.copy(os.path.join(at, "mbe", "jobs.tsv"), os.path.join(work, "floor-jobs.tsv"))
    with open(os.path.join(work, "floor-jobs.tsv")) as f:
        jobs = sum(1 for line in f if line[:1].isdigit())
    shutil.rmtree(at)
    floor = os.path.join(work, "mbe_write_floor")
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", floor,
                    os.path.join(HERE, "mbe_write_floor.c")], check=True)
    programs = [("q", [mbe, "write", *args]),
                ("C", [floor, "floor-jobs.tsv", "mbe"]),
                ("py", [PYTHON, os.path.join(HERE, "mbe_write_plain.py"), *args, "mbe"])]
    # jobs.tsv and monomers.tsv are write's alone.
    return programs, inputs + ["floor-jobs.tsv"], jobs, {"jobs.tsv", "monomers.tsv"}


SUITES = {"write": (WRITE_ROWS, write_suite)}


def run_row(suite, row, work, build, runs, syscalls):
    programs, inputs, jobs, own = SUITES[suite][1](row, work, build)
    times = {name: [] for name, _ in programs}
    digests = {}
    for round_number in range(runs + 1):
        for name, command in programs:
            at = fresh(work, "run-" + name, inputs)
            figures, status = measure(at, command)
            if status != 0:
                sys.exit(f"{suite} {row} {name}: status {status}")
            if round_number == 0:
                digests[name] = digest(os.path.join(at, "mbe"), own)
            else:
                times[name].append(figures)
            shutil.rmtree(at)
    if len(set(digests.values())) != 1:
        print(f"{row}: the programs wrote different files: {digests}", file=sys.stderr)
        sys.exit(1)
    med = {n: [statistics.median(t[i] for t in times[n]) for i in range(3)] for n in times}
    q_c = statistics.median(q[0] / c[0] for q, c in zip(times["q"], times["C"]))
    q_c_cpu = statistics.median(
        (q[1] + q[2]) / (c[1] + c[2]) for q, c in zip(times["q"], times["C"]))
    q_py = statistics.median(q[0] / p[0] for q, p in zip(times["q"], times["py"]))
    print(f"{row:<9} {jobs:>7} {med['q'][0]:7.3f} {med['C'][0]:7.3f} {med['py'][0]:7.3f} "
          f"{med['q'][1]:7.3f} {med['q'][2]:7.3f} {q_c:6.3f} {q_c_cpu:6.3f} {q_py:6.3f}",
          flush=True)
    if syscalls:
        per_job = []
        for name, command in programs:
            at = fresh(work, "run-" + name, inputs)
            per_job.append(f"{name} {syscalls_per_job(at, command, jobs):.2f}")
            shutil.rmtree(at)
        print(f"{'':<9} system calls per job: " + ", ".join(per_job), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=7)
    parser.add_argument("-w", default=os.path.join(tempfile.gettempdir(), "quindrelax-floor-bench"))
    parser.add_argument("--syscalls", action="store_true")
    parser.add_argument("build")
    parser.add_argument("suite", choices=sorted(SUITES))
    parser.add_argument("rows", nargs="*")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    rows = args.rows or [r for r in SUITES[args.suite][0] if r != "smoke"]
    for row in rows:
        if row not in SUITES[args.suite][0]:
            sys.exit(f"{args.suite} has no row {row}")
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}, {os.cpu_count()} cores; "
          f"{args.n} rounds (q C py), alternating, medians")
    print(f"{'row':<9} {'jobs':>7} {'wall_q':>7} {'wall_C':>7} {'wall_py':>7} {'user_q':>7} "
          f"{'sys_q':>7} {'q/C w':>6} {'q/C cpu':>6} {'q/py w':>6}")
    for row in rows:
        run_row(args.suite, row, os.path.join(args.w, args.suite, row), build, args.n,
                args.syscalls)


if __name__ == "__main__":
    main()
