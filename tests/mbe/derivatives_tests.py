#!/usr/bin/python3
"""collect --gradient and --hessian from the jobs' own files: logs, formatted
checkpoints, the named failures, and hydrogen caps.

    derivatives_tests.py --mbe MBE --source SOURCE_DIR GROUP

logs: the QCManyBody trimer (tests/data/qcmanybody, in bohr) written with
  `--bsse cp,nocp,vmfc` at order 3, the template's route with Force; each job
  a log of its computation's SCF energy and a Forces table (minus its
  gradient, 9 decimals, a row per atom line, ghosts with atomic number 0).
  collect --gradient must give the gradient --gradients gives for the same
  printed numbers, bit for bit, and QCManyBody's to 1e-8 hartree/bohr.
checkpoints: the same jobs with a formatted checkpoint each (job_NNNN.fchk):
  the atoms, gradient and force constants in a standard orientation of its
  own (each job rotated and moved), the sums of --gradient --hessian against
  QCManyBody's to 1e-8 and 1e-7.
failures: what cannot give a gradient is a named failure, status 2, no
  totals: a route without Force or Freq; an Opt route (another geometry); a vmfc log whose table has no
  rows for the ghost centres; a gradients file without a job; a checkpoint of
  another geometry; a Hessian asked of logs without checkpoints; a cap on a
  bond to an atom of no monomer.
caps: propane cut into CH3, CH2, CH3 with `--caps hydrogen`, nocp to order
  2; each job's energy a model (pair terms over its atom lines, caps
  included) with its exact gradient per line; the gradient collect sums must
  equal central differences of E(2) as a function of the system's
  coordinates, the caps placed as write places them (X + g (Y - X), g fixed),
  to 1e-7 hartree/bohr.
atom_order: three waters whose atoms the system file interleaves and an atom
  of no monomer, the answers out of the file's order; each job's log a model
  energy (pair terms) and its forces, its Hessian by differences of them: the
  gradient and Hessian of every order held, atom by atom number, against the
  model's derivatives from the system file's own coordinates; the table's
  rows numbered and labelled as the file has them; a folder without
  monomers.tsv refused for derivatives, its energies as before.
moving_routes: write refuses a route that moves the atoms (Opt, IRC, Scan,
  ADMP, BOMD; in any step, any level's template, the supersystem's) and
  takes single points, Force, Freq, Polar=OptRot, NMR, Stable; collect names
  a job of a folder edited to Opt a failure, energies alone too.
"""
import argparse
import itertools
import json
import math
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import driver  # noqa: E402
from driver import fail  # noqa: E402
from qcmanybody_sums import answers, read_manifest, system_file, trimer, unpacked  # noqa: E402

BOHR = 0.529177210903
Z = {"H": 1, "C": 6, "O": 8}
ARGS = None


def run(args, folder):
    code, out, err = driver.run([ARGS.mbe] + args, folder)
    return code, out.decode(), err.decode()


def write_file(path, text):
    with open(path, "w") as f:
        f.write(text)


def job_lines(path):
    """(label, x, y, z) of each atom line of a job file's first step."""
    with open(path) as f:
        lines = f.read().splitlines()
    charge = next(i for i, line in enumerate(lines)
                  if len(line.split()) == 2 and all(w.lstrip("-").isdigit() for w in line.split()))
    out = []
    for line in lines[charge + 1:]:
        if not line.strip():
            break
        w = line.split()
        out.append((w[0], float(w[-3]), float(w[-2]), float(w[-1])))
    return out


def atomic_number(label):
    return 0 if label.endswith("-Bq") else Z[label.rstrip("0123456789")]


def log_text(energy, gradient, numbers):
    rule = " " + "-" * 67
    rows = "".join(f" {i:6d} {z:8d}    {-g[0]:15.9f}{-g[1]:15.9f}{-g[2]:15.9f}\n"
                   for i, (z, g) in enumerate(zip(numbers, gradient), 1))
    return (" Entering Gaussian System, Link 0=g16\n"
            f" SCF Done:  E(RHF) =  {energy:.10f}     A.U. after    9 cycles\n"
            f"{rule}\n Center     Atomic                   Forces (Hartrees/Bohr)\n"
            " Number     Number              X              Y              Z\n"
            f"{rule}\n{rows}{rule}\n"
            " Normal termination of Gaussian 16 at Mon Jan  4 02:00:00 2027.\n")


def printed_gradient(gradient):
    """The gradient as the log's table gives it back: minus the forces of 9
    decimals."""
    return [[-float(f"{-v:.9f}") for v in row] for row in gradient]


def reals(name, values):
    out = f"{name:<43}R   N={len(values):12d}\n"
    for i in range(0, len(values), 5):
        out += "".join(f"{v:24.15E}" for v in values[i:i + 5]) + "\n"
    return out


