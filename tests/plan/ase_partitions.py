#!/usr/bin/python3
"""The molecules quindrelax-plan suggest finds, held against ASE's: ASE's
neighbour list (with its own covalent radii, periodic where the file has Tv
lines) and scipy's connected components give the partition the bond rule
0.4 < d < r_i + r_j + 0.45 defines, and suggest must write the same one.

    ase_partitions.py --plan PLAN --source SOURCE_DIR

Systems: every real input under tests/data/gaussian that suggest partitions;
boxes of waters with GROMACS labels in a cubic and in a skewed periodic cell,
each atom wrapped into the cell as simulation output has it; a hydrated Na+
with and without --radius. Needs Debian's python3-ase and python3-scipy;
without them the test reports itself skipped (77), unless
QUINDRELAX_REALDATA_REQUIRE_ASE is set.
"""
import argparse
import json
import math
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail  # noqa: E402

try:
    import numpy as np
    from ase import Atoms
    from ase.data import atomic_numbers, covalent_radii
    from ase.neighborlist import neighbor_list
    from scipy.sparse import coo_matrix
    from scipy.sparse.csgraph import connected_components
except ImportError as e:
    sys.exit(driver.unavailable(f"{e} (Debian: python3-ase)", "QUINDRELAX_REALDATA_REQUIRE_ASE"))


def element(label):
    """Atomic number of a label as the manual page states the rule (0 for
    atoms that bond to nothing), and whether it is a translation vector."""
    label = label.rstrip(" ")
    if label.lower() == "tv":
        return 0, True
    if label[:1].isdigit():
        digits = len(label) - len(label.lstrip("0123456789"))
        z = int(label[:digits])
        rest = label[digits:]
        if (rest[:1].isalpha()) or z > 118 or rest.lower().startswith("-bq"):
            return 0, False
        return z, False
    for n in (2, 1):
        symbol = label[:n].capitalize()
        if len(symbol) == n and symbol.isalpha() and (len(label) == n or not label[n].isalpha()):
            if symbol in ("Bq", "X"):
                return 0, False
            if symbol in atomic_numbers:
                rest = label[n:]
                if rest.lower().startswith("-bq") and not rest[3:4].isalpha():
                    return 0, False
                return atomic_numbers[symbol], False
            if n == 2:
                break
    first = label[:1].upper()
    return (atomic_numbers[first] if first in atomic_numbers and first != "X" else 0), False


def atom_lines(text):
    lines = text.split("\n")
    blanks, i = 0, 0
    while blanks < 2:
        if not lines[i].strip(" "):
            blanks += 1
        i += 1
    i += 1  # charge and multiplicity
    labels, xyz = [], []
    while i < len(lines) and lines[i].strip(" "):
        v = lines[i].replace(",", " ").replace("\t", " ").split()
        labels.append(v[0][:10])
        xyz.append([float(c.replace("D", "E").replace("d", "e")) for c in v[1:4]])
        i += 1
    return labels, np.array(xyz)


def ase_partition(text, radius_of=None):
    """The molecules by ASE, as sets of atom numbers from 1; translation
    vectors give the cell and belong to none."""
    labels, xyz = atom_lines(text)
    numbers, cell, atoms_at = [], [], []
    for k, label in enumerate(labels):
        z, translation = element(label)
        if translation:
            cell.append(xyz[k])
        else:
            numbers.append(z)
            atoms_at.append(k)
    pos = xyz[atoms_at]
    # Atoms without an element, and elements given radius 0, bond to nothing:
    # a negative cutoff keeps them out of every pair.
    cutoffs = []
    for z in numbers:
        r = covalent_radii[z] if z > 0 else -1.0
        if radius_of and z in radius_of:
            r = radius_of[z] if radius_of[z] > 0 else -1.0
        cutoffs.append(r + 0.225 if r > 0 else 0.0)
    if cell:
        vectors = np.array(cell + [[0, 0, 0]] * (3 - len(cell)), dtype=float)
        pbc = [True] * len(cell) + [False] * (3 - len(cell))
        for k in range(len(cell), 3):  # an axis that is not periodic: a box around the atoms
            vectors[k][k] = np.ptp(pos[:, k]) + 100.0
        atoms = Atoms(numbers=numbers, positions=pos, cell=vectors, pbc=pbc)
    else:
        low = pos.min(axis=0) - 5.0
        atoms = Atoms(numbers=numbers, positions=pos - low, cell=np.ptp(pos, axis=0) + 10.0,
                      pbc=False)
    i, j, d = neighbor_list("ijd", atoms, cutoffs, self_interaction=False)
    keep = [d[k] > 0.4 and cutoffs[i[k]] > 0 and cutoffs[j[k]] > 0 for k in range(len(i))]
    i, j = i[keep], j[keep]
    graph = coo_matrix((np.ones(len(i)), (i, j)), shape=(len(numbers), len(numbers)))
    _, component = connected_components(graph, directed=False)
    molecules = {}
    for k, c in enumerate(component):
        molecules.setdefault(c, set()).add(atoms_at[k] + 1)
    return sorted(sorted(m) for m in molecules.values())


def suggest_partition(plan, name, text, options):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        _, out, _ = driver.run([plan, "suggest", "--json"] + options + [name], work, timeout=300)
        doc = json.loads(out)
    return doc, sorted(f["atoms"] for f in doc["fragments"])


