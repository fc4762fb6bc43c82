#!/usr/bin/python3
"""The gradients and Hessians of quindrelax-mbe collect against the reference
data of MolSSI's many-body library QCManyBody (tests/data/qcmanybody,
BSD-3-Clause).

    qcmanybody_derivatives.py --mbe MBE --source SOURCE_DIR

The water trimer of the reference (in bohr) is written with `--bsse
cp,nocp,vmfc` at orders 1, 2 and 3, as qcmanybody_sums.py writes it. Each job
is given its computation's energy, gradient (one row per atom line of its job
file: the atoms of its basis monomers, ghosts included, as the reference
keeps them) and Hessian through `collect --energies --gradients --hessians
--json --bsse B`, for B each of cp, nocp and vmfc. The gradient of every
order must equal the reference's `GRADIENT nB` to 1e-8 hartree/bohr and the
Hessian `HESSIAN nB` to 1e-7 hartree/bohr^2 (the references came from a run
of their own; the gradients summed from the components by the expansion's
rules reproduce them to about 1e-10). The table of the gradient is checked
against the JSON.
"""
import argparse
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver  # noqa: E402
from driver import fail  # noqa: E402
from qcmanybody_sums import (LEVEL_METHODS, TEMPLATE, answers, read_manifest,  # noqa: E402
                             system_file, trimer, unpacked, write_folder)

GRADIENT_TOLERANCE = 1e-8
HESSIAN_TOLERANCE = 1e-7
LARGEST = {}


def rows_text(matrix):
    return "\n".join(" ".join(repr(v) for v in row) for row in matrix) + "\n"


def largest_difference(ours, theirs):
    return max(abs(a - b) for ra, rb in zip(ours, theirs) for a, b in zip(ra, rb))


def held(name, what, ours, theirs, tolerance):
    if len(ours) != len(theirs) or any(len(a) != len(b) for a, b in zip(ours, theirs)):
        fail(name, f"{what}: {len(ours)} rows, the reference {len(theirs)}")
        return
    difference = largest_difference(ours, theirs)
    LARGEST[what] = max(LARGEST.get(what, 0.0), difference)
    if difference > tolerance:
        fail(name, f"{what}: largest difference {difference:.2e} (bound {tolerance:.0e})")


def table_gradient(text, order):
    """The rows gx gy gz of the table of the gradient through order."""
    rows, inside = [], False
    for line in text.splitlines():
        if line.startswith("# gradient"):
            inside = line.startswith(f"# gradient of the total through order {order},")
            continue
        words = line.split()
        if inside and words and words[0] != "atom":
            rows.append([float(w) for w in words[2:]])
    return rows


def single_level(args, data):
    fragments = trimer(os.path.join(data, "ref_h2o_trimer_single_gradient_1.inp"))
    g_components = json.loads(unpacked(os.path.join(
        data, "component_h2o_trimer_single_gradient_1.json.zst")))
    h_components = json.loads(unpacked(os.path.join(
        data, "component_h2o_trimer_single_hessian_1.json.zst")))
    g_ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_gradient_1.json.zst")))
    h_ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_hessian_1.json.zst")))
    labels = [label for fragment in fragments for label, *_ in fragment]
    for order in (1, 2, 3):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "system.gjf"), "w") as f:
                f.write(system_file(fragments))
            with open(os.path.join(work, "template.gjf"), "w") as f:
                f.write(TEMPLATE)
            code, _, err = driver.run([args.mbe, "write", "--order", str(order), "--bsse",
                                       "cp,nocp,vmfc"], work, answers(fragments).encode())
            if code != 0:
                fail(f"order {order}", f"write: status {code}, {err.decode()!r}")
                continue
            _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
            for kind, components, name in (("g_scf", g_components, "gradient"),
                                            ("h_scf", h_components, "hessian")):
                keys = [json.dumps([kind, r["fragments"], r["basis"]]) for r in rows]
                missing = [k for k in keys if k not in components]
                if missing:
                    fail(f"order {order}", f"jobs without a computation: {missing}")
                    return
                with open(os.path.join(work, f"energies_{name}.txt"), "w") as f:
                    for r, k in zip(rows, keys):
                        f.write(f"{r['job']} {components[k]['energy']!r}\n")
                with open(os.path.join(work, f"{name}s.txt"), "w") as f:
                    for r, k in zip(rows, keys):
                        f.write(f"job {r['job']}\n" + rows_text(components[k][name]))
            for bsse in ("cp", "nocp", "vmfc"):
                name = f"{bsse} order {order}"
                big = bsse.upper()
                code, out, err = driver.run([args.mbe, "collect", "--json", "--bsse", bsse,
                                             "--energies", "energies_gradient.txt",
                                             "--gradients", "gradients.txt"], work)
                if code != 0:
                    fail(name, f"collect --gradients: status {code}, {err.decode()!r}")
                    continue
                orders = json.loads(out)["orders"]
                for o in orders:
                    held(f"{name} {o['order']}", "gradient", o["gradient"],
                         g_ref[f"GRADIENT {o['order']}{big}"], GRADIENT_TOLERANCE)
                code, table, err = driver.run([args.mbe, "collect", "--bsse", bsse,
                                               "--energies", "energies_gradient.txt",
                                               "--gradients", "gradients.txt"], work)
                for o in orders:
                    rows_printed = table_gradient(table.decode(), o["order"])
                    held(f"{name} {o['order']} table", "table", rows_printed, o["gradient"],
                         0.6e-10)
                printed_labels = [line.split()[1] for line in table.decode().splitlines()
                                  if line[:1] == " " or line[:1].isdigit()][-len(labels):]
                if code != 0 or printed_labels != labels:
                    fail(name, f"the table: status {code}, labels {printed_labels}")
                code, out, err = driver.run([args.mbe, "collect", "--json", "--bsse", bsse,
                                             "--energies", "energies_hessian.txt",
                                             "--hessians", "hessians.txt"], work)
                if code != 0:
                    fail(name, f"collect --hessians: status {code}, {err.decode()!r}")
                    continue
                for o in json.loads(out)["orders"]:
                    held(f"{name} {o['order']}", "hessian", o["hessian"],
                         h_ref[f"HESSIAN {o['order']}{big}"], HESSIAN_TOLERANCE)
                    if "gradient" in o:
                        fail(name, "a gradient in the JSON of --hessians alone")
                print(f"{name}: {len(rows)} jobs, gradients and Hessians of orders 1-{order} "
                      "agree")