def fchk_text(numbers, coordinates, energy, gradient=None, hessian=None):
    out = "many-body job\nForce     RHF                                                         STO-3G\n"
    out += f"{'Number of atoms':<43}I     {len(numbers):12d}\n"
    out += f"{'Atomic numbers':<43}I   N={len(numbers):12d}\n"
    for i in range(0, len(numbers), 6):
        out += "".join(f"{n:12d}" for n in numbers[i:i + 6]) + "\n"
    out += reals("Current cartesian coordinates", coordinates)
    out += f"{'Total Energy':<43}R     {energy:27.15E}\n"
    if gradient is not None:
        out += reals("Cartesian Gradient", gradient)
    if hessian is not None:
        n = len(hessian)
        out += reals("Cartesian Force Constants",
                     [hessian[i][j] for i in range(n) for j in range(i + 1)])
    return out


def random_rotation(rng):
    q = [rng.gauss(0, 1) for _ in range(4)]
    s = math.sqrt(sum(v * v for v in q))
    w, x, y, z = (v / s for v in q)
    return [[w*w + x*x - y*y - z*z, 2*(x*y - w*z), 2*(x*z + w*y)],
            [2*(x*y + w*z), w*w - x*x + y*y - z*z, 2*(y*z - w*x)],
            [2*(x*z - w*y), 2*(y*z + w*x), w*w - x*x - y*y + z*z]]


def apply(r, v):
    return [sum(r[a][b] * v[b] for b in range(3)) for a in range(3)]


