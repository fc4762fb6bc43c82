#!/usr/bin/python3
"""The sums of quindrelax-mbe collect against the reference data of MolSSI's
many-body library QCManyBody (tests/data/qcmanybody, BSD-3-Clause).

    qcmanybody_sums.py --mbe MBE --source SOURCE_DIR

The water trimer of the reference (coordinates in bohr, read from the Psi4
input that made the data) is written with `--bsse cp,nocp,vmfc` at orders 1,
2 and 3 into one folder each. Each job is mapped to its computation of the
reference by its real monomers and its basis monomers: every job must have
one, and at order 3 every computation of the reference must be a job. The
energies of those computations go to `collect --energies --json --bsse B`
for B each of cp, nocp and vmfc, and every total, interaction energy and
n-body contribution must equal the reference's (the totals nCP, nNOCP,
nVMFC and the named "B-CORRECTED TOTAL ENERGY THROUGH n-BODY", "...
INTERACTION ENERGY THROUGH n-BODY", "... n-BODY CONTRIBUTION TO ENERGY") to
1e-9 hartree: the references came from a run of their own, and summing the
components by the rules reproduces them to about 1e-10.

The data are zstd-compressed as the library keeps them: read with Python's
zstandard or the zstd program; without either the test is skipped (status
77), unless QUINDRELAX_MBE_REQUIRE_ORACLES=1.
"""
import argparse
import itertools
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail  # noqa: E402

TOLERANCE = 1e-9
LARGEST = {}
TEMPLATE = "%chk=job.chk\n#p hf/sto-3g Units=Bohr\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n"


def unpacked(path):
    """The text of a zstd-compressed file, or None where nothing can read it."""
    try:
        import zstandard
        with open(path, "rb") as f:
            return zstandard.ZstdDecompressor().stream_reader(f).read().decode()
    except ImportError:
        pass
    if shutil.which("zstd") is None:
        return None
    return subprocess.run(["zstd", "-dc", path], check=True, capture_output=True).stdout.decode()


def trimer(path):
    """The fragments of the molecule block of a Psi4 input: lists of
    (label, x, y, z), the blocks separated by '--'."""
    fragments, inside = [[]], False
    with open(path) as f:
        for line in f:
            words = line.split()
            if line.startswith("molecule"):
                inside = True
            elif inside and words[:1] == ["}"]:
                break
            elif inside and words == ["--"]:
                fragments.append([])
            elif inside and len(words) == 4:
                fragments[-1].append((words[0], *words[1:]))
    return fragments


def system_file(fragments):
    lines = ["#p hf/sto-3g Units=Bohr", "", "water trimer", "", "0 1"]
    for fragment in fragments:
        lines += [f" {label:<2} {x:>14} {y:>14} {z:>14}" for label, x, y, z in fragment]
    return "\n".join(lines) + "\n\n"


def answers(fragments):
    out, first = ["system.gjf", str(len(fragments))], 1
    for fragment in fragments:
        out.append(f"{first}-{first + len(fragment) - 1}")
        first += len(fragment)
    return "\n".join(out) + "\n"


def read_manifest(path):
    rows, first, header = [], None, []
    with open(path) as f:
        for line in f:
            if first is None:
                first = line
                continue
            if line.startswith("job\t"):
                header = line.rstrip("\n").split("\t")
                continue
            c = line.rstrip("\n").split("\t")
            rows.append({"job": int(c[0]), "fragments": [int(x) for x in c[2].split(",")],
                         "basis": [int(x) for x in c[3].split(",")],
                         "level": c[header.index("level")] if "level" in header else None})
    return first, rows


def key(method, fragments, basis):
    return json.dumps([method, fragments, basis])


def held(name, ours, theirs, group=None):
    group = group or name.split()[0]
    difference = abs(ours - theirs)
    LARGEST[group] = max(LARGEST.get(group, 0.0), difference)
    if difference > TOLERANCE:
        fail(name, f"collect {ours!r}, QCManyBody {theirs!r} (difference {difference:.2e})")


