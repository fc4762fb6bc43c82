#!/usr/bin/python3
"""The structures quindrelax-plan reads, held against ASE's readers of the
same files: `quindrelax-plan convert FILE` writes the whole-system Gaussian
input, whose atom lines (8 decimals) and Tv lines must give ASE's elements,
positions and cell to 1e-6 angstrom.

    ase_readers.py --plan PLAN --source SOURCE_DIR

Files: the real PDB files of tests/data/pdb (ASE keeps every alternate
location; the lines at a location other than the first, or A, are dropped
from ASE's atoms before the comparison, as quindrelax-plan passes them
over); XYZ and extended XYZ files that ASE writes (water clusters, an S22
dimer, waters in a skewed periodic cell); the real Gaussian logs of
tests/data/gaussian-logs (ASE's last Input orientation). Needs Debian's
python3-ase; without it the test reports itself skipped (77), unless
QUINDRELAX_REALDATA_REQUIRE_ASE is set.
"""
import argparse
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
TOLERANCE = 1e-6

try:
    import numpy as np
    from ase import Atoms
    from ase.build import molecule
    from ase.collections import s22
    from ase.io import read, write
except ImportError as e:
    print(f"skipped: {e} (Debian: python3-ase)")
    sys.exit(1 if os.environ.get("QUINDRELAX_REALDATA_REQUIRE_ASE") else SKIPPED)

FAILURES = []


def convert(plan, path):
    """Symbols, positions and translation vectors of the input convert writes."""
    run = subprocess.run([plan, "convert", path], capture_output=True, text=True)
    if run.returncode != 0:
        FAILURES.append(f"{path}: convert ended with {run.returncode}: {run.stderr}")
        return None
    lines = run.stdout.split("\n")
    # route, blank, title, blank, charge line, atom lines, blank
    assert lines[1] == "" and lines[3] == "", run.stdout[:200]
    symbols, positions, cell = [], [], []
    for line in lines[5:]:
        if not line.strip():
            break
        label = line[:10].strip()
        xyz = [float(line[10 + 14 * k:24 + 14 * k]) for k in range(3)]
        if label == "Tv":
            cell.append(xyz)
        else:
            symbols.append(label)
            positions.append(xyz)
    return symbols, np.array(positions), np.array(cell).reshape(-1, 3)


def compare(what, plan, path, atoms, keep=None):
    """Returns the largest coordinate difference, or None after a failure."""
    got = convert(plan, path)
    if got is None:
        return None
    symbols, positions, cell = got
    want_symbols = atoms.get_chemical_symbols()
    want_positions = atoms.get_positions()
    if keep is not None:
        want_symbols = [s for s, k in zip(want_symbols, keep) if k]
        want_positions = want_positions[np.array(keep, dtype=bool)]
    if symbols != want_symbols:
        FAILURES.append(f"{what}: elements differ: {symbols[:8]}... against ASE's "
                        f"{want_symbols[:8]}...")
        return None
    worst = float(np.max(np.abs(positions - want_positions))) if len(symbols) else 0.0
    want_cell = np.array([v for v, p in zip(atoms.get_cell(), atoms.get_pbc()) if p]).reshape(-1, 3)
    if want_cell.shape != cell.shape:
        FAILURES.append(f"{what}: {len(cell)} translation vectors, ASE has {len(want_cell)}")
        return None
    if len(cell):
        worst = max(worst, float(np.max(np.abs(cell - want_cell))))
    if worst > TOLERANCE:
        FAILURES.append(f"{what}: coordinates differ from ASE's by {worst:.3g} angstrom")
    return worst


def kept_locations(path):
    """Per ATOM/HETATM line as ASE reads them: whether it is the first (or A)
    location of its atom."""
    keep, seen, first = [], set(), None
    with open(path) as f:
        for line in f:
            if not line.startswith(("ATOM", "HETATM")):
                continue
            location = line[16] if len(line) > 16 else " "
            key = (line[21:22], line[22:26], line[26:27], line[12:16].strip())
            if location == " ":
                keep.append(True)
                continue
            first = first or location
            kept = (location == "A" or location == first) and key not in seen
            seen.add(key)
            keep.append(kept)
    return keep


def fragment_of_atoms(answers):
    """Fragment number of each atom from the answers' lists (from 1)."""
    lines = answers.split("\n")
    count = int(lines[1])
    of = {}
    for k in range(count):
        for part in lines[2 + k].split(","):
            first, _, last = part.partition("-")
            for a in range(int(first), int(last or first) + 1):
                of[a] = k + 1
    return of


