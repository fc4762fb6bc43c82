#!/usr/bin/python3
"""The many-body sums of quindrelax-mbe collect against Psi4's own many-body
driver (Debian's psi4 1.3.2), HF/STO-3G.

    psi4_sums.py --mbe MBE --source SOURCE_DIR CASE

CASE is one of water3, water4, water5, water6, sodium, hydroxyl, cutoff,
cutoff_shrinking, cutoff_vmfc, water3_cp, water4_cp, sodium_cp. For
each cluster (waters, a sodium cation with waters, a hydroxyl radical
with waters) and each expansion (nocp, vmfc; orders up to 3):
  1. `quindrelax-mbe write` makes the job files from a whole-system file, a
     template and the answers (and a charges file for the cation and the radical);
  2. each job file becomes a Psi4 molecule (its atoms, "@" for a ghost, its
     charge and multiplicity line) and Psi4 computes its energy;
  3. the energies go to `collect --energies --json`;
  4. every order's total, increment and interaction energy, in the JSON
     document and in the table, must equal those of Psi4's
     energy(..., bsse_type=[...], max_nbody=N) on the same cluster (its
     totals, their differences and its "N-BODY INTERACTION ENERGY"
     variables, in hartree and in kJ/mol and kcal/mol by Psi4's own
     constants) to 1e-9 hartree, and to the digits the table shows.
With cutoffs, where Psi4's driver keeps every set, the figures are held
against the sums over the kept sets made here (nocp: each set's energy less
the increments of its subsets; vmfc: each set's increment in its own basis,
every subset kept); the sets kept must be those within the cutoffs, with the
pairs of kept trimers beyond the pair cutoff kept as their subsets, with
cutoffs that grow with the set's size and with cutoffs that shrink.
The cases NAME_cp write one folder with --bsse cp,nocp,vmfc and collect
each expansion of it with --bsse (Boys-Bernardi counterpoise, the monomers
of the totals in their own basis, as Psi4's return_total_data=True); each
is also held against the sums written out here from the computations'
energies (cp: the monomers alone, then each set's increment from its
subsets in the whole cluster's basis).
Skipped (status 77) without psi4, unless QUINDRELAX_MBE_REQUIRE_ORACLES=1.
"""
import argparse
import itertools
import json
import math
import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail  # noqa: E402

TOLERANCE = 1e-9
PSI4_LIBRARY = "/usr/lib/x86_64-linux-gnu"  # where Debian's psi4 keeps its module
LARGEST = [0.0]

TEMPLATE = "%chk=job.chk\n#p hf/sto-3g\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n"
WATER = [("O", (0.0, 0.0, 0.0)), ("H", (0.7572, 0.5865, 0.0)), ("H", (-0.7572, 0.5865, 0.0))]


def rotated(atoms, rng, at):
    """atoms turned by a random rotation about their first atom, moved to at."""
    a, b, c = (rng.uniform(0, 2 * math.pi) for _ in range(3))
    ca, sa, cb, sb, cc, sc = math.cos(a), math.sin(a), math.cos(b), math.sin(b), math.cos(c), math.sin(c)
    m = [[cb * cc, -cb * sc, sb],
         [sa * sb * cc + ca * sc, -sa * sb * sc + ca * cc, -sa * cb],
         [-ca * sb * cc + sa * sc, ca * sb * sc + sa * cc, ca * cb]]
    origin = atoms[0][1]
    out = []
    for label, p in atoms:
        d = [p[i] - origin[i] for i in range(3)]
        out.append((label, tuple(at[i] + sum(m[i][j] * d[j] for j in range(3)) for i in range(3))))
    return out


