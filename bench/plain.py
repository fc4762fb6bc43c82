#!/usr/bin/python3
"""The plain-script baseline of the whole-run benchmark: the program's dialogue
on the workloads of gen_workload.py, written the way a chemist writes it in an
afternoon. The whole-system file is read with split() and float(), the
template once, and every fragment file is written with one write. It reads
only well-formed workloads and has none of the program's checks or reports;
on the presets it writes the same bytes as the program.

    plain.py < answers.txt      (in a workload folder; run_presets.sh runs it)
"""
import sys


def say(text):
    sys.stdout.write(text + "\r\n")
    sys.stdout.flush()


def ask():
    line = sys.stdin.readline()
    if not line:
        sys.exit("plain.py: end of input")
    return line.rstrip("\n").rstrip("\r")


def main():
    say(" quindrelax: Generate Gaussian input file for every fragment in the whole")
    say(" Version 1.0, release date: 2020-Dec-23")
    say(" Written by the quindrelax developers (contact: see README.md)")
    say(" This code is involved in this article: (not yet published)")
    say(" ")
    say(" Input path of .gjf file containing the whole system, e.g. C:\\tebu\\karosi.gjf")
    path = ask().strip(" ")

    with open(path) as f:
        lines = f.read().split("\n")
    at = 0
    blanks = 0
    while blanks < 2:
        if lines[at].strip(" ") == "":
            blanks += 1
        at += 1
    at += 1  # charge and multiplicity
    labels, coords = [], []
    while lines[at].strip(" ") != "":
        words = lines[at].replace(",", " ").split()
        labels.append(words[0][:10].ljust(10))
        coords.append((float(words[1]), float(words[2]), float(words[3])))
        at += 1
    count = len(labels)
    say(" There are%6d atoms in the whole system" % count if count < 1000000
        else " There are****** atoms in the whole system")

    say(" ")
    say(" How many fragments? e.g. 8")
    answer = ask()
    while answer.strip() == "":
        answer = ask()
    nfrag = int(answer.split()[0])
    fragments = []
    for k in range(1, nfrag + 1):
        say("")
        say(" Input atom indices in fragment%4d, e.g. 1,7-12,1,19" % k)
        if k == 1:
            say(' If inputting e.g. "a 20", then all fragments will have 20 atoms and the atom '
                "indices are contiguous")
        definition = ask()[:2000]
        if "a" in definition:
            size = int(definition.replace(",", " ").split()[1])
            fragments = [range((f - 1) * size + 1, f * size + 1) for f in range(1, nfrag + 1)]
            break
        atoms = []
        for item in definition.rstrip(" ").split(","):
            if "-" in item:
                low, high = item.split("-", 1)
                atoms.extend(range(int(low), int(high) + 1))
            else:
                atoms.append(int(item))
        fragments.append(atoms)

    with open("template.gjf") as f:
        template = [t.rstrip("\r")[:200].rstrip(" ") for t in f.read().split("\n")]
    if template and template[-1] == "":
        template.pop()
    for k, atoms in enumerate(fragments, start=1):
        out = []
        for t in template:
            if "[GEOMETRY]" in t:
                for n in atoms:
                    x, y, z = coords[n - 1]
                    out.append(f"{labels[n - 1]}{x:14.8f}{y:14.8f}{z:14.8f}")
            else:
                out.append(t)
        with open("frag_%04d.gjf" % k, "w", newline="") as f:
            f.write("\r\n".join(out) + "\r\n")

    say(' Done! Input files of all fragments have been generated with "frag_" prefix in '
        "current folder")
    say(" Press ENTER button to exit")
    ask()


if __name__ == "__main__":
    main()