def single_level(args, data):
    fragments = trimer(os.path.join(data, "ref_h2o_trimer_single_gradient_1.inp"))
    components = json.loads(unpacked(os.path.join(data,
                                                  "component_h2o_trimer_single_energy_1.json.zst")))
    ref = json.loads(unpacked(os.path.join(data, "ref_h2o_trimer_single_gradient_1.json.zst")))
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
            first, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
            if " bsse=cp,nocp,vmfc " not in first:
                fail(f"order {order}", f"the first line of jobs.tsv: {first!r}")
            keys = [key("e_scf", r["fragments"], r["basis"]) for r in rows]
            missing = [k for k in keys if k not in components]
            if missing:
                fail(f"order {order}", f"jobs without a computation of the reference: {missing}")
                continue
            if len(set(keys)) != len(keys):
                fail(f"order {order}", "a computation written twice")
            if order == 3 and set(keys) != set(components):
                fail("order 3", f"computations of the reference without a job: "
                     f"{sorted(set(components) - set(keys))}")
            with open(os.path.join(work, "energies.txt"), "w") as f:
                for r, k in zip(rows, keys):
                    f.write(f"{r['job']} {components[k]['energy']!r}\n")
            for bsse in ("cp", "nocp", "vmfc"):
                name = f"{bsse} order {order}"
                command = [args.mbe, "collect", "--json", "--energies", "energies.txt"]
                if bsse != "cp":  # cp is the first listed, the default
                    command += ["--bsse", bsse]
                code, out, err = driver.run(command, work)
                if code != 0:
                    fail(name, f"collect: status {code}, {err.decode()!r}")
                    continue
                document = json.loads(out)
                if document["bsse"] != bsse:
                    fail(name, f"the JSON says bsse {document['bsse']!r}")
                orders = document["orders"]
                if [o["order"] for o in orders] != list(range(1, order + 1)):
                    fail(name, f"orders {[o['order'] for o in orders]}")
                    continue
                label = bsse.upper() + "-CORRECTED"
                for o in orders:
                    n = o["order"]
                    held(f"{name} total {n}", o["total"], ref[f"{n}{bsse.upper()}"])
                    held(f"{name} total {n}", o["total"],
                         ref[f"{label} TOTAL ENERGY THROUGH {n}-BODY"])
                    if n >= 2:
                        held(f"{name} interaction {n}", o["interaction"]["hartree"],
                             ref[f"{label} INTERACTION ENERGY THROUGH {n}-BODY"])
                        held(f"{name} contribution {n}", o["increment"],
                             ref[f"{label} {n}-BODY CONTRIBUTION TO ENERGY"])
                print(f"{name}: {len(rows)} jobs, orders 1-{order} agree")


# The methods of the reference's levels, each a template of its own: the
# component's method key and the route's method.
LEVEL_METHODS = {"mp2.gjf": ("e_mp2", "mp2"), "b3lyp.gjf": ("e_b3lyp", "b3lyp"),
                 "scf.gjf": ("e_scf", "hf")}


def write_folder(args, work, fragments, options, templates):
    with open(os.path.join(work, "system.gjf"), "w") as f:
        f.write(system_file(fragments))
    for name in templates:
        with open(os.path.join(work, name), "w") as f:
            f.write(TEMPLATE.replace("hf/sto-3g", LEVEL_METHODS[name][1] + "/sto-3g"))
    return driver.run([args.mbe, "write", "--bsse", "cp,nocp,vmfc"] + options, work,
                      answers(fragments).encode())