def trimer_folder(work, data, route="#p hf/sto-3g Force Units=Bohr"):
    fragments = trimer(os.path.join(data, "ref_h2o_trimer_single_gradient_1.inp"))
    write_file(os.path.join(work, "system.gjf"), system_file(fragments))
    write_file(os.path.join(work, "template.gjf"),
               f"{route}\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
    code, _, err = driver.run([ARGS.mbe, "write", "--order", "3", "--bsse", "cp,nocp,vmfc"],
                              work, answers(fragments).encode())
    if code != 0:
        fail("write", f"status {code}, {err.decode()!r}")
        return None
    _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
    return rows


def components(data, kind):
    return json.loads(unpacked(os.path.join(data, f"component_h2o_trimer_single_{kind}_1.json.zst")))


def largest(ours, theirs):
    return max(abs(a - b) for ra, rb in zip(ours, theirs) for a, b in zip(ra, rb))


def orders_of(case, args, work):
    code, out, err = run(args, work)
    if code != 0:
        fail(case, f"status {code}, {err!r}")
        return []
    return json.loads(out)["orders"]


def group_logs(data):
    gradients = components(data, "gradient")
    ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_gradient_1.json.zst")))
    with tempfile.TemporaryDirectory() as work:
        rows = trimer_folder(work, data)
        if rows is None:
            return
        given = []
        for r in rows:
            c = gradients[json.dumps(["g_scf", r["fragments"], r["basis"]])]
            stem = os.path.join(work, "mbe", f"job_{r['job']:04d}")
            numbers = [atomic_number(line[0]) for line in job_lines(stem + ".gjf")]
            write_file(stem + ".log", log_text(c["energy"], c["gradient"], numbers))
            given.append(f"job {r['job']}\n" + "".join(
                " ".join(repr(v) for v in row) + "\n" for row in printed_gradient(c["gradient"])))
        write_file(os.path.join(work, "gradients.txt"), "".join(given))
        worst = 0.0
        for bsse in ("cp", "nocp", "vmfc"):
            logs = orders_of(f"logs {bsse}", ["collect", "--json", "--gradient", "--bsse", bsse],
                             work)
            files = orders_of(f"file {bsse}", ["collect", "--json", "--gradients",
                                               "gradients.txt", "--bsse", bsse], work)
            for a, b in zip(logs, files):
                if a["gradient"] != b["gradient"]:
                    fail(f"logs {bsse} {a['order']}", "the gradient of the logs is not that of "
                         "the same numbers given in a file")
                d = largest(a["gradient"], ref[f"GRADIENT {a['order']}{bsse.upper()}"])
                worst = max(worst, d)
                if d > 1e-8:
                    fail(f"logs {bsse} {a['order']}", f"QCManyBody's differs by {d:.2e}")
            if len(logs) != 3:
                fail(f"logs {bsse}", f"{len(logs)} orders")
        print(f"logs: cp, nocp, vmfc of {len(rows)} jobs, the largest difference from "
              f"QCManyBody {worst:.2e} hartree/bohr")


def group_checkpoints(data):
    gradients = components(data, "gradient")
    hessians = components(data, "hessian")
    g_ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_gradient_1.json.zst")))
    h_ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_hessian_1.json.zst")))
    rng = random.Random(34)
    with tempfile.TemporaryDirectory() as work:
        rows = trimer_folder(work, data, "#p hf/sto-3g Freq Units=Bohr")
        if rows is None:
            return
        energies = []
        for r in rows:
            key = json.dumps(["h_scf", r["fragments"], r["basis"]])
            g = gradients[json.dumps(["g_scf", r["fragments"], r["basis"]])]["gradient"]
            h = hessians[key]["hessian"]
            energies.append(f"{r['job']} {hessians[key]['energy']!r}\n")
            stem = os.path.join(work, "mbe", f"job_{r['job']:04d}")
            lines = job_lines(stem + ".gjf")
            rot = random_rotation(rng)
            shift = [rng.uniform(-2, 2) for _ in range(3)]
            xyz = [v for line in lines for v in
                   (a + s for a, s in zip(apply(rot, line[1:]), shift))]
            grad = [v for row in g for v in apply(rot, row)]
            n = 3 * len(lines)
            # H' = R H R^T on each 3 x 3 block.
            hess = [[sum(rot[i % 3][a] * h[3 * (i // 3) + a][3 * (j // 3) + b] * rot[j % 3][b]
                         for a in range(3) for b in range(3)) for j in range(n)] for i in range(n)]
            write_file(stem + ".fchk", fchk_text([atomic_number(line[0]) for line in lines], xyz,
                                                 hessians[key]["energy"], grad, hess))
            write_file(stem + ".log", log_text(hessians[key]["energy"], g,
                                               [atomic_number(line[0]) for line in lines]))
        write_file(os.path.join(work, "energies.txt"), "".join(energies))
        worst_g = worst_h = 0.0
        for bsse in ("cp", "nocp", "vmfc"):
            orders = orders_of(f"checkpoints {bsse}", ["collect", "--json", "--gradient",
                                                        "--hessian", "--energies", "energies.txt",
                                                        "--bsse", bsse], work)
            for o in orders:
                n, big = o["order"], bsse.upper()
                dg = largest(o["gradient"], g_ref[f"GRADIENT {n}{big}"])
                dh = largest(o["hessian"], h_ref[f"HESSIAN {n}{big}"])
                worst_g, worst_h = max(worst_g, dg), max(worst_h, dh)
                if dg > 1e-8 or dh > 1e-7:
                    fail(f"checkpoints {bsse} {n}", f"gradient {dg:.2e}, Hessian {dh:.2e}")
        print(f"checkpoints: {len(rows)} jobs, each in an orientation of its own; the largest "
              f"differences from QCManyBody {worst_g:.2e} hartree/bohr, {worst_h:.2e} "
              "hartree/bohr^2")


def expect_failure(case, args, work, told):
    code, out, err = run(args, work)
    if code != 2 or out or told not in err:
        fail(case, f"status {code}, out {out!r}, err {err!r}; expected {told!r}")


def model_folder(work, fragments, route, bsse="vmfc"):
    """A trimer of waters written at order 2, each job's energy
    and gradient made up, its log written."""
    write_file(os.path.join(work, "system.gjf"), system_file(fragments))
    write_file(os.path.join(work, "template.gjf"),
               f"{route}\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
    code, _, err = driver.run([ARGS.mbe, "write", "--order", "2", "--bsse", bsse], work,
                              answers(fragments).encode())
    if code != 0:
        fail("write", f"status {code}, {err.decode()!r}")
        return []
    _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
    for r in rows:
        stem = os.path.join(work, "mbe", f"job_{r['job']:04d}")
        lines = job_lines(stem + ".gjf")
        write_file(stem + ".log", log_text(-76.0 * len(r["fragments"]),
                                           [[0.01 * i, -0.02, 0.03] for i in range(len(lines))],
                                           [atomic_number(line[0]) for line in lines]))
    return rows


WATERS = [[("O", "0.0", "0.0", "0.0"), ("H", "0.96", "0.0", "0.0"), ("H", "-0.24", "0.93", "0.0")],
          [("O", "3.0", "0.0", "0.0"), ("H", "3.96", "0.0", "0.0"), ("H", "2.76", "0.93", "0.0")],
          [("O", "0.0", "3.0", "0.0"), ("H", "0.96", "3.0", "0.0"), ("H", "-0.24", "3.93", "0.0")]]
# In bohr, as system_file writes its route.
WATERS = [[(a, *(f"{float(v) / BOHR:.8f}" for v in xyz)) for a, *xyz in w] for w in WATERS]


def edit_routes(work, rows, old, new):
    """Each job file's route with old replaced by new, as a user might edit
    a folder after write."""
    for r in rows:
        path = os.path.join(work, "mbe", f"job_{r['job']:04d}.gjf")
        with open(path) as f:
            text = f.read()
        write_file(path, text.replace(old, new, 1))


MOVING = "moves the atoms (Opt, IRC, Scan, ADMP or BOMD)"
INSTEAD = ("write a single point (no job type) for energies, Force for gradients, Freq for "
           "Hessians")


def group_moving_routes(_):
    """write refuses a template whose route moves the atoms (every step, every
    level's template and the supersystem's); collect names such a job of an
    edited folder a failure, energies alone too."""
    cases = [("#p hf/sto-3g opt", True), ("#p b3lyp/6-31g(d) Opt=(CalcFC,Tight)", True),
             ("#p hf/sto-3g irc=(calcfc,maxpoints=10)", True), ("#p hf/sto-3g scan", True),
             ("#p hf/sto-3g opt freq", True), ("#opt hf/sto-3g", True),
             ("#p hf/sto-3g FOpt", True), ("#p hf/sto-3g ircmax=(calcfc)", True),
             ("#p hf/sto-3g admp", True), ("#p hf/sto-3g bomd", True),
             ("#p hf/sto-3g", False), ("#p hf/sto-3g sp", False),
             ("#p hf/sto-3g force", False), ("#p hf/sto-3g freq", False),
             ("#p hf/sto-3g polar=optrot", False), ("#p hf/sto-3g nmr", False),
             ("#p hf/sto-3g stable", False), ("#p hf/sto-3g scf=tight optcyc", False)]
    for route, refused in cases:
        with tempfile.TemporaryDirectory() as work:
            write_file(os.path.join(work, "system.gjf"), system_file(WATERS))
            write_file(os.path.join(work, "template.gjf"),
                       f"{route} Units=Bohr\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
            code, out, err = driver.run([ARGS.mbe, "write", "--order", "2"], work,
                                        answers(WATERS).encode())
            err = err.decode()
            if refused:
                told = (f"quindrelax-mbe: template.gjf:1: the route '{route} Units=Bohr' "
                        f"{MOVING}")
                if code != 2 or out or not err.startswith(told) or INSTEAD not in err or \
                        os.path.exists(os.path.join(work, "mbe")):
                    fail(f"write {route!r}", f"status {code}, {err!r}")
            elif code != 0:
                fail(f"write {route!r}", f"status {code}, {err!r}")
    # A later step, a level's template and the supersystem's.
    steps = ("#p hf/sto-3g Units=Bohr\n\nfirst\n\n0 1\n[GEOMETRY]\n\n--Link1--\n"
             "#p hf/sto-3g opt geom=check guess=read Units=Bohr\n\nsecond\n\n0 1\n\n")
    single = "#p hf/sto-3g Units=Bohr\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n"
    moving = "#p mp2/sto-3g opt Units=Bohr\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n"
    for case, files, args, told in [
            ("a later step", {"template.gjf": steps}, [], "template.gjf:9: the route "),
            ("a level", {"hf.gjf": single, "mp2.gjf": moving},
             ["--level", "1=hf.gjf", "--level", "2=mp2.gjf"], "mp2.gjf:1: the route "),
            ("the supersystem", {"hf.gjf": single, "mp2.gjf": moving},
             ["--level", "1-2=hf.gjf", "--supersystem", "mp2.gjf"], "mp2.gjf:1: the route ")]:
        with tempfile.TemporaryDirectory() as work:
            write_file(os.path.join(work, "system.gjf"), system_file(WATERS))
            for name, text in files.items():
                write_file(os.path.join(work, name), text)
            code, _, err = driver.run([ARGS.mbe, "write", "--order", "2"] + args, work,
                                      answers(WATERS).encode())
            err = err.decode()
            if code != 2 or told not in err or MOVING not in err:
                fail(f"write: {case}", f"status {code}, {err!r}")
    # A folder edited after write: the energies of its logs are not summed.
    with tempfile.TemporaryDirectory() as work:
        rows = model_folder(work, WATERS, "#p hf/sto-3g Units=Bohr", bsse="nocp")
        code, _, err = run(["collect"], work)
        if code != 0:
            fail("collect of single points", f"status {code}, {err!r}")
        edit_routes(work, rows[1:2], "#p hf/sto-3g", "#p hf/sto-3g opt")
        code, out, err = run(["collect"], work)
        if code != 2 or out or "job_0002.gjf: the route '#p hf/sto-3g opt Units=Bohr' " + \
                MOVING not in err or "no totals" not in err:
            fail("collect of an edited folder", f"status {code}, {out!r}, {err!r}")
    print(f"moving routes: {len(cases)} routes at write, a later step, a level, the supersystem; "
          "an edited folder at collect")


def group_failures(_):
    with tempfile.TemporaryDirectory() as work:
        model_folder(work, WATERS, "#p hf/sto-3g scf=tight Units=Bohr")
        expect_failure("no force", ["collect", "--gradient"], work,
                       "job_0001.gjf: the route '#p hf/sto-3g scf=tight Units=Bohr' computes no "
                       "gradient "
                       "(no Force or Freq)")
    with tempfile.TemporaryDirectory() as work:
        # write refuses an Opt route: the job files edited after it.
        rows = model_folder(work, WATERS, "#p hf/sto-3g force Units=Bohr")
        edit_routes(work, rows, "force", "opt=tight")
        expect_failure("opt", ["collect", "--gradient"], work,
                       "job_0001.gjf: the route '#p hf/sto-3g opt=tight Units=Bohr' moves the "
                       "atoms (Opt, IRC, Scan, ADMP or BOMD): the job's last energy and forces "
                       "would be of another geometry than the system's, and the expansion sums "
                       "every job at the system's own atoms")
    with tempfile.TemporaryDirectory() as work:
        rows = model_folder(work, WATERS, "#p hf/sto-3g force Units=Bohr")
        code, out, err = run(["collect", "--gradient", "--json"], work)
        if code != 0 or len(json.loads(out)["orders"][1]["gradient"]) != 9:
            fail("force", f"status {code}, {err!r}")
        # A vmfc job of a monomer in the basis of a pair: its log without the
        # ghost rows.
        ghost = next(r for r in rows if r["fragments"] != r["basis"])
        stem = os.path.join(work, "mbe", f"job_{ghost['job']:04d}")
        write_file(stem + ".log", log_text(-76.0, [[0.0, 0.0, 0.0]] * 3, [8, 1, 1]))
        expect_failure("ghost rows", ["collect", "--gradient"], work,
                       f"has 3 rows for the job's 6 atom lines: none for its ghost centres, "
                       "whose basis functions move with them")
        # The Hessian of logs without checkpoints.
        expect_failure("hessian of logs", ["collect", "--hessian", "--bsse", "vmfc"], work,
                       "the route '#p hf/sto-3g force Units=Bohr' computes no Hessian (no Freq)")
    with tempfile.TemporaryDirectory() as work:
        rows = model_folder(work, WATERS, "#p hf/sto-3g freq Units=Bohr")
        expect_failure("hessian of logs", ["collect", "--hessian"], work,
                       "job_0001.fchk: the Hessian is read from one (formchk), or give "
                       "--hessians FILE")
        write_file(os.path.join(work, "g.txt"), "job 1\n0 0 0\n0 0 0\n0 0 0\n")
        expect_failure("file without a job", ["collect", "--gradients", "g.txt"], work,
                       "job 2: no gradient in g.txt")  # failure_lines names the job
        # A checkpoint of another geometry: one atom 0.001 bohr away.
        lines = job_lines(os.path.join(work, "mbe", "job_0001.gjf"))
        xyz = [v for line in lines for v in line[1:]]  # Units=Bohr
        xyz[4] += 0.001
        write_file(os.path.join(work, "mbe", "job_0001.fchk"),
                   fchk_text([8, 1, 1], xyz, -76.0, [0.0] * 9, [[0.0] * 9] * 9))
        expect_failure("another geometry", ["collect", "--gradient"], work,
                       "job_0001.fchk: its atoms are not those of ")
        xyz[4] -= 0.001
        write_file(os.path.join(work, "mbe", "job_0001.fchk"),
                   fchk_text([8, 1, 1], xyz, -76.0, [0.0] * 9, [[0.0] * 9] * 9))
        code, _, err = run(["collect", "--gradient", "--hessian"], work)
        if code != 2 or "job_0001.fchk" in err or "job_0002.fchk" not in err:
            fail("the job's own checkpoint", f"status {code}, {err!r}")
    print("failures: each named")


# Propane, angstrom: C1 H H H, C2 H H, C3 H H H.
PROPANE = [("C", 0.0, 0.0, 0.0), ("H", -0.63, 0.89, 0.0), ("H", -0.63, -0.89, 0.0),
           ("H", 0.64, 0.0, 0.88), ("C", 0.77, 0.0, -1.29), ("H", 1.40, 0.89, -1.29),
           ("H", 1.40, -0.89, -1.29), ("C", -0.21, 0.0, -2.47), ("H", -0.84, 0.89, -2.44),
           ("H", -0.84, -0.89, -2.44), ("H", 0.35, 0.0, -3.41)]
FRAGMENTS = [[0, 1, 2, 3], [4, 5, 6], [7, 8, 9, 10]]
CUT = [(0, 4), (4, 7)]  # the C-C bonds, by index from 0
CH_LENGTH = 1.09


def pair_energy(r):
    return 0.2 * math.exp(-0.7 * r) - 0.5 / (r * r * r) + 0.01 * r


def pair_derivative(r):
    return -0.14 * math.exp(-0.7 * r) + 1.5 / (r ** 4) + 0.01


def model(points):
    """The energy of atoms at points (bohr) and its gradient per point."""
    e, g = 0.0, [[0.0] * 3 for _ in points]
    for i, j in itertools.combinations(range(len(points)), 2):
        d = [a - b for a, b in zip(points[i], points[j])]
        r = math.sqrt(sum(v * v for v in d))
        e += pair_energy(r)
        for k in range(3):
            g[i][k] += pair_derivative(r) * d[k] / r
            g[j][k] -= pair_derivative(r) * d[k] / r
    return e, g


def job_points(system, fraction, real):
    """The atoms of a job of the monomers real (angstrom, from system) and
    its caps, X + g (Y - X) for each cut bond from a real atom X to Y outside."""
    atoms = [i for m in real for i in FRAGMENTS[m - 1]]
    points = [system[i] for i in atoms]
    for x, y in CUT:
        for a, b in ((x, y), (y, x)):
            if a in atoms and b not in atoms:
                g = fraction[(a, b)]
                points.append([system[a][k] + g * (system[b][k] - system[a][k]) for k in range(3)])
    return points


def energy_through_2(system, fraction):
    """E(2) of nocp with every set kept, from the model, written out."""
    def e(real):
        return model([[v / BOHR for v in p] for p in job_points(system, fraction, real)])[0]
    monomers = [e([m]) for m in (1, 2, 3)]
    pairs = [e([a, b]) - e([a]) - e([b]) for a, b in itertools.combinations((1, 2, 3), 2)]
    return math.fsum(monomers + pairs)


def group_caps(_):
    with tempfile.TemporaryDirectory() as work:
        lines = ["#p hf/sto-3g", "", "propane", "", "0 1"]
        lines += [f" {a:<2} {x:12.6f} {y:12.6f} {z:12.6f}" for a, x, y, z in PROPANE]
        write_file(os.path.join(work, "system.gjf"), "\n".join(lines) + "\n\n")
        write_file(os.path.join(work, "template.gjf"),
                   "#p hf/sto-3g force\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
        answer = "system.gjf\n3\n1-4\n5-7\n8-11\n"
        code, _, err = driver.run([ARGS.mbe, "write", "--order", "2", "--caps", "hydrogen"],
                                  work, answer.encode())
        if code != 0:
            fail("caps write", f"status {code}, {err.decode()!r}")
            return
        _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
        given, cap_counts = [], []
        for r in rows:
            points = job_lines(os.path.join(work, "mbe", f"job_{r['job']:04d}.gjf"))
            cap_counts.append(len(points) - sum(len(FRAGMENTS[m - 1]) for m in r["fragments"]))
            e, g = model([[v / BOHR for v in p[1:]] for p in points])
            given.append((r["job"], e, g))
        caps_seen = sum(cap_counts)
        if caps_seen != 8:  # CH3 1, CH2 2, CH3 1; pairs 1,2 and 2,3 one, 1,3 two
            fail("caps", f"{caps_seen} caps in the jobs")
        write_file(os.path.join(work, "energies.txt"),
                   "".join(f"{j} {e!r}\n" for j, e, _ in given))
        write_file(os.path.join(work, "gradients.txt"), "".join(
            f"job {j}\n" + "".join(" ".join(repr(v) for v in row) + "\n" for row in g)
            for j, _, g in given))
        orders = orders_of("caps", ["collect", "--json", "--energies", "energies.txt",
                                    "--gradients", "gradients.txt"], work)
        if len(orders) != 2:
            return
        system = [list(p[1:]) for p in PROPANE]
        fraction = {}
        for x, y in CUT:
            d = math.dist(system[x], system[y])
            fraction[(x, y)] = fraction[(y, x)] = CH_LENGTH / d
        # The job files' places have 8 decimals: the energies agree to about
        # 1e-8.
        if abs(orders[1]["total"] - energy_through_2(system, fraction)) > 1e-7:
            fail("caps", f"E(2) {orders[1]['total']!r}, the model's "
                 f"{energy_through_2(system, fraction)!r}")
        h = 1e-4  # bohr
        worst = 0.0
        for atom in range(len(system)):
            for k in range(3):
                up = [p[:] for p in system]
                down = [p[:] for p in system]
                up[atom][k] += h * BOHR
                down[atom][k] -= h * BOHR
                difference = (energy_through_2(up, fraction) -
                              energy_through_2(down, fraction)) / (2 * h)
                d = abs(difference - orders[1]["gradient"][atom][k])
                worst = max(worst, d)
        if worst > 1e-7:
            fail("caps", f"the summed gradient differs from the differences by {worst:.2e}")
        # The caps' gradients matter: given as zeros, the sum is far from
        # the differences.
        write_file(os.path.join(work, "no_caps.txt"), "".join(
            f"job {j}\n" + "".join(
                (" ".join(repr(v) for v in row) if i < len(g) - caps else "0 0 0") + "\n"
                for i, row in enumerate(g))
            for (j, _, g), caps in zip(given, cap_counts)))
        without = orders_of("caps", ["collect", "--json", "--energies", "energies.txt",
                                     "--gradients", "no_caps.txt"], work)
        if without and largest(without[1]["gradient"], orders[1]["gradient"]) < 1e-3:
            fail("caps", "the caps' gradients change nothing")
        print(f"caps: {len(rows)} jobs, {caps_seen} caps, the gradient of E(2) against central "
              f"differences: largest difference {worst:.2e} hartree/bohr")
    # A cap on a bond to an atom of no monomer: propane's last CH3 left out.
    with tempfile.TemporaryDirectory() as work:
        lines = ["#p hf/sto-3g", "", "propane", "", "0 1"]
        lines += [f" {a:<2} {x:12.6f} {y:12.6f} {z:12.6f}" for a, x, y, z in PROPANE]
        write_file(os.path.join(work, "system.gjf"), "\n".join(lines) + "\n\n")
        write_file(os.path.join(work, "template.gjf"),
                   "#p hf/sto-3g force\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
        code, _, err = driver.run([ARGS.mbe, "write", "--order", "2", "--caps", "hydrogen"],
                                  work, b"system.gjf\n2\n1-4\n5-7\n")
        if code != 0:
            fail("caps to no monomer: write", f"status {code}, {err.decode()!r}")
            return
        _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
        write_file(os.path.join(work, "g.txt"), "".join(
            f"job {r['job']}\n" + "0 0 0\n" * len(job_lines(
                os.path.join(work, "mbe", f"job_{r['job']:04d}.gjf"))) for r in rows))
        write_file(os.path.join(work, "e.txt"), "".join(f"{r['job']} -1.0\n" for r in rows))
        expect_failure("caps to no monomer", ["collect", "--energies", "e.txt", "--gradients",
                                              "g.txt"], work,
                       "caps no bond from a real atom to an atom of another monomer")


# Three waters whose atoms the system file interleaves, and a helium atom
# (atom 5) in no monomer; each monomer's answer lists its atoms out of the
# file's order.
INTERLEAVED = [("O", 0.0, 0.0, 0.0), ("O", 2.9, 0.1, 0.0), ("H", 0.76, 0.59, 0.0),
               ("O", 1.3, 2.6, 0.2), ("He", 5.0, 5.0, 5.0), ("H", 3.3, -0.7, 0.3),
               ("H", -0.76, 0.59, 0.0), ("H", 1.1, 3.4, -0.4), ("H", 3.5, 0.8, -0.1),
               ("H", 0.5, 2.5, 0.8)]
INTERLEAVED_MONOMERS = [[9, 2, 6], [4, 10, 8], [1, 3, 7]]  # atom numbers, as answered


def model_hessian(points, h=1e-4):
    """Central differences of the model's gradient, 3n rows of 3n (bohr)."""
    n = len(points)
    rows = []
    for i in range(3 * n):
        up = [list(p) for p in points]
        down = [list(p) for p in points]
        up[i // 3][i % 3] += h
        down[i // 3][i % 3] -= h
        gu, gd = model(up)[1], model(down)[1]
        rows.append([(gu[j // 3][j % 3] - gd[j // 3][j % 3]) / (2 * h) for j in range(3 * n)])
    return rows


def group_atom_order(_):
    """The rows of the gradient and Hessian are the system file's atoms: held
    against the model's derivatives taken from the system file's own
    coordinates, by atom number."""
    with tempfile.TemporaryDirectory() as work:
        lines = ["#p hf/sto-3g", "", "interleaved waters", "", "0 1"]
        lines += [f" {a:<2} {x:12.6f} {y:12.6f} {z:12.6f}" for a, x, y, z in INTERLEAVED]
        write_file(os.path.join(work, "system.gjf"), "\n".join(lines) + "\n\n")
        write_file(os.path.join(work, "template.gjf"),
                   "#p hf/sto-3g force\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
        answer = "system.gjf\n3\n" + "".join(
            ",".join(str(a) for a in m) + "\n" for m in INTERLEAVED_MONOMERS)
        code, _, err = driver.run([ARGS.mbe, "write", "--order", "3"], work, answer.encode())
        if code != 0:
            fail("atom order: write", f"status {code}, {err.decode()!r}")
            return
        mbe = os.path.join(work, "mbe")
        _, rows = read_manifest(os.path.join(mbe, "jobs.tsv"))
        hessians = ""
        for r in rows:
            points = job_lines(os.path.join(mbe, f"job_{r['job']:04d}.gjf"))
            bohr = [[v / BOHR for v in p[1:]] for p in points]
            e, g = model(bohr)
            write_file(os.path.join(mbe, f"job_{r['job']:04d}.log"),
                       log_text(e, g, [atomic_number(p[0]) for p in points]))
            hessians += f"job {r['job']}\n" + "".join(
                " ".join(repr(v) for v in row) + "\n" for row in model_hessian(bohr))
        write_file(os.path.join(work, "hessians.txt"), hessians)

        # The answer, from the system file's coordinates and the answers:
        # E(1) the pairs within each monomer, E(2) = E(3) every pair of atoms
        # of the monomers (the model is a sum of pairs).
        xyz = {n: [v / BOHR for v in INTERLEAVED[n - 1][1:]] for n in range(1, 11)}
        held = sorted(a for m in INTERLEAVED_MONOMERS for a in m)

        def exact(groups):
            g = {n: [0.0] * 3 for n in held}
            for group in groups:
                for a, b in itertools.combinations(group, 2):
                    _, gab = model([xyz[a], xyz[b]])
                    for k in range(3):
                        g[a][k] += gab[0][k]
                        g[b][k] += gab[1][k]
            return [g[n] for n in held]

        def exact_hessian(groups):
            size = 3 * len(held)
            h = [[0.0] * size for _ in range(size)]
            for group in groups:
                for a, b in itertools.combinations(group, 2):
                    hab = model_hessian([xyz[a], xyz[b]])
                    at = [held.index(a), held.index(b)]
                    for i in range(6):
                        for j in range(6):
                            h[3 * at[i // 3] + i % 3][3 * at[j // 3] + j % 3] += hab[i][j]
            return h

        expected = {1: exact(INTERLEAVED_MONOMERS), 2: exact([held]), 3: exact([held])}
        code, out, err = run(["collect", "--json", "--gradient", "--hessian", "--hessians",
                              "hessians.txt"], work)
        if code != 0:
            fail("atom order", f"status {code}, {err!r}")
            return
        document = json.loads(out)
        if document.get("atoms_in_no_monomer") != "5":
            fail("atom order", f"atoms_in_no_monomer {document.get('atoms_in_no_monomer')!r}")
        worst = worst_h = 0.0
        for o in document["orders"]:
            if o["atoms"] != held:
                fail("atom order", f"order {o['order']}: atoms {o['atoms']}")
                continue
            worst = max(worst, largest(o["gradient"], expected[o["order"]]))
            groups = INTERLEAVED_MONOMERS if o["order"] == 1 else [held]
            worst_h = max(worst_h, largest(o["hessian"], exact_hessian(groups)))
        # The logs print the forces with 9 decimals.
        if worst > 2e-9:
            fail("atom order", f"the gradient differs from the model's by {worst:.2e}")
        if worst_h > 1e-6:
            fail("atom order", f"the Hessian differs from the model's by {worst_h:.2e}")
        # The table: a row per atom of the monomers, numbered and labelled as
        # the system file has them, and a line naming the atom left out.
        code, out, err = run(["collect", "--gradient"], work)
        table = out.split("# gradient of the total through order 3, hartree/bohr\n")[-1]
        numbered = [(int(w[0]), w[1], [float(v) for v in w[2:]])
                    for w in (line.split() for line in table.splitlines()[1:])]
        if code != 0 or [(n, lab) for n, lab, _ in numbered] != \
                [(n, INTERLEAVED[n - 1][0]) for n in held]:
            fail("atom order: table", f"status {code}, rows {[(n, lab) for n, lab, _ in numbered]}")
        elif largest([v for _, _, v in numbered], expected[3]) > 1e-9:
            fail("atom order: table", "the rows differ from the model's gradient")
        if "# no row for atoms 5 of the system file's 10: they are in no monomer" not in out:
            fail("atom order: table", f"no line for the atom of no monomer: {out[:400]!r}")
        print(f"atom order: {len(rows)} jobs, gradients by the system file's atoms against the "
              f"model's: largest difference {worst:.2e} hartree/bohr, Hessians {worst_h:.2e}")

        # A folder written before the record: energies as before, derivatives
        # refused with what to do.
        code, energies, err = run(["collect"], work)
        os.rename(os.path.join(mbe, "monomers.tsv"), os.path.join(work, "monomers.tsv"))
        code_old, energies_old, err_old = run(["collect"], work)
        if (code, energies, err) != (code_old, energies_old, err_old) or code != 0:
            fail("atom order: no record", f"energies alone changed: {err_old!r}")
        code, out, err = run(["collect", "--gradient"], work)
        if code != 2 or out or "no monomers.tsv" not in err or "write the folder again" not in err:
            fail("atom order: no record", f"status {code}, {out[:200]!r}, {err!r}")
        # A record of another folder: refused, never used.
        write_file(os.path.join(mbe, "monomers.tsv"),
                   "# quindrelax-mbe monomers\nsystem_atoms\t10\nmonomer\tatoms\n"
                   "1\t1-3\n2\t4,6-7\n3\t8-9\n")
        code, out, err = run(["collect", "--gradient"], work)
        if code != 2 or "monomer 3 has 2 atoms" not in err:
            fail("atom order: another record", f"status {code}, {err!r}")


GROUPS = {"logs": group_logs, "checkpoints": group_checkpoints, "failures": group_failures,
          "caps": group_caps, "atom_order": group_atom_order,
          "moving_routes": group_moving_routes}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    ARGS = driver.parse(parser, programs=["mbe"], groups=GROUPS)
    data = os.path.join(ARGS.source, "tests", "data", "qcmanybody")
    if ARGS.group in ("logs", "checkpoints") and unpacked(
            os.path.join(data, "component_h2o_trimer_single_gradient_1.json.zst")) is None:
        return driver.unavailable("neither Python's zstandard nor zstd is installed",
                                  "QUINDRELAX_MBE_REQUIRE_ORACLES")
    GROUPS[ARGS.group](data)
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
