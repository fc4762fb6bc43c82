#!/usr/bin/python3
"""Writes a box of water molecules as a whole-system file, with the answers
quindrelax-plan suggests for it known in advance: one fragment per water.

    gen_waters.py COUNT FILE [--cell] [--far X]

The oxygens stand on a cubic grid 3.1 angstrom apart (the density of liquid
water); each molecule has its own orientation (fixed seed), O-H 0.9572,
H-O-H 104.52 degrees. --cell makes the box a periodic cube (three Tv
lines, 3.1 angstrom per water along each edge); --far X adds two carbon
atoms far out, at (X, X, X) and (-X, -X, -X), before the Tv lines.
"""
import argparse
import math
import random
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("file")
    parser.add_argument("--cell", action="store_true")
    parser.add_argument("--far", type=float)
    args = parser.parse_args()
    count, path = args.count, args.file
    side = math.ceil(count ** (1 / 3))
    rng = random.Random(15)
    r, half = 0.9572, math.radians(104.52) / 2
    with open(path, "w", newline="\n") as f:
        f.write("%mem=16GB\n#p b3lyp/6-31g(d) sp\n\nBox of waters\n\n0 1\n")
        lines = []
        for n in range(count):
            i, j, k = n % side, (n // side) % side, n // (side * side)
            o = (3.1 * i, 3.1 * j, 3.1 * k)
            # A random orthonormal frame: the two O-H bonds lie in its first plane.
            u = [rng.gauss(0, 1) for _ in range(3)]
            nu = math.sqrt(sum(c * c for c in u))
            u = [c / nu for c in u]
            w = [rng.gauss(0, 1) for _ in range(3)]
            dot = sum(a * b for a, b in zip(u, w))
            w = [b - dot * a for a, b in zip(u, w)]
            nw = math.sqrt(sum(c * c for c in w))
            w = [c / nw for c in w]
            lines.append(f" O  {o[0]:14.8f}{o[1]:14.8f}{o[2]:14.8f}\n")
            for s in (1, -1):
                h = [o[d] + r * (math.cos(half) * u[d] + s * math.sin(half) * w[d]) for d in range(3)]
                lines.append(f" H  {h[0]:14.8f}{h[1]:14.8f}{h[2]:14.8f}\n")
            if len(lines) >= 30000:
                f.write("".join(lines))
                lines.clear()
        if args.far is not None:
            lines.append(f" C  {args.far:g} {args.far:g} {args.far:g}\n")
            lines.append(f" C  {-args.far:g} {-args.far:g} {-args.far:g}\n")
        if args.cell:
            edge = 3.1 * side
            lines += [f" Tv {edge:.4f} 0 0\n", f" Tv 0 {edge:.4f} 0\n", f" Tv 0 0 {edge:.4f}\n"]
        f.write("".join(lines))
        f.write("\n")


if __name__ == "__main__":
    main()