def cluster(molecules, seed):
    """Molecules (lists of atoms) placed on the sites of a lattice of 2.9 A,
    each turned at random until no two atoms of different molecules are
    closer than 1.7 A."""
    rng = random.Random(seed)
    sites = [(0, 0, 0), (2.9, 0, 0), (0, 2.9, 0), (2.9, 2.9, 0), (0, 0, 2.9), (2.9, 0, 2.9)]
    placed = []
    for molecule, site in zip(molecules, sites):
        for _ in range(1000):
            candidate = rotated(molecule, rng, site)
            if all(math.dist(p, q) > 1.7 for other in placed for _, p in candidate for _, q in other):
                break
        placed.append(candidate)
    return placed


def system_file(fragments, charge_line="0 1"):
    lines = ["#p hf/sto-3g", "", "cluster", "", charge_line]
    for fragment in fragments:
        for label, (x, y, z) in fragment:
            lines.append(f" {label:<2} {x:14.8f} {y:14.8f} {z:14.8f}")
    return "\n".join(lines) + "\n\n"


def answers(fragments):
    out, first = ["system.gjf", str(len(fragments))], 1
    for fragment in fragments:
        out.append(f"{first}-{first + len(fragment) - 1}")
        first += len(fragment)
    return "\n".join(out) + "\n"


def job_molecule(path):
    """The Psi4 molecule text of a job file: its charge and multiplicity
    line and its atoms, a ghost ("O-Bq") as "@O"."""
    with open(path) as f:
        lines = f.read().split("\n")
    route = next(i for i, line in enumerate(lines) if line.startswith("#"))
    blank = [i for i in range(route, len(lines)) if lines[i].strip() == ""]
    charge_line = blank[1] + 1
    end = next(i for i in range(charge_line + 1, len(lines)) if lines[i].strip() == "")
    atoms = []
    for line in lines[charge_line + 1:end]:
        label, x, y, z = line.split()
        if label.endswith("-Bq"):
            label = "@" + label[:-3]
        atoms.append(f"{label} {x} {y} {z}")
    return lines[charge_line].strip(), atoms


