#!/usr/bin/python3
"""The gradients of quindrelax-mbe collect against Psi4's own many-body
driver (Debian's psi4 1.3.2), HF/STO-3G.

    psi4_gradients.py --mbe MBE --source SOURCE_DIR CASE

CASE is water3 (three waters) or sodium (a sodium cation with two waters),
the clusters of psi4_sums.py. `quindrelax-mbe write --bsse cp,nocp,vmfc
--order 3` makes the jobs; Psi4 computes each job's energy and gradient (its
atoms, "@" for a ghost, whose row Psi4 gives too); the gradients go to
`collect --energies --gradients --json --bsse B` for B each of cp, nocp and
vmfc, and the gradient of every order n must equal Psi4's
gradient(..., bsse_type=[B], max_nbody=n, return_total_data=True) on the
cluster to 1e-8 hartree/bohr. One exception: Psi4 1.3.2's vmfc gradient
through every body (max_nbody equal to the number of monomers) is not the
derivative of its own vmfc energy (on water3 it is 0.04 hartree/bohr from
central differences of that energy, while its energies agree with collect's:
psi4_sums.py); there collect's gradient is held against central differences
of Psi4's vmfc energy at three coordinates instead (step 0.0002 angstrom, to
1e-6 hartree/bohr), as QCManyBody's reference holds it at 3e-9.
Skipped (status 77) without psi4, unless QUINDRELAX_MBE_REQUIRE_ORACLES=1.
"""
import argparse
import json
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import driver  # noqa: E402
from driver import fail  # noqa: E402
from psi4_sums import (PSI4_LIBRARY, TEMPLATE, WATER, answers, cluster, job_molecule,  # noqa: E402
                       read_manifest, system_file)

TOLERANCE = 1e-8


def options(psi4, reference):
    psi4.core.clean_options()
    psi4.set_options({"basis": "sto-3g", "scf_type": "pk", "reference": reference,
                      "e_convergence": 1e-12, "d_convergence": 1e-10})


def job_gradient(psi4, charge_line, atoms, reference):
    options(psi4, reference)
    mol = psi4.geometry("\n".join([charge_line] + atoms + ["symmetry c1", "no_com",
                                                           "no_reorient"]))
    g = psi4.gradient("scf", molecule=mol)
    energy = psi4.core.variable("CURRENT ENERGY")
    psi4.core.clean()
    return energy, g.np.tolist()


def nbody_gradient(psi4, fragments, charges, bsse, order, reference):
    options(psi4, reference)
    blocks = []
    for fragment, (charge, mult) in zip(fragments, charges):
        blocks.append("\n".join([f"{charge} {mult}"] + [
            f"{label} {x:.8f} {y:.8f} {z:.8f}" for label, (x, y, z) in fragment]))
    mol = psi4.geometry("\n--\n".join(blocks) + "\nsymmetry c1\nno_com\nno_reorient\n")
    g = psi4.gradient("scf", molecule=mol, bsse_type=[bsse], max_nbody=order,
                      return_total_data=True)
    psi4.core.clean()
    return g.np.tolist()


def nbody_energy(psi4, fragments, charges, bsse, order, reference):
    options(psi4, reference)
    blocks = []
    for fragment, (charge, mult) in zip(fragments, charges):
        blocks.append("\n".join([f"{charge} {mult}"] + [
            f"{label} {x:.10f} {y:.10f} {z:.10f}" for label, (x, y, z) in fragment]))
    mol = psi4.geometry("\n--\n".join(blocks) + "\nsymmetry c1\nno_com\nno_reorient\n")
    e = psi4.energy("scf", molecule=mol, bsse_type=[bsse], max_nbody=order,
                    return_total_data=True)
    psi4.core.clean()
    return e


