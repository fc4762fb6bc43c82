"""What the tests of quindrelax-mbe slurm share: folders of jobs made as
`write` makes them (jobs.tsv and the job files), the command run in a
folder, and the stand-in for Gaussian."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = os.path.join(HERE, "gaussian_stand_in.py")
FORMCHK_STAND_IN = os.path.join(HERE, "formchk_stand_in.py")

MANIFEST_HEADER = "job\tfile\tfragments\tbasis\tatoms\tcharge\tmultiplicity\telectrons\tformula"

# One water, as a job file of write holds it; LINK0 goes before the route.
WATER_JOB = """{link0}#P HF/STO-3G

water {job}

0 1
O             0.00000000    0.00000000    0.11730000
H             0.00000000    0.75720000   -0.46920000
H             0.00000000   -0.75720000   -0.46920000

"""

TWO_STEPS = """%chk=job_{job:04d}.chk
# HF/STO-3G opt

water {job}, step 1

0 1
O             0.00000000    0.00000000    0.11730000
H             0.00000000    0.75720000   -0.46920000
H             0.00000000   -0.75720000   -0.46920000

--Link1--
%chk=job_{job:04d}.chk
# HF/STO-3G freq geom=check guess=read

water {job}, step 2

0 1

"""


def width_of(jobs):
    return max(4, len(str(jobs)))


def make_jobs(folder, jobs, link0="", two_steps=()):
    """A folder of `jobs` water jobs with its manifest; the jobs numbered in
    two_steps have two steps."""
    os.makedirs(folder, exist_ok=True)
    width = width_of(jobs)
    rows = ["# quindrelax-mbe 1.0.0 order=1 bsse=nocp cutoff=none", MANIFEST_HEADER]
    for job in range(1, jobs + 1):
        name = f"job_{job:0{width}d}.gjf"
        rows.append(f"{job}\t{name}\t{job}\t{job}\t3\t0\t1\t10\tH2O")
        text = (TWO_STEPS if job in two_steps else WATER_JOB).format(link0=link0, job=job)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(folder, "jobs.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


def run(cmd, folder, env=None, timeout=120):
    """driver.run with standard input closed, as sbatch leaves it."""
    return driver.run(cmd, folder, subprocess.DEVNULL, env=env, timeout=timeout)


def sbatch_lines(script):
    return [line for line in script.splitlines() if line.startswith("#SBATCH")]


def read_records(folder):
    """The stand-in's records, in the order the jobs started."""
    import json
    records = []
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            records.append(json.load(f))
    return sorted(records, key=lambda r: r["start"])


def most_at_once(records):
    """The largest number of jobs that ran at the same time."""
    events = sorted([(r["start"], 1) for r in records] + [(r["end"], -1) for r in records])
    running = most = 0
    for _, change in events:
        running += change
        most = max(most, running)
    return most
