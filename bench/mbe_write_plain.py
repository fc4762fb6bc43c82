#!/usr/bin/python3
"""The plain-script baseline of the write benchmark (mbe_floor_bench.py): the
job files of quindrelax-mbe write as a chemist writes them in an afternoon,
with itertools, one format per atom line and one write per file.

    mbe_write_plain.py [--order N] [--cutoff R] [--bsse nocp|vmfc] FOLDER < ANSWERS

It reads only the benchmark's inputs (system.gjf in the form gen_waters.py
writes, template.gjf with one %chk= line and its charge line just before
the "[GEOMETRY]" line, the answers as ranges A-B, neutral closed-shell
monomers) and writes no jobs.tsv; on them it writes the same job files as
the program. With --cutoff a set is kept when each pair of its monomers
comes within R (the shortest distance between their atoms), found through a
grid of cells R wide.
"""
import argparse
import itertools
import math
import os
import sys


def read_atoms():
    with open("system.gjf") as f:
        lines = f.read().split("\n")
    at, blanks = 0, 0
    while blanks < 2:
        if lines[at].strip() == "":
            blanks += 1
        at += 1
    atoms = []
    for line in lines[at + 1:]:
        if not line.strip():
            break
        label, x, y, z = line.split()
        atoms.append((label, float(x), float(y), float(z)))
    return atoms


def close_pairs(atoms, monomers, cutoff):
    """The pairs of monomers (i < j) whose nearest atoms are within cutoff."""
    owner = {}
    cells = {}
    for m, members in enumerate(monomers):
        for a in members:
            owner[a] = m
            _, x, y, z = atoms[a]
            key = (math.floor(x / cutoff), math.floor(y / cutoff), math.floor(z / cutoff))
            cells.setdefault(key, []).append(a)
    r2 = cutoff * cutoff
    near = [set() for _ in monomers]
    for (i, j, k), members in cells.items():
        others = []
        for di, dj, dk in itertools.product((-1, 0, 1), repeat=3):
            others += cells.get((i + di, j + dj, k + dk), [])
        for a in members:
            _, x, y, z = atoms[a]
            for b in others:
                if owner[b] <= owner[a]:
                    continue
                _, u, v, w = atoms[b]
                if (x - u) ** 2 + (y - v) ** 2 + (z - w) ** 2 <= r2:
                    near[owner[a]].add(owner[b])
    return near


def kept_sets(count, order, near):
    """Sets of 1 to order monomers, by size, then by their members."""
    sets = [[(m,) for m in range(count)]]
    if near is None:
        for k in range(2, order + 1):
            sets.append(list(itertools.combinations(range(count), k)))
        return sets
    for k in range(2, order + 1):
        grown = []
        for s in sets[-1]:
            common = set.intersection(*(near[m] for m in s))
            grown += [s + (m,) for m in sorted(common) if m > s[-1]]
        sets.append(grown)
    return sets


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--order", type=int, default=2)
    parser.add_argument("--cutoff", type=float)
    parser.add_argument("--bsse", default="nocp")
    parser.add_argument("folder")
    args = parser.parse_args()

    atoms = read_atoms()
    sys.stdin.readline()
    count = int(sys.stdin.readline())
    monomers = []
    for _ in range(count):
        first, _, last = sys.stdin.readline().strip().partition("-")
        monomers.append(range(int(first) - 1, int(last or first)))
    real = [f"{l:<10}{x:14.8f}{y:14.8f}{z:14.8f}\n" for l, x, y, z in atoms]
    ghost = [f"{l + '-Bq':<10}{x:14.8f}{y:14.8f}{z:14.8f}\n" for l, x, y, z in atoms]

    with open("template.gjf") as f:
        template = f.read()
    head, _, tail = template.partition("%chk=")
    tail = tail[tail.index("\n"):]
    body, _, rest = tail.partition("[GEOMETRY]\n")
    body = body[:body.rstrip("\n").rindex("\n") + 1]

    near = close_pairs(atoms, monomers, args.cutoff) if args.cutoff else None
    jobs = []
    for k, sets in enumerate(kept_sets(count, args.order, near), start=1):
        subsets = [s for n in range(1, k + 1) for s in itertools.combinations(range(k), n)]
        for s in sets:
            if args.bsse == "vmfc":
                jobs += [(s, {s[i] for i in t}) for t in subsets]
            else:
                jobs.append((s, set(s)))

    os.mkdir(args.folder)
    width = max(4, len(str(len(jobs))))
    for number, (basis, reals) in enumerate(jobs, start=1):
        stem = f"job_{number:0{width}d}"
        lines = [head, "%chk=", stem, ".chk", body, "0 1\n"]
        for m in basis:
            lines += (real if m in reals else ghost)[monomers[m].start:monomers[m].stop]
        lines.append(rest)
        with open(os.path.join(args.folder, stem + ".gjf"), "x") as f:
            f.write("".join(lines))


if __name__ == "__main__":
    main()
