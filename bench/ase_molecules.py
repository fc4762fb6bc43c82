#!/usr/bin/python3
"""The molecules of a whole-system file by ASE's neighbour list, as a
baseline for quindrelax-plan suggest: the same bond rule (0.4 < d < r_i + r_j
+ 0.45 with ASE's covalent radii, the table quindrelax-plan ships), the
same connected sets.

    ase_molecules.py FILE

Reads the atom lines the way the whole-system file holds them (label and
three numbers after the charge line; Debian's ASE reader refuses many real
inputs, so it is not used), then prints one line: the atom count, the
molecule count, the seconds the neighbour list took and the seconds of the
whole script. Needs Debian's python3-ase (and python3-scipy, which it pulls in).
"""
import sys
import time

started = time.perf_counter()
import numpy as np
from ase import Atoms
from ase.data import atomic_numbers, covalent_radii
from ase.neighborlist import neighbor_list
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components


def atom_lines(path):
    with open(path) as f:
        lines = f.read().split("\n")
    blanks, i = 0, 0
    while blanks < 2:
        if not lines[i].strip(" "):
            blanks += 1
        i += 1
    i += 1  # charge and multiplicity
    symbols, xyz = [], []
    while lines[i].strip(" "):
        v = lines[i].replace(",", " ").split()
        symbols.append(v[0])
        xyz.append([float(c) for c in v[1:4]])
        i += 1
    return symbols, np.array(xyz)


def element(label):
    for n in (2, 1):
        if len(label) < n:
            continue
        s = label[:n].capitalize()
        if s in atomic_numbers and (len(label) == n or not label[n].isalpha()):
            return atomic_numbers[s]
    return 0


symbols, xyz = atom_lines(sys.argv[1])
numbers = [element(s) for s in symbols]
# A box around the atoms (not periodic): ASE's binning needs a cell.
low = xyz.min(axis=0) - 5.0
atoms = Atoms(numbers=numbers, positions=xyz - low, cell=xyz.max(axis=0) - low + 5.0, pbc=False)
# Each atom's cutoff is its radius plus half the tolerance, so that a pair
# is bonded below r_i + r_j + 0.45.
cutoffs = [covalent_radii[z] + 0.225 for z in numbers]
listed = time.perf_counter()
i, j, d = neighbor_list("ijd", atoms, cutoffs, self_interaction=False)
keep = d > 0.4
i, j = i[keep], j[keep]
searched = time.perf_counter()
graph = coo_matrix((np.ones(len(i)), (i, j)), shape=(len(numbers), len(numbers)))
count, labels = connected_components(graph, directed=False)
finished = time.perf_counter()
print(len(numbers), count, f"{searched - listed:.3f}", f"{finished - started:.3f}")