def differences(psi4, fragments, charges, bsse, order, coordinates):
    """Central differences of Psi4's many-body energy at (atom, axis) of
    coordinates, atoms counted over the fragments from 0, in hartree/bohr."""
    step = 2e-4  # angstrom
    out = []
    for atom, axis in coordinates:
        at = [(f, i) for f, fragment in enumerate(fragments) for i in range(len(fragment))][atom]
        moved = []
        for sign in (1, -1):
            copy = [list(fragment) for fragment in fragments]
            label, p = copy[at[0]][at[1]]
            q = list(p)
            q[axis] += sign * step
            copy[at[0]][at[1]] = (label, tuple(q))
            moved.append(nbody_energy(psi4, copy, charges, bsse, order, "rhf"))
        out.append((moved[0] - moved[1]) / (2 * step / 0.52917721067))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("case", choices=["water3", "sodium"])
    args = driver.parse(parser, programs=["mbe"])
    sys.path.insert(0, PSI4_LIBRARY)
    try:
        import psi4
    except ImportError:
        return driver.unavailable("psi4 is not installed", "QUINDRELAX_MBE_REQUIRE_ORACLES")
    psi4.core.be_quiet()
    psi4.set_memory("500 MB")
    psi4.set_num_threads(1)
    start = time.monotonic()
    if args.case == "water3":
        fragments, charges, charges_file = cluster([WATER] * 3, seed=3), [(0, 1)] * 3, None
    else:
        na = [("Na", (0.0, 0.0, 0.0))]
        fragments = cluster([na] + [WATER] * 2, seed=11)
        charges, charges_file = [(1, 1), (0, 1), (0, 1)], "Na 1\n"
    charge_line = f"{sum(c for c, _ in charges)} 1"
    largest, largest_fd = 0.0, [0.0]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "system.gjf"), "w") as f:
            f.write(system_file(fragments, charge_line))
        with open(os.path.join(work, "template.gjf"), "w") as f:
            f.write(TEMPLATE.replace("#p hf/sto-3g", "#p hf/sto-3g force"))
        command = [args.mbe, "write", "--order", "3", "--bsse", "cp,nocp,vmfc", "--radius",
                   "Na=0"]
        if charges_file:
            with open(os.path.join(work, "charges.txt"), "w") as f:
                f.write(charges_file)
            command += ["--charges", "charges.txt"]
        code, _, err = driver.run(command, work, answers(fragments).encode(), timeout=300)
        if code != 0:
            fail(args.case, f"write: status {code}, {err.decode()!r}")
            return driver.finish()
        rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
        energies, gradients = [], []
        for row in rows:
            charge_line, atoms = job_molecule(os.path.join(work, "mbe", row["file"]))
            e, g = job_gradient(psi4, charge_line, atoms, "rhf")
            energies.append(f"{row['job']} {e!r}\n")
            gradients.append(f"job {row['job']}\n" +
                             "".join(" ".join(repr(v) for v in r) + "\n" for r in g))
        with open(os.path.join(work, "energies.txt"), "w") as f:
            f.write("".join(energies))
        with open(os.path.join(work, "gradients.txt"), "w") as f:
            f.write("".join(gradients))
        for bsse in ("cp", "nocp", "vmfc"):
            code, out, err = driver.run([args.mbe, "collect", "--json", "--bsse", bsse,
                                         "--energies", "energies.txt", "--gradients",
                                         "gradients.txt"], work, timeout=300)
            if code != 0:
                fail(f"{args.case} {bsse}", f"collect: status {code}, {err.decode()!r}")
                continue
            orders = json.loads(out)["orders"]
            if len(orders) != 3:
                fail(f"{args.case} {bsse}", f"{len(orders)} orders")
            for o in orders:
                if bsse == "vmfc" and o["order"] == len(fragments):
                    coordinates = [(0, 0), (3, 1), (6, 2)]
                    fd = differences(psi4, fragments, charges, bsse, o["order"], coordinates)
                    d = max(abs(o["gradient"][a][k] - v) for (a, k), v in zip(coordinates, fd))
                    largest_fd[0] = max(largest_fd[0], d)
                    if d > 1e-6:
                        fail(f"{args.case} vmfc order {o['order']}",
                             f"central differences of Psi4's energy differ by {d:.2e}")
                    continue
                theirs = nbody_gradient(psi4, fragments, charges, bsse, o["order"], "rhf")
                d = max(abs(a - b) for ra, rb in zip(o["gradient"], theirs)
                        for a, b in zip(ra, rb))
                largest = max(largest, d)
                if len(o["gradient"]) != len(theirs) or d > TOLERANCE:
                    fail(f"{args.case} {bsse} order {o['order']}",
                         f"Psi4's gradient differs by {d:.2e}")
            print(f"{args.case} {bsse}: {len(rows)} jobs, the gradients of orders 1-3 agree")
    print(f"largest difference {largest:.2e} hartree/bohr from Psi4's gradients, "
          f"{largest_fd[0]:.2e} from differences of its vmfc energy; "
          f"{time.monotonic() - start:.1f} s")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
