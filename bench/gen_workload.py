#!/usr/bin/python3
"""Writes the workload of one whole-run preset into a folder.

    gen_workload.py PRESET FOLDER

The folder receives the whole-system file system.gjf, template.gjf (ten lines,
one "[GEOMETRY]" line) and answers.txt, the answers that go to standard input:
the path, the fragment count, one definition per fragment (or the shortcut),
and the empty line of the final pause. The output is the same for the same
preset on every run (fixed seeds).

Presets:
  protein  20000 atoms, 2000 fragments of 10 atoms by index lists ("1-7,9,8,10")
  many     100000 atoms, 9999 fragments of 10 atoms by index lists
  big      1000000 atoms, 1000 fragments by the shortcut "a 1000"
  wide     100000 atoms, 50 fragments of 2000 atoms, each by one list of ranges
           and single numbers close to the 2000-character definition line
  ranges   1000000 atoms, 1000 fragments each defined as "1-1000000"; its
           template has no "[GEOMETRY]" line, so the run costs the memory of
           the fragment table without writing 54 GB of atom lines
"""
import os
import random
import sys

PRESETS = {
    "protein": dict(atoms=20000, fragments=2000, size=10, form="lists"),
    "many": dict(atoms=100000, fragments=9999, size=10, form="lists"),
    "big": dict(atoms=1000000, fragments=1000, size=1000, form="shortcut"),
    "wide": dict(atoms=100000, fragments=50, size=2000, form="wide"),
    "ranges": dict(atoms=1000000, fragments=1000, size=1000000, form="whole"),
}

DEFINITION_LINE = 2000  # characters the program keeps of one definition

TEMPLATE = (
    "%nprocshared=8\n"
    "%mem=16GB\n"
    "%chk=fragment.chk\n"
    "#p b3lyp/6-31g(d) sp scf=(tight,xqc) nosymm\n"
    "\n"
    "Fragment of the whole system\n"
    "\n"
    "0 1\n"
    "[GEOMETRY]\n"
    "\n"
)

ELEMENTS = ["C", "C", "C", "N", "O", "H", "H", "H", "H", "S"]


def write_system(path, atoms, rng, spread):
    """Link 0 and route lines, title, charge line, atom lines, final blank line."""
    with open(path, "w", newline="\n") as f:
        f.write("%nprocshared=8\n%mem=16GB\n#p b3lyp/6-31g(d) sp\n\nWhole system\n\n0 1\n")
        chunk = []
        for n in range(atoms):
            label = ELEMENTS[n % len(ELEMENTS)]
            x, y, z = (rng.uniform(-spread, spread) for _ in range(3))
            chunk.append(f" {label:<16}{x:14.8f}{y:14.8f}{z:14.8f}\n")
            if len(chunk) == 10000:
                f.write("".join(chunk))
                chunk.clear()
        f.write("".join(chunk))
        f.write("\n")


def ten_atom_list(first, rng):
    """Atoms first..first+9 as a short list of ranges, singles and repeats in
    mixed order, as a user types them for a residue or a few waters."""
    a = first
    forms = [
        f"{a}-{a + 6},{a + 8},{a + 7},{a + 9}",
        f"{a}-{a + 9}",
        f"{a},{a + 1},{a + 2}-{a + 5},{a + 9},{a + 6}-{a + 8}",
        f"{a + 5}-{a + 9},{a}-{a + 4}",
        f"{a}-{a + 2},{a + 3}-{a + 5},{a + 6}-{a + 8},{a + 9}",
    ]
    return rng.choice(forms)


def wide_items(first, size, singles):
    """Atoms first..first+size-1 as `singles` single numbers spread among
    ranges that cover the rest."""
    items = []
    step = size / (singles + 1)
    at = first
    last = first + size - 1
    for s in range(singles):
        single = first + int((s + 1) * step)
        if single > at:
            items.append(f"{at}-{single - 1}" if single - 1 > at else f"{at}")
        items.append(f"{single}")
        at = single + 1
    if at <= last:
        items.append(f"{at}-{last}" if last > at else f"{at}")
    return items


def wide_list(first, size, rng):
    """The longest such list of at most DEFINITION_LINE characters, its items
    in shuffled order."""
    low, high = 0, size - 1
    while low < high:  # most singles that still fit
        mid = (low + high + 1) // 2
        if len(",".join(wide_items(first, size, mid))) <= DEFINITION_LINE:
            low = mid
        else:
            high = mid - 1
    items = wide_items(first, size, low)
    rng.shuffle(items)
    return ",".join(items)


def write_answers(path, preset, rng):
    size = preset["size"]
    with open(path, "w", newline="\n") as f:
        f.write("system.gjf\n")
        f.write(f"{preset['fragments']}\n")
        if preset["form"] == "shortcut":
            f.write(f"a {size}\n")
        else:
            for k in range(preset["fragments"]):
                first = k * size + 1
                if preset["form"] == "lists":
                    f.write(ten_atom_list(first, rng) + "\n")
                elif preset["form"] == "whole":
                    f.write(f"1-{size}\n")
                else:
                    f.write(wide_list(first, size, rng) + "\n")
        f.write("\n")  # the final pause


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PRESETS:
        sys.exit(f"usage: {sys.argv[0]} {{{'|'.join(PRESETS)}}} FOLDER")
    name, folder = sys.argv[1], sys.argv[2]
    preset = PRESETS[name]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(name)
    spread = 500.0 if preset["atoms"] > 100000 else 60.0
    write_system(os.path.join(folder, "system.gjf"), preset["atoms"], rng, spread)
    with open(os.path.join(folder, "template.gjf"), "w", newline="\n") as f:
        f.write(TEMPLATE.replace("[GEOMETRY]\n", "") if preset["form"] == "whole" else TEMPLATE)
    write_answers(os.path.join(folder, "answers.txt"), preset, rng)


if __name__ == "__main__":
    main()
