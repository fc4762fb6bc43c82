#!/usr/bin/env python3
"""End-to-end tests of where quindrelax-mbe write takes its inputs from,
run against the real binaries in temporary folders:

    write_inputs_tests.py --mbe MBE --plan PLAN --source SOURCE_DIR

A whole-system file of another format (XYZ, PDB, a Gaussian log) named by
the answers gives the same job files, byte for byte, as the Gaussian input
`quindrelax-plan convert` writes of it; --system with --fragments (lists of
atoms, one per line) or with the lists on standard input, --fragments with
an answers file, and --template give the same jobs as the answers on
standard input; each wrong combination and each file that cannot be read is
refused, naming its file and line, and nothing is written.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ARGS = None
FAILURES = []

TEMPLATE = "%chk=frag.chk\n#p hf/sto-3g\n\nfragment\n\n0 1\n[GEOMETRY]\n\n"
TRIMER_XYZ = """9
three waters
O -1.551007 -0.114520 0.000000
H -1.934259 0.762503 0.000000
H -0.599677 0.040712 0.000000
O 1.350625 0.111469 0.000000
H 1.680398 -0.373741 -0.758561
H 1.680398 -0.373741 0.758561
O 0.000000 3.000000 0.000000
H 0.757000 3.586000 0.000000
H -0.757000 3.586000 0.000000
"""


def fail(name, why):
    FAILURES.append(f"{name}: {why}")


def run(cmd, folder, stdin=b""):
    p = subprocess.run(cmd, cwd=folder, input=stdin, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def jobs(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


def write(work, name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def same_jobs(name, work, cmd, stdin, want, output):
    code, out, err = run([ARGS.mbe, "write", "--output", output] + cmd, work, stdin)
    if code != 0:
        fail(name, f"status {code}: {err!r}")
        return
    got = jobs(os.path.join(work, output))
    if got.keys() != want.keys():
        fail(name, f"files {sorted(got)} against {sorted(want)}")
        return
    for job, data in want.items():
        if job == "jobs.tsv":
            continue
        if got[job] != data:
            fail(name, f"{job} differs:\n{got[job].decode()}\nagainst\n{data.decode()}")


def other_formats(work):
    data = os.path.join(ARGS.source, "tests", "data")
    write(work, "template.gjf", TEMPLATE)
    write(work, "trimer.xyz", TRIMER_XYZ)
    shutil.copy(os.path.join(data, "gaussian-logs", "cclib_g09_water_mp2.log"), work)
    for source, lists in (("cclib_g09_water_mp2.log", "1\n1-3\n"),
                          ("trimer.xyz", "3\n1-3\n4-6\n7-9\n")):
        name = f"jobs of {source} against those of its converted input"
        code, out, err = run([ARGS.plan, "convert", source, "-o", source + ".gjf"], work)
        if code != 0:
            fail(name, f"convert: {code} {err!r}")
            continue
        code, out, err = run([ARGS.mbe, "write", "--output", "from_gjf"], work,
                             f"{source}.gjf\n{lists}\n".encode())
        if code != 0:
            fail(name, f"write of the Gaussian input: {code} {err!r}")
            continue
        want = jobs(os.path.join(work, "from_gjf"))
        same_jobs(name, work, [], f"{source}\n{lists}\n".encode(), want, "from_" + source)
        shutil.rmtree(os.path.join(work, "from_gjf"))
        if source != "trimer.xyz":
            continue
        write(work, "lists.txt", "1-3\n\n4-6\r\n7-9\n")
        write(work, "answers.txt", f"{source}\n{lists}\n")
        os.mkdir(os.path.join(work, "t"))
        os.rename(os.path.join(work, "template.gjf"), os.path.join(work, "t", "mine.gjf"))
        tpl = ["--template", "t/mine.gjf"]
        same_jobs("--system and --fragments", work,
                  ["--system", source, "--fragments", "lists.txt"] + tpl, b"", want, "o1")
        same_jobs("--system and the lists on standard input", work, ["--system", source] + tpl,
                  b"1-3\n4-6\n7-9\n", want, "o2")
        same_jobs("--fragments with an answers file", work,
                  ["--fragments", "answers.txt"] + tpl, b"", want, "o3")
        write(work, "overlap.txt", "1-3\n3-6\n7-9\n")
        refusals = [
            (["--system", source, "--fragments", "overlap.txt"] + tpl,
             "overlap.txt:2: atom 3 is in fragment 1 and in fragment 2"),
            (["--system", source, "--fragments", "answers.txt"] + tpl,
             "answers.txt:1: the answers name their own whole-system file, and --system names "
             "trimer.xyz"),
            (["--fragments", "lists.txt"] + tpl,
             "lists.txt:1: the file holds atom lists, not the answers of a run"),
            (["--system", source, "--fragments", "lists.txt"],
             "template.gjf: not found in this folder"),
            (["--system", source, "--fragments", "lists.txt", "--template", "t/none.gjf"],
             "t/none.gjf: not found"),
            (["--system", "nothere.xyz", "--fragments", "lists.txt"] + tpl,
             "nothere.xyz: no such file"),
            (["--system", source, "--fragments", "nothere.txt"] + tpl,
             "nothere.txt: cannot be read"),
        ]
        write(work, "cut.xyz", "3\nc\nO 0 0 0\n")
        refusals.append((["--system", "cut.xyz"] + tpl,
                         "cut.xyz:4: read as an XYZ file: atom 2 of the 3 that the count line "
                         "says was expected; the file ends; the formats read are"))
        for args, message in refusals:
            code, out, err = run([ARGS.mbe, "write", "--output", "refused"] + args, work, b"1\n")
            if code != 2 or ("quindrelax-mbe: " + message) not in err:
                fail(f"refused {args}", f"status {code}: {err!r}, not {message!r}")
            if os.path.exists(os.path.join(work, "refused")):
                fail(f"refused {args}", "the output folder was made")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--plan", required=True)
    parser.add_argument("--source", required=True)
    ARGS = parser.parse_args()
    ARGS.source = os.path.abspath(ARGS.source)
    with tempfile.TemporaryDirectory() as work:
        other_formats(work)
    for f in FAILURES:
        print("FAIL", f)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
