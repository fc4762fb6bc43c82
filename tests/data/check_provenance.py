#!/usr/bin/env python3
"""Checks the test data against PROVENANCE.md: every file of this folder is
listed there, every listed file exists, and each data file still has the git
blob hash recorded when it was copied (so a file edited, or changed by a
line-end conversion on checkout, is caught). The blob hash is computed as git
does: SHA-1 of "blob <size>\\0" followed by the bytes."""
import hashlib
import os
import re
import sys

OWN_FILES = {"PROVENANCE.md", "check_provenance.py", "CMakeLists.txt"}
DATA_ROW = re.compile(r"^\| `([^`]+)` \| ([^|]+?) \| ([^|]+?) \| `([0-9a-f]{40})` \| ([^|]+?) "
                      r"\| `([^`]+)` \| `([0-9a-f]{40})` \|$")
LICENCE_ROW = re.compile(r"^\| `([^`]+)` \| ([^|]+?) \| ([^|]+?) \| ([^|]+?) \|$")


def blob_hash(path):
    with open(path, "rb") as f:
        data = f.read()
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "PROVENANCE.md"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    data, licences = {}, set()
    for line in lines:
        m = DATA_ROW.match(line)
        if m:
            data[m.group(1)] = m.groups()
            continue
        m = LICENCE_ROW.match(line)
        if m and m.group(1).startswith(("gaussian/", "gaussian-logs/", "numbers/")):
            licences.add(m.group(1))

    problems = []
    present = set()
    for root, _, names in os.walk(folder):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            if rel not in OWN_FILES and "__pycache__" not in rel:
                present.add(rel)
    for rel in sorted(present - set(data) - licences):
        problems.append("%s: not listed in PROVENANCE.md" % rel)
    for rel in sorted((set(data) | licences) - present):
        problems.append("%s: listed in PROVENANCE.md but missing" % rel)
    for rel, (_, _, _, _, _, licence_text, blob) in sorted(data.items()):
        if rel in present and blob_hash(os.path.join(folder, rel)) != blob:
            problems.append("%s: blob hash %s, PROVENANCE.md has %s" %
                            (rel, blob_hash(os.path.join(folder, rel)), blob))
        if licence_text not in present:
            problems.append("%s: its licence text %s is missing" % (rel, licence_text))

    for p in problems:
        print(p)
    print("%d data files, %d licence texts checked, %d problems" %
          (len(data), len(licences), len(problems)))
    return 1 if problems or not data else 0


if __name__ == "__main__":
    sys.exit(main())