def read_manifest(path):
    """The rows of jobs.tsv: job number, file, real monomers and basis."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or line.startswith("job\t"):
                continue
            c = line.rstrip("\n").split("\t")
            rows.append({"job": int(c[0]), "file": c[1],
                         "fragments": tuple(int(x) for x in c[2].split(",")),
                         "basis": tuple(int(x) for x in c[3].split(","))})
    return rows


class Psi4:
    def __init__(self, psi4):
        self.psi4 = psi4
        self.cache = {}
        self.computed = 0

    def options(self, reference):
        self.psi4.core.clean_options()
        self.psi4.set_options({"basis": "sto-3g", "scf_type": "pk", "reference": reference,
                               "e_convergence": 1e-12, "d_convergence": 1e-10})

    def energy(self, charge_line, atoms, reference):
        key = (charge_line, tuple(atoms), reference)
        if key not in self.cache:
            self.options(reference)
            mol = self.psi4.geometry("\n".join([charge_line] + atoms +
                                               ["symmetry c1", "no_com", "no_reorient"]))
            self.cache[key] = self.psi4.energy("scf", molecule=mol)
            self.psi4.core.clean()
            self.computed += 1
        return self.cache[key]

    def nbody(self, fragments, charges, bsses, order, reference):
        """Psi4's figures of each order, per kind of expansion, from one run
        of its driver (the kinds share their computations): the totals and
        the interaction energies, in hartree."""
        self.options(reference)
        blocks = []
        for fragment, (charge, mult) in zip(fragments, charges):
            blocks.append("\n".join([f"{charge} {mult}"] + [
                f"{label} {x:.8f} {y:.8f} {z:.8f}" for label, (x, y, z) in fragment]))
        mol = self.psi4.geometry("\n--\n".join(blocks) + "\nsymmetry c1\nno_com\nno_reorient\n")
        self.psi4.energy("scf", molecule=mol, bsse_type=list(bsses), max_nbody=order,
                         return_total_data=True)
        figures = {b: ([self.psi4.core.variable(f"{n}{b}") for n in range(1, order + 1)],
                       [0.0] + [self.psi4.core.variable(f"{b.upper()}-CORRECTED {n}-BODY "
                                                        "INTERACTION ENERGY")
                                for n in range(2, order + 1)])
                   for b in bsses}
        self.psi4.core.clean()
        return figures


def kept_sums(rows, energies, order, bsse):
    """E(n) over the kept sets of a manifest, and the interaction energies
    E(n) - E(1). nocp: the increment of each set is its energy less the
    increments of its proper subsets (every one of them a kept set). vmfc:
    the increment of each set S is the sum over its subsets T of
    (-1)^(|S|-|T|) times the energy of T in the basis of S, each a job.
    E(n) is the sum of the increments of the sets of size at most n."""
    by_job = {(r["fragments"], r["basis"]): energies[r["job"]] for r in rows}
    increments = {}
    if bsse == "nocp":
        kept = {r["fragments"]: energies[r["job"]] for r in rows}
        for s in sorted(kept, key=len):
            below = [increments[t] for k in range(1, len(s))
                     for t in itertools.combinations(s, k)]  # KeyError: a subset not kept
            increments[s] = kept[s] - math.fsum(below)
    else:
        for s in sorted({r["basis"] for r in rows}, key=len):
            increments[s] = math.fsum((-1) ** (len(s) - k) * by_job[(t, s)]  # KeyError: no job
                                      for k in range(1, len(s) + 1)
                                      for t in itertools.combinations(s, k))
    totals = [math.fsum(i for s, i in increments.items() if len(s) <= n)
              for n in range(1, order + 1)]
    return totals, [t - totals[0] for t in totals]


def sums_by_computation(rows, energies, monomers, order, bsse):
    """E(n) and E(n) - E(1) of one expansion with every set kept, from the
    energy of each computation (real monomers, basis monomers) of a folder
    that may hold the jobs of several expansions. nocp: each set S alone;
    vmfc: each T within S in the basis of S; cp: each monomer alone, and
    from two monomers on each T within S in the basis of every monomer."""
    e = {(r["fragments"], r["basis"]): energies[r["job"]] for r in rows}
    everyone = tuple(range(1, monomers + 1))

    def increment(s, basis):
        return math.fsum((-1) ** (len(s) - k) * e[(t, basis if basis else t)]
                         for k in range(1, len(s) + 1) for t in itertools.combinations(s, k))

    totals = []
    for n in range(1, order + 1):
        sets = [s for k in range(1, n + 1) for s in itertools.combinations(everyone, k)]
        if bsse == "nocp":
            terms = [increment(s, None) for s in sets]
        elif bsse == "vmfc":
            terms = [increment(s, s) for s in sets]
        else:
            terms = [e[(s, s)] if len(s) == 1 else increment(s, everyone) for s in sets]
        totals.append(math.fsum(terms))
    return totals, [t - totals[0] for t in totals]


def table_figures(text):
    """The rows of collect's table below its two header lines: per order
    the figures as printed."""
    return [line.split() for line in text.splitlines()[2:]]


def compare(name, source, ours, theirs, kj, kcal, shown):
    """Holds collect's figures (ours: the orders of its JSON document;
    shown: the rows of its table) against theirs (totals, interaction
    energies) in hartree, kJ/mol and kcal/mol."""
    totals, interactions = theirs
    if len(ours) != len(totals) or len(shown) != len(totals):
        fail(name, f"{len(ours)} orders in the JSON, {len(shown)} in the table, "
             f"expected {len(totals)}")
        return
    for n, (o, row) in enumerate(zip(ours, shown), 1):
        increment = totals[0] if n == 1 else totals[n - 1] - totals[n - 2]
        # (name, JSON value, table text, expected, tolerance, decimals the
        # table shows)
        figures = [("total", o["total"], row[1], totals[n - 1], TOLERANCE, 10),
                   ("increment", o["increment"], row[2], increment, TOLERANCE, 10),
                   ("interaction", o["interaction"]["hartree"], row[3], interactions[n - 1],
                    TOLERANCE, 10),
                   ("kJ/mol", o["interaction"]["kj_per_mol"], row[4],
                    interactions[n - 1] * kj, TOLERANCE * kj, 6),
                   ("kcal/mol", o["interaction"]["kcal_per_mol"], row[5],
                    interactions[n - 1] * kcal, TOLERANCE * kcal, 6)]
        if int(row[0]) != n:
            fail(name, f"table row {row}: order {n} expected")
        for what, value, printed, expected, tolerance, decimals in figures:
            LARGEST[0] = max(LARGEST[0], abs(value - expected) / tolerance * TOLERANCE)
            if abs(value - expected) > tolerance:
                fail(name, f"order {n} {what}: collect --json {value!r}, {source} {expected!r}")
            if abs(float(printed) - expected) > tolerance + 0.5 * 10 ** -decimals:
                fail(name, f"order {n} {what}: collect's table {printed}, {source} {expected!r}")


def closest(fragments, a, b):
    """The shortest distance between an atom of monomer a and one of b."""
    return min(math.dist(p, q) for _, p in fragments[a - 1] for _, q in fragments[b - 1])


def run_case(args, calc, name, fragments, bsse, order, reference, psi4_figures=None,
             cutoff=None, charges_file=None, charge_line="0 1"):
    """Writes the jobs of one expansion, has Psi4 compute each, collects them
    and holds the figures against psi4_figures, or (with cutoffs) against
    the sums over the kept sets. With several expansions (bsse "cp,nocp,vmfc"
    and psi4_figures per expansion) the one folder is collected once per
    expansion."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "system.gjf"), "w") as f:
            f.write(system_file(fragments, charge_line))
        with open(os.path.join(work, "template.gjf"), "w") as f:
            f.write(TEMPLATE)
        # The sodium is an ion, bonded to nothing (its waters come within the
        # bond search's reach).
        command = [args.mbe, "write", "--order", str(order), "--bsse", bsse, "--output", "mbe",
                   "--radius", "Na=0"]
        if cutoff:
            command += ["--cutoff", cutoff]
        if charges_file:
            with open(os.path.join(work, "charges.txt"), "w") as f:
                f.write(charges_file)
            command += ["--charges", "charges.txt"]
        code, _, err = driver.run(command, work, answers(fragments).encode(), timeout=300)
        if code != 0:
            fail(name, f"write: status {code}, {err.decode()!r}")
            return
        mbe = os.path.join(work, "mbe")
        rows = read_manifest(os.path.join(mbe, "jobs.tsv"))
        energies = {}
        for row in rows:
            charge_line, atoms = job_molecule(os.path.join(mbe, row["file"]))
            energies[row["job"]] = calc.energy(charge_line, atoms, reference)
        with open(os.path.join(work, "energies.txt"), "w") as f:
            for job, e in sorted(energies.items()):
                f.write(f"{job} {e!r}\n")
        if "," in bsse:
            for each in bsse.split(","):
                collect_one(args, calc, f"{name} {each}", work, ["--bsse", each], each,
                            psi4_figures[each], sums_by_computation(
                                rows, energies, len(fragments), order, each))
            print(f"{name}: {len(rows)} jobs, orders 1-{order} agree for {bsse}")
            return
        ours, shown = collected(name, args, work, [])
        if ours is None:
            return
        sums = kept_sums(rows, energies, order, bsse)
        if cutoff:
            check_kept(name, fragments, cutoff, mbe, rows)
        elif any(abs(x - y) > TOLERANCE for x, y in zip(sums[0], psi4_figures[0])):
            # The sums of the cutoff cases, where every set is kept.
            fail(name, f"the sums over the sets here {sums[0]}, Psi4 {psi4_figures[0]}")
        theirs = sums if cutoff else psi4_figures
        compare(name, "the kept sets" if cutoff else "Psi4", ours["orders"], theirs,
                calc.psi4.constants.hartree2kJmol, calc.psi4.constants.hartree2kcalmol, shown)
        print(f"{name}: {len(rows)} jobs, orders 1-{order} agree")