def levels(args, data):
    """Three levels (MP2 1-body, B3LYP 2-body, SCF 3-body) and two levels
    with a supersystem (the whole trimer at SCF), written with --level and
    --supersystem: each job given its computation's gradient at its level's
    method, the cp gradient through 3 bodies against the reference's (its
    CURRENT GRADIENT, of cp, the first expansion asked, through every
    body), and the nocp and vmfc sums must come too, of every order."""
    cases = (("multi", ["--level", "1=mp2.gjf", "--level", "2=b3lyp.gjf", "--level", "3=scf.gjf"]),
             ("multi_ss", ["--level", "1=mp2.gjf", "--level", "2=b3lyp.gjf", "--supersystem",
                           "scf.gjf"]))
    for case, options in cases:
        fragments = trimer(os.path.join(data, f"ref_h2o_trimer_{case}_gradient_1.inp"))
        components = json.loads(unpacked(os.path.join(
            data, f"component_h2o_trimer_{case}_gradient_1.json.zst")))
        ref = json.loads(unpacked(os.path.join(data, f"ref_h2o_trimer_{case}_gradient_1.json.zst")))
        with tempfile.TemporaryDirectory() as work:
            code, _, err = write_folder(args, work, fragments, options,
                                        ["mp2.gjf", "b3lyp.gjf", "scf.gjf"])
            if code != 0:
                fail(case, f"write: status {code}, {err.decode()!r}")
                continue
            _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
            keys = [json.dumps([LEVEL_METHODS[r["level"]][0].replace("e_", "g_"), r["fragments"],
                                r["basis"]]) for r in rows]
            missing = [k for k in keys if k not in components]
            if missing:
                fail(case, f"jobs without a computation: {missing}")
                continue
            with open(os.path.join(work, "energies.txt"), "w") as f:
                for r, k in zip(rows, keys):
                    f.write(f"{r['job']} {components[k]['energy']!r}\n")
            with open(os.path.join(work, "gradients.txt"), "w") as f:
                for r, k in zip(rows, keys):
                    f.write(f"job {r['job']}\n" + rows_text(components[k]["gradient"]))
            for bsse in ("cp", "nocp", "vmfc"):
                name = f"{case} {bsse}"
                code, out, err = driver.run([args.mbe, "collect", "--json", "--bsse", bsse,
                                             "--energies", "energies.txt", "--gradients",
                                             "gradients.txt"], work)
                if code != 0:
                    fail(name, f"collect: status {code}, {err.decode()!r}")
                    continue
                orders = json.loads(out)["orders"]
                if [o["order"] for o in orders] != [1, 2, 3] or any(
                        len(o["gradient"]) != 9 for o in orders):
                    fail(name, "not the gradients of orders 1 to 3")
                    continue
                if bsse == "cp":
                    held(name, "levels", orders[2]["gradient"], ref["CURRENT GRADIENT"],
                         GRADIENT_TOLERANCE)
                    if abs(orders[2]["total"] - ref["CURRENT ENERGY"]) > 1e-9:
                        fail(name, "the total is not the reference's of its gradient")
            print(f"{case}: {len(rows)} jobs, the cp gradient through 3 bodies agrees")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    args = driver.parse(parser, programs=["mbe"])
    data = os.path.join(args.source, "tests", "data", "qcmanybody")
    if unpacked(os.path.join(data, "component_h2o_trimer_single_gradient_1.json.zst")) is None:
        return driver.unavailable("neither Python's zstandard nor zstd is installed",
                                  "QUINDRELAX_MBE_REQUIRE_ORACLES")
    single_level(args, data)
    levels(args, data)
    print("largest difference: " +
          ", ".join(f"{b} {d:.2e}" for b, d in sorted(LARGEST.items())) +
          " (hartree/bohr, hartree/bohr^2)")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