def levels(args, data):
    """Three levels (MP2 1-body, B3LYP 2-body, SCF 3-body) and two levels
    with a supersystem (MP2 1-body, B3LYP 2-body, the whole trimer at SCF),
    each written with --level and --supersystem: every job a computation of
    the reference at its level's method and every computation a job, and
    collect's sums of their energies equal to the reference's totals,
    interaction energies and n-body contributions; the supersystem's total
    is the reference's of order 3."""
    cases = (("multi", ["--level", "1=mp2.gjf", "--level", "2=b3lyp.gjf", "--level", "3=scf.gjf"],
              ["1:mp2.gjf", "2:b3lyp.gjf", "3:scf.gjf"], None),
             ("multi_ss", ["--level", "2=b3lyp.gjf", "--supersystem", "scf.gjf", "--level",
                           "1=mp2.gjf"], ["1:mp2.gjf", "2:b3lyp.gjf"], "scf.gjf"))
    for case, options, listed, supersystem in cases:
        fragments = trimer(os.path.join(data, f"ref_h2o_trimer_{case}_gradient_1.inp"))
        components = json.loads(unpacked(os.path.join(
            data, f"component_h2o_trimer_{case}_energy_1.json.zst")))
        ref = json.loads(unpacked(os.path.join(data, f"ref_h2o_trimer_{case}_gradient_1.json.zst")))
        with tempfile.TemporaryDirectory() as work:
            code, out, err = write_folder(args, work, fragments, options,
                                          ["mp2.gjf", "b3lyp.gjf", "scf.gjf"])
            if code != 0:
                fail(case, f"write: status {code}, {err.decode()!r}")
                continue
            first, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
            if f" levels={','.join(listed)} " not in first or (
                    supersystem and f" supersystem={supersystem} " not in first):
                fail(case, f"the first line of jobs.tsv: {first!r}")
            keys = [key(LEVEL_METHODS[r["level"]][0], r["fragments"], r["basis"]) for r in rows]
            missing = [k for k in keys if k not in components]
            if missing:
                fail(case, f"jobs without a computation of the reference: {missing}")
                continue
            if len(set(keys)) != len(keys):
                fail(case, "a computation written twice")
            if set(keys) != set(components):
                fail(case, f"computations of the reference without a job: "
                     f"{sorted(set(components) - set(keys))}")
            # Each job file is its level's template's copy.
            for r in rows:
                with open(os.path.join(work, "mbe", f"job_{r['job']:04d}.gjf")) as f:
                    route = f.read().split("\n")[1]
                if f" {LEVEL_METHODS[r['level']][1]}/sto-3g " not in route:
                    fail(case, f"job {r['job']} of level {r['level']} has the route {route!r}")
            with open(os.path.join(work, "energies.txt"), "w") as f:
                for r, k in zip(rows, keys):
                    f.write(f"{r['job']} {components[k]['energy']!r}\n")
            for bsse in ("cp", "nocp", "vmfc"):
                name = f"{case} {bsse}"
                code, out, err = driver.run([args.mbe, "collect", "--json", "--energies",
                                             "energies.txt", "--bsse", bsse], work)
                if code != 0:
                    fail(name, f"collect: status {code}, {err.decode()!r}")
                    continue
                orders = json.loads(out)["orders"]
                if [o["order"] for o in orders] != [1, 2, 3]:
                    fail(name, f"orders {[o['order'] for o in orders]}")
                    continue
                label = bsse.upper() + "-CORRECTED"
                totals = {0: 0.0}
                for o in orders:
                    n = o["order"]
                    totals[n] = ref[f"{n}{bsse.upper()}"]
                    held(f"{name} total {n}", o["total"], totals[n], name)
                    held(f"{name} increment {n}", o["increment"], totals[n] - totals[n - 1], name)
                    held(f"{name} interaction {n}", o["interaction"]["hartree"],
                         totals[n] - totals[1], name)
                    for named, ours in ((f"{label} TOTAL ENERGY THROUGH {n}-BODY", o["total"]),
                                        (f"{label} INTERACTION ENERGY THROUGH {n}-BODY",
                                         o["interaction"]["hartree"]),
                                        (f"{label} {n}-BODY CONTRIBUTION TO ENERGY",
                                         o["increment"])):
                        if named in ref:
                            held(f"{name} {named}", ours, ref[named], name)
                print(f"{name}: {len(rows)} jobs, orders 1-3 agree")


def one_level(args, data):
    """One --level of every order is the template alone: the same folder,
    byte for byte, as --template."""
    fragments = trimer(os.path.join(data, "ref_h2o_trimer_single_gradient_1.inp"))
    with tempfile.TemporaryDirectory() as work:
        written = []
        for options in (["--template", "scf.gjf", "--order", "3"],
                        ["--level", "1-3=scf.gjf", "--output", "levels"]):
            code, _, err = write_folder(args, work, fragments, options, ["scf.gjf"])
            if code != 0:
                fail("one level", f"write {options}: status {code}, {err.decode()!r}")
                return
        for name in sorted(os.listdir(os.path.join(work, "mbe"))):
            with open(os.path.join(work, "mbe", name), "rb") as f, \
                    open(os.path.join(work, "levels", name), "rb") as g:
                written.append(name)
                if f.read() != g.read():
                    fail("one level", f"{name} differs from --template's")
        if sorted(os.listdir(os.path.join(work, "levels"))) != written:
            fail("one level", "the folders hold other files")
        print(f"one level: {len(written)} files as --template writes them")


def closest(fragments, a, b):
    """The shortest distance in angstrom between an atom of fragment a and
    one of b (from 1), their coordinates in bohr."""
    bohr = 0.529177210903
    return min(math.dist([float(x) * bohr for x in p[1:]], [float(x) * bohr for x in q[1:]])
               for p in fragments[a - 1] for q in fragments[b - 1])