def views(plan, data, folder):
    """The PDB file of suggest --view and check --view read back by ASE: the
    coordinates of the system, the fragment of each atom as its residue
    number and its B-factor, a CONECT pair for each cut. Returns the largest
    coordinate difference."""
    worst = 0.0
    source = os.path.join(data, "pdb", "openmm_bpti.pdb")
    view = os.path.join(folder, "bpti_view.pdb")
    run = subprocess.run([plan, "suggest", "--by", "residue", "--view", view, source],
                         capture_output=True, text=True)
    if run.returncode != 2 or not os.path.exists(view):
        FAILURES.append(f"suggest --view: {run.returncode} {run.stderr}")
        return None
    of = fragment_of_atoms(run.stdout)
    original = read(source, format="proteindatabank", index=0)
    picture = read(view, format="proteindatabank", index=0)
    if picture.get_chemical_symbols() != original.get_chemical_symbols():
        FAILURES.append("suggest --view: the elements differ from the system's")
        return None
    worst = float(np.max(np.abs(picture.get_positions() - original.get_positions())))
    want = [of[a] for a in range(1, len(original) + 1)]
    if list(picture.get_array("residuenumbers")) != want:
        FAILURES.append("suggest --view: the residue numbers are not the fragments")
    if [int(b) for b in picture.get_array("bfactor")] != want:
        FAILURES.append("suggest --view: the B-factors are not the fragments")
    with open(view) as f:
        conect = [l for l in f if l.startswith("CONECT")]
    # 57 peptide bonds, each from both of its atoms.
    if len(conect) != 2 * 57:
        FAILURES.append(f"suggest --view: {len(conect)} CONECT records, not 114")
    # check --view of the example's answers.
    examples = os.path.join(os.path.dirname(data), "..", "examples")
    work = os.path.join(folder, "check")
    shutil.copytree(examples, work)
    answers = "water_trimer.gjf\n2\n1-6\n7-9\n\n"
    run = subprocess.run([plan, "check", "--view", "trimer.pdb"], cwd=work, input=answers,
                         capture_output=True, text=True)
    path = os.path.join(work, "trimer.pdb")
    if not os.path.exists(path):
        FAILURES.append(f"check --view wrote nothing: {run.stdout} {run.stderr}")
        return worst
    picture = read(path, format="proteindatabank", index=0)
    original = read(os.path.join(work, "water_trimer.gjf"), format="gaussian-in")
    worst = max(worst, float(np.max(np.abs(picture.get_positions() - original.get_positions()))))
    if list(picture.get_array("residuenumbers")) != [1] * 6 + [2] * 3:
        FAILURES.append("check --view: the residue numbers are not the fragments")
    with open(path) as f:
        conect = [l for l in f if l.startswith("CONECT")]
    if conect:
        FAILURES.append(f"check --view: CONECT records where no bond is cut: {conect}")
    return worst


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    data = os.path.join(args.source, "tests", "data")
    figures = {}

    def note(group, worst):
        if worst is not None:
            figures.setdefault(group, []).append(worst)

    for path in sorted(glob.glob(os.path.join(data, "pdb", "*.pdb"))):
        # The first image: ASE makes an empty one of a second END line.
        atoms = read(path, format="proteindatabank", index=0)
        # ASE reads a cell of any space group; quindrelax-plan reads P 1 alone.
        note("pdb", compare(os.path.basename(path), args.plan, path, atoms, kept_locations(path)))

    rng = random.Random(36)
    with tempfile.TemporaryDirectory() as folder:
        systems = []
        for n in (2, 5, 20):
            cluster = Atoms()
            for k in range(n):
                w = molecule("H2O")
                w.rotate(rng.uniform(0, 360), (rng.random(), rng.random(), rng.random() + 0.1))
                w.translate((rng.uniform(-6, 6), rng.uniform(-6, 6), rng.uniform(-6, 6)))
                cluster += w
            systems.append((f"water{n}", cluster))
        systems.append(("s22 uracil dimer", s22["Uracil_dimer_h-bonded"]))
        systems.append(("s22 benzene-water", s22["Benzene-water_complex"]))
        box = Atoms(cell=[[9.0, 0, 0], [2.0, 8.5, 0], [1.0, 1.5, 10.0]], pbc=True)
        for k in range(12):
            w = molecule("H2O")
            w.translate(box.cell.cartesian_positions([rng.random(), rng.random(), rng.random()]))
            box += w
        systems.append(("waters in a skewed cell", box))
        for name, atoms in systems:
            for fmt in ("xyz", "extxyz"):
                if fmt == "xyz" and atoms.pbc.any():
                    continue
                path = os.path.join(folder, name.replace(" ", "_") + "." + fmt.replace("ext", ""))
                write(path, atoms, format=fmt)
                note(fmt, compare(f"{name} ({fmt})", args.plan, path, atoms))

    with tempfile.TemporaryDirectory() as folder:
        worst = views(args.plan, data, folder)
        if worst is not None:
            figures.setdefault("view", []).append(worst)
            if worst > 1e-3:
                FAILURES.append(f"the views' coordinates differ by {worst:.3g} angstrom")

    logs = 0
    for path in sorted(glob.glob(os.path.join(data, "gaussian-logs", "*"))):
        if "LICENSE" in path:
            continue
        try:
            atoms = read(path, format="gaussian-out", index=-1)
        except Exception:  # ASE reads Input orientation only
            continue
        logs += 1
        note("log", compare(os.path.basename(path), args.plan, path, atoms))

    for group, values in sorted(figures.items()):
        print(f"{group}: {len(values)} files, largest coordinate difference "
              f"{max(values):.3g} angstrom")
    if logs == 0:
        FAILURES.append("no Gaussian log read by ASE")
    for f in FAILURES:
        print("FAIL", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
