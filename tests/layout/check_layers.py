#!/usr/bin/env python3
"""The include graph by folder holds the layers: each folder of src/ includes
only the folders below it, so that no circle and no arrow back up can creep in.
Prints the graph and fails on an include that goes the wrong way.
Usage: check_layers.py SOURCE_DIR"""
import os
import re
import sys

# What each folder may include (besides itself). The program's stages and
# text services, then the companions' tool kit and chemistry, then the
# companions.
CORE = {"textio", "geometry", "fragments", "generate", "dialogue"}
ALLOWED = {
    "textio": set(),
    "geometry": {"textio"},
    "fragments": {"textio"},
    "generate": {"textio", "geometry", "fragments"},
    "dialogue": {"textio", "geometry", "fragments", "generate"},
    "tool": CORE,
    "chem": CORE | {"tool"},
    "plan": CORE | {"tool", "chem"},
    "mbe": CORE | {"tool", "chem"},
}
INCLUDE = re.compile(r'^#include "([a-z_]+)/', re.M)


def main():
    src = os.path.join(sys.argv[1], "src")
    graph = {}
    wrong = []
    for root, _, names in os.walk(src):
        folder = os.path.relpath(root, src).split(os.sep)[0]
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            text = open(os.path.join(root, name), encoding="utf-8").read()
            for target in INCLUDE.findall(text):
                if target == folder:
                    continue
                graph.setdefault(folder, set()).add(target)
                if folder not in ALLOWED or target not in ALLOWED[folder]:
                    wrong.append(f"{os.path.relpath(os.path.join(root, name), src)} includes {target}/")
    for folder in sorted(graph):
        print(f"{folder} -> {', '.join(sorted(graph[folder]))}")
    for line in wrong:
        print("FAIL layers:", line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
