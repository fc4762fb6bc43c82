#!/usr/bin/python3
"""quindrelax-plan measured as whole runs against baselines, alternately in
one session, with medians and ratios:

  suggest   quindrelax-plan suggest FILE against ase_molecules.py FILE (ASE's
            neighbour list and scipy's connected sets) on a box of waters and
            on the million-atom preset; also reports the neighbour list's own
            time inside the ASE run. Skipped, with a line saying so, where
            Debian's python3-ase is not installed.
  check     quindrelax-plan check < answers.txt against quindrelax <
            answers.txt (the run it replays, which writes the files) on the
            whole-run presets, each run in a fresh copy of the folder.

    plan_vs_ase.py [-n RUNS] [-w FOLDER] PLAN QUINDRELAX

Peak memory comes from /usr/bin/time -v where it is installed.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ASE_PYTHON = "/usr/bin/python3"


def has_ase():
    try:
        return subprocess.run([ASE_PYTHON, "-c", "import ase, scipy"], capture_output=True).returncode == 0
    except OSError:
        return False


def timed(cmd, cwd, stdin=None, memory_cap=None):
    """Wall seconds, peak resident KiB (or None), standard output, status.
    memory_cap: bytes of address space the command may take."""
    prefix = ["/usr/bin/time", "-f", "%M"] if os.path.exists("/usr/bin/time") else []

    def cap():
        if memory_cap:
            resource.setrlimit(resource.RLIMIT_AS, (memory_cap, memory_cap))

    started = time.perf_counter()
    p = subprocess.run(prefix + cmd, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, preexec_fn=cap)
    wall = time.perf_counter() - started
    peak = None
    if prefix:
        tail = p.stderr.decode().strip().split("\n")[-1]
        peak = int(tail) if tail.isdigit() else None
    return wall, peak, p.stdout, p.returncode


def alternate(name, a, b, runs):
    """a and b: (label, function returning (wall, peak, extra)). Alternates
    them `runs` times and prints medians and the ratio a / b."""
    results = {a[0]: [], b[0]: []}
    for _ in range(runs):
        for label, f in (a, b):
            results[label].append(f())
    line = [name]
    for label, _ in (a, b):
        walls = [r[0] for r in results[label]]
        peaks = [r[1] for r in results[label] if r[1] is not None]
        extra = results[label][0][2]
        line.append(f"{label} {statistics.median(walls):.3f} s"
                    + (f" {max(peaks) / 1024:.0f} MiB" if peaks else "")
                    + (f" ({extra})" if extra else ""))
    ratio = statistics.median(r[0] for r in results[a[0]]) / statistics.median(r[0] for r in results[b[0]])
    line.append(f"ratio {ratio:.2f}")
    print(" | ".join(line), flush=True)


def suggest_runs(plan, folder, runs, memory_cap):
    if not has_ase():
        print("suggest: skipped, Debian's python3-ase is not installed (apt-get install python3-ase)")
        return
    systems = []
    waters = os.path.join(folder, "waters")
    os.makedirs(waters, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_waters.py"), "100000",
                    os.path.join(waters, "system.gjf")], check=True)
    systems.append(("100000 waters", waters, runs))
    big = os.path.join(folder, "big")
    subprocess.run([sys.executable, os.path.join(HERE, "gen_workload.py"), "big", big], check=True)
    # ASE takes many GiB on a million atoms: one round, under the cap.
    systems.append(("big preset", big, 1))
    for name, where, rounds in systems:
        def ours():
            wall, peak, out, _ = timed([plan, "suggest", "system.gjf"], where)
            molecules = out.split(b"\n")[1].decode()
            return wall, peak, f"{molecules} molecules"

        def ase():
            wall, peak, out, status = timed([ASE_PYTHON, os.path.join(HERE, "ase_molecules.py"),
                                             "system.gjf"], where, memory_cap=memory_cap)
            if status != 0:
                return wall, peak, f"failed with status {status} under a cap of {memory_cap >> 30} GiB"
            atoms, molecules, neighbour_list, _ = out.decode().split()
            return wall, peak, f"{molecules} molecules, neighbour list {neighbour_list} s"

        alternate(f"suggest, {name}", ("quindrelax-plan", ours), ("ASE", ase), rounds)


def check_runs(plan, program, folder, runs):
    for preset in ("protein", "many", "wide", "big"):
        source = os.path.join(folder, preset)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_workload.py"), preset, source],
                       check=True)

        def fresh():
            work = source + "-run"
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(source, work)
            return work

        def replay():
            work = fresh()
            with open(os.path.join(work, "answers.txt"), "rb") as answers:
                wall, peak, _, status = timed([plan, "check"], work, answers)
            return wall, peak, f"status {status}"

        def run():
            work = fresh()
            with open(os.path.join(work, "answers.txt"), "rb") as answers:
                wall, peak, _, status = timed([program], work, answers)
            return wall, peak, f"status {status}"

        alternate(f"check, {preset} preset", ("check", replay), ("quindrelax", run), runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", "--runs", type=int, default=5)
    parser.add_argument("-w", "--folder", default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                               "quindrelax-plan-bench"))
    parser.add_argument("--ase-memory", type=float, default=8,
                        help="GiB of address space the ASE baseline may take (default 8)")
    parser.add_argument("plan")
    parser.add_argument("program")
    args = parser.parse_args()
    plan, program = os.path.abspath(args.plan), os.path.abspath(args.program)
    os.makedirs(args.folder, exist_ok=True)
    suggest_runs(plan, args.folder, args.runs, int(args.ase_memory * (1 << 30)))
    check_runs(plan, program, args.folder, args.runs)


if __name__ == "__main__":
    main()