def kept_sums(bsse, kept, energy, monomers, order):
    """The totals through 1..order over the kept sets, each expansion's rule
    written out here: nocp the increments of the sets; vmfc each set's parts
    in its basis; cp the monomers alone and the increments in the basis of
    every monomer of the sets of 2 or more."""
    everyone = list(range(1, monomers + 1))

    def increment(s, basis_of):
        return math.fsum((-1) ** (len(s) - k) * energy(list(t), basis_of(list(t), s))
                         for k in range(1, len(s) + 1) for t in itertools.combinations(s, k))
    totals = []
    for n in range(1, order + 1):
        if bsse == "nocp":
            terms = [increment(s, lambda t, s: t) for s in kept if len(s) <= n]
        elif bsse == "vmfc":
            terms = [increment(s, lambda t, s: list(s)) for s in kept if len(s) <= n]
        else:
            terms = [energy([m], [m]) for m in everyone]
            terms += [increment(s, lambda t, s: everyone) for s in kept if 2 <= len(s) <= n]
        totals.append(math.fsum(terms))
    return totals


def with_cutoffs(args, data):
    """The trimer with cutoffs: pairs within 1.9 angstrom (two of the three:
    1-3 at 1.888, 2-3 at 1.889, 1-2 at 1.909), and at order 3 the trimer
    within 1.95, which brings pair 1-2 back as its subset. cp keeps the sets
    the cutoffs keep, each still in the basis of all three."""
    fragments = trimer(os.path.join(data, "ref_h2o_trimer_single_gradient_1.inp"))
    components = json.loads(unpacked(os.path.join(data,
                                                  "component_h2o_trimer_single_energy_1.json.zst")))

    def energy(real, basis):
        return components[key("e_scf", real, basis)]["energy"]
    for order, cutoff in ((2, [1.9]), (3, [1.9, 1.95])):
        within = [s for k in range(2, order + 1) for s in itertools.combinations((1, 2, 3), k)
                  if all(closest(fragments, a, b) <= cutoff[min(k - 2, len(cutoff) - 1)]
                         for a, b in itertools.combinations(s, 2))]
        kept = {(m,) for m in (1, 2, 3)} | set(within)
        kept |= {t for s in within for k in range(2, len(s)) for t in itertools.combinations(s, k)}
        name = f"cutoff {','.join(map(str, cutoff))} order {order}"
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "system.gjf"), "w") as f:
                f.write(system_file(fragments))
            with open(os.path.join(work, "template.gjf"), "w") as f:
                f.write(TEMPLATE)
            code, _, err = driver.run([args.mbe, "write", "--order", str(order), "--bsse",
                                       "cp,nocp,vmfc", "--cutoff", ",".join(map(str, cutoff))],
                                      work, answers(fragments).encode())
            if code != 0:
                fail(name, f"write: status {code}, {err.decode()!r}")
                continue
            _, rows = read_manifest(os.path.join(work, "mbe", "jobs.tsv"))
            with open(os.path.join(work, "energies.txt"), "w") as f:
                for r in rows:
                    f.write(f"{r['job']} {energy(r['fragments'], r['basis'])!r}\n")
            for bsse in ("cp", "nocp", "vmfc"):
                code, out, err = driver.run([args.mbe, "collect", "--json", "--energies",
                                             "energies.txt", "--bsse", bsse], work)
                if code != 0:
                    fail(f"{name} {bsse}", f"collect: status {code}, {err.decode()!r}")
                    continue
                ours = [o["total"] for o in json.loads(out)["orders"]]
                theirs = kept_sums(bsse, kept, energy, 3, order)
                for n, (a, b) in enumerate(zip(ours, theirs), 1):
                    held(f"{bsse} {name} total {n}", a, b)
                print(f"{name} {bsse}: {len(rows)} jobs, {len(kept)} sets kept, orders agree")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    args = driver.parse(parser, programs=["mbe"])
    data = os.path.join(args.source, "tests", "data", "qcmanybody")
    if unpacked(os.path.join(data, "component_h2o_trimer_single_energy_1.json.zst")) is None:
        return driver.unavailable("neither Python's zstandard nor zstd is installed",
                                  "QUINDRELAX_MBE_REQUIRE_ORACLES")
    single_level(args, data)
    with_cutoffs(args, data)
    levels(args, data)
    one_level(args, data)
    print("largest difference: " +
          ", ".join(f"{b} {d:.2e}" for b, d in sorted(LARGEST.items())) + " hartree")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
