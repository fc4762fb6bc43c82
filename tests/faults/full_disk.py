#!/usr/bin/env python3
"""A real full disk: the job runs in a 1 MiB tmpfs that its fragment files
fill. A file system that fills in the middle of a record writes part of it
and then fails; the run must end with error 38 on the fragment file being
written, every fragment file must end on a whole line, the ones completed
before must be whole, and the inputs must be unchanged.

Mounting needs root (and a system that lets this process mount): otherwise
the test reports itself skipped with status 77.
"""
import argparse
import os
import subprocess
import sys
import tempfile

SKIPPED = 77
ATOMS = 2000
FRAGMENTS = 100


def whole_system():
    lines = ["%chk=big.chk", "#p hf/sto-3g", "", "many atoms", "", "0 1"]
    for i in range(ATOMS):
        lines.append("C   %.6f  %.6f  %.6f" % (i * 0.5, (i % 7) * 0.25, -(i % 11) * 0.125))
    return ("\n".join(lines) + "\n\n").encode()


def expected_fragment():
    lines = ["%chk=frag.chk", "#p hf/sto-3g sp", "", "fragment", "", "0 1"]
    for i in range(ATOMS):
        lines.append("C         %14.8f%14.8f%14.8f" % (i * 0.5, (i % 7) * 0.25, -(i % 11) * 0.125))
    lines.append("")
    return ("\r\n".join(lines) + "\r\n").encode()


TEMPLATE = b"%chk=frag.chk\n#p hf/sto-3g sp\n\nfragment\n\n0 1\n[GEOMETRY]\n\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: mounting a small file system needs root")
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="quindrelax-full-disk-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", folder],
                             capture_output=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        print("skipped: this system does not let the test mount a tmpfs: %s" %
              mounted.stderr.decode(errors="replace").strip())
        return SKIPPED
    try:
        return run_job(os.path.abspath(args.binary), folder)
    finally:
        subprocess.run(["umount", folder])
        os.rmdir(folder)


def run_job(binary, folder):
    inputs = {"mol.gjf": whole_system(), "template.gjf": TEMPLATE}
    for name, data in inputs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    answers = ("mol.gjf\n%d\n" % FRAGMENTS + ("1-%d\n" % ATOMS) * FRAGMENTS + "\n").encode()
    proc = subprocess.run([binary], cwd=folder, input=answers, capture_output=True, timeout=120)
    problems = []
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    for name, data in inputs.items():
        if files.get(name) != data:
            problems.append("%s changed" % name)
    fragments = sorted(n for n in files if n.startswith("frag_"))
    if not fragments:
        problems.append("no fragment file written")
        fragments = ["frag_0001.gjf"]
    last = fragments[-1]
    report = proc.stderr.split(b"\n", 1)[0].decode(errors="replace")
    want_report = "quindrelax: severe (38): error during write, unit 11, file %s/%s" % (folder, last)
    if proc.returncode != 38 or report != want_report:
        problems.append("status %d, report %r; expected 38, %r" % (
            proc.returncode, report, want_report))
    whole = expected_fragment()
    for name in fragments:
        data = files.get(name, b"")
        if name != last and data != whole:
            problems.append("%s, completed before the disk filled, is not whole" % name)
        if data and not data.endswith(b"\r\n"):
            problems.append("%s ends inside a line (%d bytes)" % (name, len(data)))
        if not whole.startswith(data):
            problems.append("%s is not a leading part of the fragment file" % name)
    print("the disk filled while %s was written: %d fragment files, the last one %d bytes" % (
        last, len(fragments), len(files.get(last, b""))))
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
