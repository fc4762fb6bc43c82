#!/usr/bin/python3
"""Whole-run benchmark of quindrelax-mbe write against the project's own
programs, run alternately (A B A B ...), medians and ratios.

    bench/mbe_bench.py [-n RUNS] [-w FOLDER] BUILD [PRESET...]

BUILD is a build folder (it holds quindrelax, src/plan/quindrelax-plan,
src/mbe/quindrelax-mbe and bench/mbe_enumerate). The presets:

  enumerate   100,000 waters (300,000 atoms), dimers within 3 angstrom: the
              set enumeration (bench/mbe_enumerate: the file read as the
              program reads it, the monomer pairs through the cell grid,
              the kept sets and the jobs) against quindrelax-plan suggest
              on the same file (read, bonds through the same grid,
              molecules; it ends with status 2, as 100,000 fragments are
              more than the run can name)
  monomers    9,999 waters: write --order 1 (9,999 job files of 3 atoms)
              against quindrelax writing the same 9,999 files ("a 3")
  dimers      2,000 waters: write --cutoff 3 (nocp) against quindrelax
              writing one fragment file per job, each with the job's atoms
  ghosts      1,000 waters: write --cutoff 3 --bsse vmfc, ghost atoms in
              most files, against quindrelax writing one file per job with
              the same atoms, all real

Both programs of a preset write the same number of files with the same
number of lines (write changes the text of the %chk= and charge lines and
the labels of ghosts). Every run starts in a fresh folder that holds only
the inputs (hard links); its files are removed after it. Columns, medians:
wall and user seconds of each, peak resident memory of each, and the ratios
of write (or the enumeration) over its baseline, wall and user.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = "%chk=water.chk\n%mem=1GB\n#p hf/sto-3g\n\nwater cluster\n\n0 1\n[GEOMETRY]\n\n"


def waters(folder, count):
    path = os.path.join(folder, "system.gjf")
    if not os.path.exists(path):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "gen_waters.py"), str(count), path],
                       check=True)
    with open(os.path.join(folder, "template.gjf"), "w") as f:
        f.write(TEMPLATE)


def answers(folder, name, fragments):
    with open(os.path.join(folder, name), "w") as f:
        f.write(f"system.gjf\n{len(fragments)}\n" + "".join(d + "\n" for d in fragments) + "\n")


def measure(at, command, answers_name):
    """One run: wall user sys rss status, from measure_run.py."""
    os.replace(os.path.join(at, answers_name), os.path.join(at, "answers.txt"))
    line = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "measure_run.py"), at, "file",
                           os.path.join(at, "stdout.txt"), *command],
                          check=True, capture_output=True, text=True).stdout.split()
    return [float(v) for v in line[:4]] + [int(line[4])]


def fresh(work, name, inputs):
    at = os.path.join(work, name)
    shutil.rmtree(at, ignore_errors=True)
    os.mkdir(at)
    for f in inputs:
        os.link(os.path.join(work, f), os.path.join(at, f))
    return at


def job_atoms(work, build, args):
    """The atoms of each job of write, as quindrelax fragment definitions."""
    at = fresh(work, "probe", ["system.gjf", "template.gjf", "monomers.txt"])
    with open(os.path.join(at, "monomers.txt"), "rb") as f:
        subprocess.run([os.path.join(build, "src/mbe/quindrelax-mbe"), "write", *args], cwd=at,
                       stdin=f, check=True, capture_output=True)
    definitions = []
    with open(os.path.join(at, "mbe", "jobs.tsv")) as f:
        for line in f:
            if line.startswith("#") or line.startswith("job\t"):
                continue
            basis = [int(m) for m in line.split("\t")[3].split(",")]
            definitions.append(",".join(f"{3 * m - 2}-{3 * m}" for m in basis))
    shutil.rmtree(at)
    return definitions


def preset(name, work, build):
    """(command A, answers of A, command B, answers of B, inputs); A is measured over B."""
    mbe = os.path.join(build, "src/mbe/quindrelax-mbe")
    program = os.path.join(build, "quindrelax")
    os.makedirs(work, exist_ok=True)
    if name == "enumerate":
        waters(work, 100000)
        answers(work, "none.txt", [])
        return ([os.path.join(build, "bench/mbe_enumerate"), "system.gjf", "3", "2", "3"],
                "none.txt",
                [os.path.join(build, "src/plan/quindrelax-plan"), "suggest", "system.gjf"],
                "none.txt", ["system.gjf", "none.txt"])
    count, args = {"monomers": (9999, ["--order", "1"]), "dimers": (2000, ["--cutoff", "3"]),
                   "ghosts": (1000, ["--cutoff", "3", "--bsse", "vmfc"])}[name]
    waters(work, count)
    answers(work, "monomers.txt", [f"{3 * k + 1}-{3 * k + 3}" for k in range(count)])
    answers(work, "jobs.txt", job_atoms(work, build, args))
    return ([mbe, "write", *args], "monomers.txt", [program], "jobs.txt",
            ["system.gjf", "template.gjf", "monomers.txt", "jobs.txt"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=5)
    parser.add_argument("-w", default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                   "quindrelax-mbe-bench"))
    parser.add_argument("build")
    parser.add_argument("presets", nargs="*", default=["enumerate", "monomers", "dimers", "ghosts"])
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}, {os.cpu_count()} cores; "
          f"{args.n} runs each, alternating, medians")
    print(f"{'preset':<10} {'wall_A':>7} {'wall_B':>7} {'user_A':>7} {'user_B':>7} "
          f"{'MiB_A':>7} {'MiB_B':>7} {'A/B w':>6} {'A/B u':>6}")
    for name in args.presets:
        work = os.path.join(args.w, name)
        a, a_answers, b, b_answers, inputs = preset(name, work, build)
        runs = {"A": [], "B": []}
        for _ in range(args.n):
            for side, command, given in (("A", a, a_answers), ("B", b, b_answers)):
                at = fresh(work, "run-" + side, inputs)
                figures = measure(at, command, given)
                # suggest says 2 of 100,000 fragments: more than the run can name.
                if figures[4] != 0 and not (name == "enumerate" and side == "B"):
                    sys.exit(f"{name} {side}: status {figures[4]}")
                runs[side].append(figures)
                shutil.rmtree(at)
        med = {s: [statistics.median(r[i] for r in runs[s]) for i in range(4)] for s in runs}
        ratio_w = statistics.median(x[0] / y[0] for x, y in zip(runs["A"], runs["B"]))
        ratio_u = statistics.median(x[1] / y[1] for x, y in zip(runs["A"], runs["B"]))
        print(f"{name:<10} {med['A'][0]:7.3f} {med['B'][0]:7.3f} {med['A'][1]:7.3f} "
              f"{med['B'][1]:7.3f} {med['A'][3] / 1024:7.1f} {med['B'][3] / 1024:7.1f} "
              f"{ratio_w:6.2f} {ratio_u:6.2f}")


if __name__ == "__main__":
    main()
