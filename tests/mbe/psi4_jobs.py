#!/usr/bin/env python3
"""The jobs of quindrelax-mbe write against Psi4's many-body driver.

    psi4_jobs.py --mbe MBE --source SOURCE_DIR CASE

For a cluster of waters, an order and a counterpoise kind (CASE is
WATERS-ORDER-BSSE, for example 4-3-vmfc), the pairs (real monomers, basis
monomers) of the jobs.tsv that `write` makes must be, once each, the
computations that Psi4's many-body driver makes for the same cluster
("N-Body: Computing complex (2/9) with fragments (1,) in the basis of
fragments (1, 2)."). Psi4 (Debian's psi4, 1.3.2) runs one SCF iteration per
computation: what is compared is which computations it makes, not their
energies. Exit 77 (skipped) where psi4 is not installed, unless
QUINDRELAX_MBE_REQUIRE_ORACLES is set (CI's oracle step): then it fails.
"""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402

# The cyclic water trimer of examples/water_trimer.gjf; further waters are
# copies of its first two, 4.5 angstrom along x.
TRIMER = [
    [("O", -1.513567, 0.856366, -0.084379), ("H", -1.649306, 1.473720, 0.643992),
     ("H", -0.553122, 0.871316, -0.272544)],
    [("O", 1.498742, 0.884896, 0.102985), ("H", 2.291527, 1.069383, -0.410294),
     ("H", 1.526329, -0.086378, 0.241518)],
    [("O", 0.032824, -1.728267, -0.022243), ("H", 0.018379, -2.445643, 0.618771),
     ("H", -0.791683, -1.218045, 0.110362)],
]


def cluster(n):
    waters = [list(w) for w in TRIMER]
    for k in range(n - 3):
        waters.append([(e, x + 4.5 * (k // 2 + 1), y, z) for e, x, y, z in TRIMER[k % 2]])
    return waters[:n]


def system_file(waters):
    lines = [f"{e} {x:.6f} {y:.6f} {z:.6f}" for w in waters for e, x, y, z in w]
    return "#p hf/sto-3g\n\nwater cluster\n\n0 1\n" + "\n".join(lines) + "\n\n"


def answers(waters):
    text = f"cluster.gjf\n{len(waters)}\n"
    for k in range(len(waters)):
        text += f"{3 * k + 1}-{3 * k + 3}\n"
    return text + "\n"


def psi4_input(waters, order, bsse):
    fragments = "--\n".join(
        "0 1\n" + "".join(f"{e} {x:.6f} {y:.6f} {z:.6f}\n" for e, x, y, z in w) for w in waters)
    return ("memory 500 mb\nmolecule {\n" + fragments + "symmetry c1\nno_reorient\nno_com\n}\n"
            "set basis sto-3g\nset scf_type pk\nset guess core\nset maxiter 1\n"
            "set fail_on_maxiter false\n"
            f"energy('scf', bsse_type='{bsse}', max_nbody={order})\n")


COMPUTING = re.compile(r"N-Body: Computing complex \(\d+/\d+\) with fragments \(([\d, ]+)\) "
                       r"in the basis of fragments \(([\d, ]+)\)\.")


def numbers(text):
    return tuple(int(t) for t in text.replace(" ", "").split(",") if t)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("case")
    args = driver.parse(parser, programs=["mbe"])
    psi4 = shutil.which("psi4") or ("/usr/bin/psi4" if os.path.exists("/usr/bin/psi4") else None)
    if psi4 is None:
        return driver.unavailable("psi4 is not installed", "QUINDRELAX_MBE_REQUIRE_ORACLES")
    n, order, bsse = args.case.split("-")
    n, order = int(n), int(order)
    waters = cluster(n)
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "cluster.gjf"), "w") as f:
            f.write(system_file(waters))
        with open(os.path.join(work, "template.gjf"), "w") as f:
            f.write("%chk=cluster.chk\n#p hf/sto-3g\n\nwater cluster\n\n0 1\n[GEOMETRY]\n\n")
        # The waters of the random clusters may come closer than the bond
        # search allows; only the lists of jobs are compared here.
        code, _, err = driver.run([args.mbe, "write", f"--order={order}", f"--bsse={bsse}",
                                   "--allow-cut-bonds"], work, answers(waters).encode())
        if code != 0:
            driver.fail(args.case, f"quindrelax-mbe write: status {code}: {err!r}")
            return driver.finish()
        with open(os.path.join(work, "mbe", "jobs.tsv"), newline="") as f:
            rows = list(csv.DictReader((line for line in f if not line.startswith("#")),
                                       delimiter="\t"))
        ours = [(numbers(r["fragments"]), numbers(r["basis"])) for r in rows]

        scratch = os.path.join(work, "scratch")
        os.mkdir(scratch)
        with open(os.path.join(work, "in.dat"), "w") as f:
            f.write(psi4_input(waters, order, bsse))
        env = dict(os.environ, PSI_SCRATCH=scratch, OMP_NUM_THREADS="1")
        p = subprocess.run([psi4, "-n", "1", "in.dat", "out.dat"], cwd=work, env=env,
                           capture_output=True, timeout=900)
        if p.returncode != 0:
            driver.fail(args.case, f"psi4: status {p.returncode}: {p.stderr[-2000:]!r}")
            return driver.finish()
        with open(os.path.join(work, "out.dat")) as f:
            theirs = [(numbers(a), numbers(b)) for a, b in COMPUTING.findall(f.read())]

    if len(set(ours)) != len(ours):
        driver.fail(args.case, "jobs.tsv lists a computation more than once")
    if not theirs:
        driver.fail(args.case, "Psi4 listed no computation")
    if set(ours) != set(theirs):
        driver.fail(args.case, f"only in jobs.tsv: {sorted(set(ours) - set(theirs))}; "
                               f"only in Psi4's: {sorted(set(theirs) - set(ours))}")
    print(f"{args.case}: {len(ours)} jobs in jobs.tsv, {len(set(theirs))} computations of Psi4")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