def collected(name, args, work, options):
    """collect's JSON orders and its table's rows, or None."""
    code, out, err = driver.run([args.mbe, "collect", "--json", "--energies", "energies.txt"] +
                                options, work, timeout=300)
    if code != 0:
        fail(name, f"collect: status {code}, {err.decode()!r}")
        return None, None
    document = json.loads(out)
    code, table, err = driver.run([args.mbe, "collect", "--energies", "energies.txt"] + options,
                                  work, timeout=300)
    if code != 0:
        fail(name, f"collect (table): status {code}, {err.decode()!r}")
        return None, None
    return document, table_figures(table.decode())


def collect_one(args, calc, name, work, options, bsse, psi4_figures, sums):
    """One expansion of a folder of several: its JSON says which, its sums
    agree with the ones written out here and with Psi4's."""
    document, shown = collected(name, args, work, options)
    if document is None:
        return
    if document.get("bsse") != bsse:
        fail(name, f"collect's JSON names bsse {document.get('bsse')!r}, {bsse!r} expected")
    if any(abs(x - y) > TOLERANCE for x, y in zip(sums[0], psi4_figures[0])):
        fail(name, f"the sums over the computations here {sums[0]}, Psi4 {psi4_figures[0]}")
    compare(name, "Psi4", document["orders"], psi4_figures, calc.psi4.constants.hartree2kJmol,
            calc.psi4.constants.hartree2kcalmol, shown)