def compare(plan, name, text, options=(), radius_of=None, kinds=()):
    doc, ours = suggest_partition(plan, name, text, list(options))
    if doc["fragment_count"] is None:
        return False
    theirs = ase_partition(text, radius_of)
    if ours != theirs:
        diff = [m for m in ours if m not in theirs][:3]
        fail(name, f"{len(ours)} fragments, ASE {len(theirs)}; first differing {diff}")
        return True
    found = {p["kind"] for p in doc["problems"]}
    if not set(kinds) <= found:
        fail(name, f"problems {sorted(found)}, expected {sorted(kinds)} among them")
        return True
    print(f"ok {name}: {len(ours)} fragments")
    return True


def gjf(lines, title):
    return "#p hf/sto-3g\n\n" + title + "\n\n0 1\n" + "".join(l + "\n" for l in lines) + "\n"


def water_box(n_side, spacing, cell, seed, spread=0, periodic=3):
    """n_side^3 waters on a jittered lattice, randomly turned, in the cell
    whose rows are `cell`; each atom wrapped into the cell by its
    fractional coordinates, as simulation output writes them, then moved by
    up to `spread` whole translations either way along each vector, so that
    the atoms of one molecule are written several cells apart. Only the
    first `periodic` rows are translation vectors (Tv lines); along the
    others the atoms stay as they are."""
    rng = random.Random(seed)
    inverse = np.linalg.inv(np.array(cell))
    lines = []
    for a in range(n_side):
        for b in range(n_side):
            for c in range(n_side):
                # Near the faces, so that many waters lie across them.
                frac = np.array([(a + 0.04) / n_side, (b + 0.04) / n_side, (c + 0.5) / n_side])
                centre = frac @ np.array(cell) + [rng.uniform(-0.3, 0.3) for _ in range(3)]
                # A water turned at random: O at the centre, H at 0.96 A, 104.5 degrees.
                u = np.array([rng.gauss(0, 1) for _ in range(3)])
                u /= np.linalg.norm(u)
                v = np.cross(u, [rng.gauss(0, 1) for _ in range(3)])
                v /= np.linalg.norm(v)
                half = math.radians(104.5) / 2
                h1 = centre + 0.96 * (math.cos(half) * u + math.sin(half) * v)
                h2 = centre + 0.96 * (math.cos(half) * u - math.sin(half) * v)
                for label, p in (("OW", centre), ("HW1", h1), ("HW2", h2)):
                    f = p @ inverse
                    f[:periodic] %= 1.0
                    f[:periodic] += [rng.randint(-spread, spread) for _ in range(periodic)]
                    q = f @ np.array(cell)
                    lines.append(f" {label} {q[0]:.6f} {q[1]:.6f} {q[2]:.6f}")
    lines += [f" Tv {v[0]:.6f} {v[1]:.6f} {v[2]:.6f}" for v in cell[:periodic]]
    return lines


def hydrated_sodium():
    lines = [" Na 0.0 0.0 0.0"]
    for axis in range(3):
        for sign in (1, -1):
            o = [0.0, 0.0, 0.0]
            o[axis] = 2.4 * sign
            h1, h2 = list(o), list(o)
            h1[axis] += 0.6 * sign
            h2[axis] += 0.6 * sign
            other = (axis + 1) % 3
            h1[other] += 0.75
            h2[other] -= 0.75
            lines += [" O %.4f %.4f %.4f" % tuple(o), " H %.4f %.4f %.4f" % tuple(h1),
                      " H %.4f %.4f %.4f" % tuple(h2)]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", required=True)
    parser.add_argument("--source", required=True)
    args = driver.parse(parser, programs=["plan"])
    plan = args.plan
    folder = os.path.join(args.source, "tests/data/gaussian")
    compared = 0
    for name in sorted(os.listdir(folder)):
        if name.startswith("LICENSE"):
            continue
        with open(os.path.join(folder, name), encoding="latin-1") as f:
            text = f.read()
        compared += compare(plan, name, text)
    if compared < 30:
        fail("realdata", f"only {compared} real inputs were partitioned")

    cube = [[12.4, 0, 0], [0, 12.4, 0], [0, 0, 12.4]]
    compare(plan, "waters_in_a_cube.gjf", gjf(water_box(4, 3.1, cube, 26), "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    skewed = [[13.0, 0, 0], [3.0, 12.0, 0], [2.0, 1.5, 12.5]]
    compare(plan, "waters_in_a_skewed_cell.gjf", gjf(water_box(4, 3.2, skewed, 27), "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    # The same cells with every atom written up to three cells away from
    # where it lies in the cell: bonds to the nearest image all the same.
    compare(plan, "waters_across_cubes.gjf", gjf(water_box(4, 3.1, cube, 28, 3), "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    compare(plan, "waters_across_skewed_cells.gjf",
            gjf(water_box(4, 3.2, skewed, 29, 3), "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    # A slab and a chain: two and one vectors, the atoms spread as far along
    # them, and left as they are across the axes that are not periodic.
    compare(plan, "waters_across_a_slab.gjf",
            gjf(water_box(4, 3.1, [[12.4, 0, 0], [2.0, 12.4, 0], [0, 0, 12.4]], 30, 3, 2),
                "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    compare(plan, "waters_along_a_chain.gjf",
            gjf(water_box(4, 3.1, [[12.4, 0.5, 0], [0, 12.4, 0], [0, 0, 12.4]], 31, 3, 1),
                "64 waters"),
            kinds=("guessed_element", "translation_vector", "wrapped_molecule"))
    sodium = gjf(hydrated_sodium(), "Na+ and six waters")
    compare(plan, "hydrated_sodium.gjf", sodium)
    compare(plan, "hydrated_sodium_kept_apart.gjf", sodium, ["--radius", "Na=0"], {11: 0.0})
    compare(plan, "hydrated_sodium_radius_1.gjf", sodium, ["--radius", "Na=1.0"], {11: 1.0})
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
