#!/usr/bin/python3
"""Whole-run benchmark of quindrelax-mbe collect and status against the
plainest readers of the same logs, run alternately, medians and ratios.

    bench/collect_bench.py [-n RUNS] [-w FOLDER] [--strace] [--smoke] BUILD [JOBS...]

BUILD is a build folder (it holds src/mbe/quindrelax-mbe); JOBS the sizes
of the folders (default 1000 10000). For each size, write --order 1 makes
the jobs of that many waters (template "#p hf/sto-3g"), and every job gets
a copy of one of the eight real water logs of tests/data/gaussian-logs in
turn (about 36 KB a log: 36 MB for 1,000 jobs, 359 MB for 10,000). Then,
after one warm-up run of each (the logs in the page cache), RUNS rounds of

    quindrelax-mbe collect mbe        (the scf energy of every log, summed)
    quindrelax-mbe status mbe
    grep -F 'SCF Done' LOG...         (every log named on the command line)
    awk '/SCF Done/ {print FILENAME, $5}' LOG...

one after the other in that order, each a process of its own whose user
and system time come from its own wait4 rusage. Columns, medians: wall time
of each, collect's user and system time, collect's peak resident memory (of one more run,
under GNU time),
and the ratios pair by pair (collect over grep, status over grep, collect
over awk, wall time). The digest is sha256 of collect's and status's
output: it must stay the same from build to build.

--strace counts the system calls of one run of collect and of status with
strace -c -f and prints them per job. --smoke is the check of CI: 24 jobs,
one round, and the digest of collect's output against the sum of the logs'
energies read here.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LOGS = os.path.join(HERE, "..", "tests", "data", "gaussian-logs")
WATER_LOGS = ["cclib_g09_water_ccsd.log", "cclib_g09_water_ccsdt.log", "cclib_g09_water_mp2.log",
              "cclib_g16_water_ccsdt.log", "cclib_g16_water_cis.log",
              "cclib_g16_water_hf_solvent_ipcm.log", "cclib_g16_water_mp2.log",
              "cclib_g16_water_mp4sdq.log"]
TEMPLATE = "%chk=water.chk\n%mem=1GB\n#p hf/sto-3g\n\nwater cluster\n\n0 1\n[GEOMETRY]\n\n"


def folder_of_jobs(work, mbe, jobs):
    """work/JOBS/mbe: the jobs of JOBS waters, each with a real log."""
    at = os.path.join(work, str(jobs))
    if os.path.exists(os.path.join(at, "ready")):
        return at
    shutil.rmtree(at, ignore_errors=True)
    os.makedirs(at)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_waters.py"), str(jobs),
                    os.path.join(at, "system.gjf")], check=True)
    with open(os.path.join(at, "template.gjf"), "w") as f:
        f.write(TEMPLATE)
    answers = f"system.gjf\n{jobs}\n" + "".join(f"{3 * k + 1}-{3 * k + 3}\n" for k in range(jobs))
    subprocess.run([mbe, "write", "--order", "1"], cwd=at, input=answers.encode(), check=True,
                   capture_output=True)
    with open(os.path.join(at, "mbe", "jobs.tsv")) as f:
        files = [line.split("\t")[1] for line in f
                 if not line.startswith("#") and not line.startswith("job\t")]
    for k, name in enumerate(files):
        shutil.copyfile(os.path.join(LOGS, WATER_LOGS[k % len(WATER_LOGS)]),
                        os.path.join(at, "mbe", name[:-len(".gjf")] + ".log"))
    open(os.path.join(at, "ready"), "w").close()
    return at


def run(at, command):
    """One run: wall, user, sys seconds, peak KiB, status, output bytes."""
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=at, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        return (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss, child.returncode,
                out.read())


def peak_kib(at, command):
    """The peak resident memory of one run, from GNU time (the rusage of a
    child forked from this script would count this script's pages)."""
    if not os.path.exists("/usr/bin/time"):
        return 0
    with tempfile.NamedTemporaryFile("r") as peak:
        subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M", *command], cwd=at,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        text = peak.read().split()
    return int(text[-1]) if text and text[-1].isdigit() else 0


def system_calls(at, command):
    """The system calls of one run, from the total line of strace -c -f."""
    with tempfile.NamedTemporaryFile("r") as counts:
        subprocess.run(["strace", "-c", "-f", "-o", counts.name, *command], cwd=at,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        total = [line for line in counts.read().splitlines() if line.rstrip().endswith("total")]
    return int(total[-1].split()[3]) if total else 0


def sum_of_logs(at):
    """The scf energies of the logs, read here: the last SCF Done of each."""
    total = 0.0
    for name in sorted(os.listdir(os.path.join(at, "mbe"))):
        if name.endswith(".log"):
            with open(os.path.join(at, "mbe", name)) as f:
                last = [line for line in f if "SCF Done:" in line][-1]
            total += float(last.split("=")[1].split()[0])
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=7)
    parser.add_argument("-w", default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                   "quindrelax-collect-bench"))
    parser.add_argument("--strace", action="store_true")
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("build")
    parser.add_argument("jobs", nargs="*", type=int, default=[1000, 10000])
    args = parser.parse_args()
    mbe = os.path.join(os.path.abspath(args.build), "src", "mbe", "quindrelax-mbe")
    if args.smoke:
        args.n, args.jobs = 1, [24]
        shutil.rmtree(os.path.join(args.w, "24"), ignore_errors=True)  # made by this build
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}, {os.cpu_count()} cores; "
          f"{args.n} runs each, alternating, medians")
    print(f"{'jobs':>6} {'MB':>5} | {'collect':>7} {'status':>7} {'grep':>7} {'awk':>7} | "
          f"{'user':>6} {'sys':>6} {'MiB':>5} | {'c/grep':>6} {'s/grep':>6} {'c/awk':>6} |"
          f" digest")
    for jobs in args.jobs:
        at = folder_of_jobs(args.w, mbe, jobs)
        logs = sorted(os.path.join("mbe", n) for n in os.listdir(os.path.join(at, "mbe"))
                      if n.endswith(".log"))
        size = sum(os.path.getsize(os.path.join(at, n)) for n in logs) / 1e6
        commands = {"collect": [mbe, "collect", "mbe"], "status": [mbe, "status", "mbe"],
                    "grep": ["grep", "-F", "SCF Done", *logs],
                    "awk": ["awk", "/SCF Done/ {print FILENAME, $5}", *logs]}
        runs = {name: [] for name in commands}
        outputs = {}
        for round_ in range(args.n + 1):
            for name, command in commands.items():
                figures = run(at, command)
                if figures[4] != 0:
                    sys.exit(f"{jobs} jobs, {name}: status {figures[4]}")
                outputs[name] = figures[5]
                if round_ > 0:  # the first round warms the cache
                    runs[name].append(figures)
        med = {name: [statistics.median(r[i] for r in runs[name]) for i in range(4)]
               for name in runs}

        def ratio(a, b):
            return statistics.median(x[0] / y[0] for x, y in zip(runs[a], runs[b]))

        digest = hashlib.sha256(outputs["collect"] + outputs["status"]).hexdigest()[:16]
        peak = peak_kib(at, commands["collect"])
        print(f"{jobs:6d} {size:5.0f} | {med['collect'][0]:7.3f} {med['status'][0]:7.3f} "
              f"{med['grep'][0]:7.3f} {med['awk'][0]:7.3f} | {med['collect'][1]:6.3f} "
              f"{med['collect'][2]:6.3f} {peak / 1024:5.1f} | "
              f"{ratio('collect', 'grep'):6.2f} {ratio('status', 'grep'):6.2f} "
              f"{ratio('collect', 'awk'):6.2f} | {digest}")
        if args.strace and shutil.which("strace"):
            for name in ("collect", "status"):
                calls = system_calls(at, commands[name])
                print(f"{jobs:6d} {name}: {calls} system calls, {calls / jobs:.2f} per job")
        if args.smoke:
            total = sum_of_logs(at)
            table = outputs["collect"].decode()
            rows = [line.split() for line in table.splitlines() if line.split()[:1] == ["1"]]
            if len(rows) != 1 or abs(float(rows[0][1]) - total) > 1e-6:
                sys.exit(f"collect's table does not hold the logs' sum {total:.10f}:\n{table}")
            if outputs["grep"].count(b"SCF Done") < jobs:
                sys.exit("grep found fewer energy lines than jobs")
            if not outputs["status"].startswith(f"done        {jobs:6d}".encode()):
                sys.exit(f"status does not count every job done:\n{outputs['status'].decode()}")
    print(f"load after: {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    main()