def check_kept(name, fragments, cutoff, mbe, rows):
    """The sets kept (the basis of each job) must be those whose every pair
    of monomers is within the cutoff of the set's size, and every subset of
    each; the case must cut: a pair left out, and a pair kept that only the
    search to the largest cutoff finds (beyond the trimer cutoff where that
    is the smaller; beyond the pair cutoff, kept as a subset of a trimer,
    where the pair cutoff is)."""
    r2, r3 = (float(r) for r in cutoff.split(","))
    n = len(fragments)
    within = {s for k, r in ((1, 0), (2, r2), (3, r3)) for s in itertools.combinations(range(1, n + 1), k)
              if all(closest(fragments, *p) <= r for p in itertools.combinations(s, 2))}
    expected = {t for s in within for k in range(1, len(s) + 1) for t in itertools.combinations(s, k)}
    kept = {r["basis"] for r in rows}
    if kept != expected:
        fail(name, f"sets kept {sorted(kept - expected)} beyond the cutoffs, "
             f"{sorted(expected - kept)} within them not kept")
    pairs = [s for s in kept if len(s) == 2]
    beyond = {p for s in kept if len(s) == 3 for p in itertools.combinations(s, 2)
              if closest(fragments, *p) > r2}
    far = [p for p in pairs if closest(fragments, *p) > min(r2, r3)]
    if len(pairs) == math.comb(n, 2) or not far or not any(len(s) == 3 for s in kept):
        fail(name, f"the cutoffs keep {len(pairs)} pairs, {len(far)} beyond {min(r2, r3)} A, "
             "and trimers: choose others")
    with open(os.path.join(mbe, "jobs.tsv")) as f:
        first = f.readline()
    if f" added={len(beyond)} " not in first:
        fail(name, f"{len(beyond)} pairs of kept trimers beyond {r2} A; first line {first!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("case", choices=["water3", "water4", "water5", "water6", "sodium",
                                         "hydroxyl", "cutoff", "cutoff_shrinking",
                                         "cutoff_vmfc", "water3_cp", "water4_cp",
                                         "sodium_cp"])
    args = driver.parse(parser, programs=["mbe"])
    sys.path.insert(0, PSI4_LIBRARY)
    try:
        import psi4
    except ImportError:
        return driver.unavailable("psi4 is not installed", "QUINDRELAX_MBE_REQUIRE_ORACLES")
    psi4.core.be_quiet()
    psi4.set_memory("500 MB")
    psi4.set_num_threads(1)
    calc = Psi4(psi4)
    start = time.monotonic()

    oh = [("O", (0.0, 0.0, 0.0)), ("H", (0.97, 0.0, 0.0))]
    na = [("Na", (0.0, 0.0, 0.0))]
    waters = {n: cluster([WATER] * n, seed=n) for n in (3, 4, 5, 6)}
    sodium = cluster([na] + [WATER] * 2, seed=11)
    hydroxyl = cluster([oh] + [WATER] * 2, seed=12)
    neutral = [(0, 1)] * 6
    # case: cluster name, fragments, charge and multiplicity of each,
    # expansions, order, SCF reference, the charges file of write
    cases = {
        "water3": ("water3", waters[3], neutral, ("nocp", "vmfc"), 3, "rhf", None),
        "water4": ("water4", waters[4], neutral, ("nocp", "vmfc"), 3, "rhf", None),
        "water5": ("water5", waters[5], neutral, ("nocp",), 3, "rhf", None),
        "water6": ("water6", waters[6], neutral, ("nocp",), 3, "rhf", None),
        "sodium": ("Na+ water2", sodium, [(1, 1)] + neutral[:2], ("nocp", "vmfc"), 3, "rhf",
                   "Na 1\n"),
        "hydroxyl": ("OH water2", hydroxyl, [(0, 2)] + neutral[:2], ("nocp", "vmfc"), 3, "uhf",
                     "HO 0 2\n"),
    }
    # Every expansion from one folder, cp first (the default of collect).
    together = ("cp", "nocp", "vmfc")
    cases["water3_cp"] = ("water3", waters[3], neutral, together, 3, "rhf", None)
    cases["water4_cp"] = ("water4", waters[4], neutral, together, 3, "rhf", None)
    cases["sodium_cp"] = ("Na+ water2", sodium, [(1, 1)] + neutral[:2], together, 3, "rhf",
                          "Na 1\n")
    # The cutoffs (closest atoms) of the pairs and of the trimers: the
    # figures over the sets kept.
    cutoffs = {
        # growing: pairs within 3.0 A, trimers within 3.6 A
        "cutoff": ("water6 nocp cutoff", waters[6], "nocp", "3.0,3.6"),
        # shrinking: pairs within 3.6 A (three of them beyond 3.0), trimers
        # within 3.0 A
        "cutoff_shrinking": ("water6 nocp shrinking cutoffs", waters[6], "nocp", "3.6,3.0"),
        # growing, counterpoise: pairs within 2.8 A, trimers within 3.6 A
        "cutoff_vmfc": ("water4 vmfc cutoff", waters[4], "vmfc", "2.8,3.6"),
    }
    if args.case in cutoffs:
        name, fragments, bsse, cutoff = cutoffs[args.case]
        run_case(args, calc, name, fragments, bsse, 3, "rhf", cutoff=cutoff)
    else:
        name, fragments, charges, bsses, order, reference, charges_file = cases[args.case]
        figures = calc.nbody(fragments, charges, bsses, order, reference)
        # The whole system's charge line: the charges summed, the high-spin sum.
        charge_line = f"{sum(c for c, _ in charges)} {1 + sum(m - 1 for _, m in charges)}"
        if args.case.endswith("_cp"):
            run_case(args, calc, name, fragments, ",".join(bsses), order, reference,
                     psi4_figures=figures, charges_file=charges_file, charge_line=charge_line)
        for bsse in [] if args.case.endswith("_cp") else bsses:
            run_case(args, calc, f"{name} {bsse}", fragments, bsse, order, reference,
                     psi4_figures=figures[bsse], charges_file=charges_file,
                     charge_line=charge_line)
    print(f"{calc.computed} energies computed; largest difference {LARGEST[0]:.3e} hartree; "
          f"{time.monotonic() - start:.1f} s")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
