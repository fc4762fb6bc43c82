#!/usr/bin/env python3
"""End-to-end tests of the structure files quindrelax-plan reads beside
Gaussian inputs (XYZ, PDB, Gaussian logs), run against the real binaries in
temporary folders with real files:

    formats_tests.py --plan PLAN --program QUINDRELAX --source SOURCE_DIR

convert writes a whole-system input that quindrelax itself reads with the
answers suggest writes of it; suggest of another format writes answers
that name the file, status 2, and a line naming convert; check of such
answers tells the run error with the convert command; every file that
cannot be read is refused with its name, its line, what was expected and
the formats read, never with a bare run error; the charge line from the
options, a log's echo, a PDB file's formal charges, else 0 with a warning.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ARGS = None
FAILURES = []
FORMATS = "the formats read are Gaussian inputs"


def fail(name, why):
    FAILURES.append(f"{name}: {why}")


def run(cmd, folder, stdin=b""):
    p = subprocess.run(cmd, cwd=folder, input=stdin, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def write(folder, name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(folder, name), mode) as f:
        f.write(data)


WATER_DIMER_XYZ = """6
two waters, written by hand
O 0.000000 0.000000 0.119262
H 0.000000 0.763239 -0.477047
H 0.000000 -0.763239 -0.477047
O 3.000000 0.000000 0.119262
H 3.000000 0.763239 -0.477047
H 3.000000 -0.763239 -0.477047
"""
TEMPLATE = "%chk=frag.chk\n#p hf/sto-3g\n\nfragment\n\n0 1\n[GEOMETRY]\n\n"


def convert_then_run(work):
    name = "convert, then suggest and quindrelax on the Gaussian input"
    write(work, "dimer.xyz", WATER_DIMER_XYZ)
    write(work, "template.gjf", TEMPLATE)
    code, out, err = run([ARGS.plan, "convert", "dimer.xyz", "-o", "dimer.gjf"], work)
    if code != 0 or out:
        fail(name, f"convert: status {code}, output {out!r}, {err!r}")
    if "charge 0 and multiplicity 1 (none is stated" not in err:
        fail(name, f"no warning of the charge line: {err!r}")
    with open(os.path.join(work, "dimer.gjf")) as f:
        gjf = f.read()
    lines = gjf.split("\n")
    if lines[:6] != ["#p", "", "dimer.xyz converted by quindrelax-plan", "", "0 1",
                     "O             0.00000000    0.00000000    0.11926200"]:
        fail(name, f"the input begins {lines[:6]!r}")
    code, answers, err = run([ARGS.plan, "suggest", "dimer.gjf"], work)
    if code != 0 or answers != "dimer.gjf\n2\n1-3\n4-6\n\n":
        fail(name, f"suggest of the input: {code} {answers!r} {err!r}")
    code, out, err = run([ARGS.program], work, answers.encode())
    if code != 0:
        fail(name, f"quindrelax ended with {code}: {err!r}")
    with open(os.path.join(work, "frag_0002.gjf")) as f:
        frag = f.read()
    if "O             3.00000000    0.00000000    0.11926200" not in frag:
        fail(name, f"fragment 2 is {frag!r}")
    # An existing file is never replaced.
    code, out, err = run([ARGS.plan, "convert", "dimer.xyz", "-o", "dimer.gjf"], work)
    if code != 2 or "dimer.gjf: exists already: name a new file" not in err:
        fail(name, f"a second convert: {code} {err!r}")


def suggest_and_check_of_another_format(work):
    name = "suggest and check of an XYZ file"
    write(work, "dimer.xyz", WATER_DIMER_XYZ)
    write(work, "template.gjf", TEMPLATE)
    code, answers, err = run([ARGS.plan, "suggest", "dimer.xyz"], work)
    if code != 2 or answers != "dimer.xyz\n2\n1-3\n4-6\n\n":
        fail(name, f"suggest: {code} {answers!r}")
    if ("quindrelax itself reads Gaussian inputs only, and an XYZ file would stop it: "
            "'quindrelax-plan convert dimer.xyz -o NAME.gjf'") not in err:
        fail(name, f"suggest's line: {err!r}")
    code, report, err = run([ARGS.plan, "check"], work, answers.encode())
    if code != 2 or ("the file is an XYZ file, and quindrelax reads Gaussian inputs only: "
                     "'quindrelax-plan convert dimer.xyz -o NAME.gjf'") not in report:
        fail(name, f"check: {code} {report!r}")
    # The program on the same answers fails as check says.
    code, out, err = run([ARGS.program], work, answers.encode())
    if code != 24:
        fail(name, f"quindrelax ended with {code}, check said error 24")


def refusals(work):
    """Each file that cannot be read: its message through suggest and convert."""
    cases = [
        ("truncated.xyz", "3\nc\nO 0 0 0\nH 0 0 1\n",
         "truncated.xyz:5: read as an XYZ file: atom 3 of the 3 that the count line says was "
         "expected; the file ends"),
        ("count.xyz", "2\nc\nO 0 0 0\nH 0 0 1\nH 1 0 0\n",
         "count.xyz:5: read as an XYZ file: the atom count of a new frame, or the end of the "
         "file, was expected"),
        ("noelement.pdb",
         "ATOM      1  X12 UNK A   1       0.000   0.000   0.000  1.00  0.00\n",
         "noelement.pdb:1: read as a PDB file: no element: columns 77-78 are blank and the atom "
         "name \"X12\" in columns 13-16 names none"),
        ("cut.pdb", "ATOM      1  O   HOH A   1       0.000   0.0\n",
         "cut.pdb:1: read as a PDB file: x, y and z were expected as numbers"),
        ("junk.xyz", b"\x7fELF\x02\x01\x01\x00\x00\x00\x00",
         "junk.xyz: read as an XYZ file: the file holds binary bytes (NUL)"),
        ("empty.pdb", "", "empty.pdb: read as a PDB file: the file is empty"),
        ("stopped.log", " Entering Gaussian System, Link 0=g16\n Charge =  0 Multiplicity = 1\n",
         "stopped.log: read as a Gaussian log: no \"Input orientation\" or \"Standard "
         "orientation\" table"),
        ("words.txt", "a few words\nof no structure\n",
         "words.txt:2: quindrelax would stop reading here: quindrelax: severe (24)"),
    ]
    for file, data, message in cases:
        write(work, file, data)
        for cmd in ("suggest", "convert"):
            name = f"{cmd} {file}"
            code, out, err = run([ARGS.plan, cmd, file], work)
            if cmd == "convert":
                message = message.replace("quindrelax would stop reading here", "cannot be read")
            if code != 2 or out:
                fail(name, f"status {code}, output {out!r}")
            if ("quindrelax-plan: " + message) not in err or FORMATS not in err:
                fail(name, f"the message is {err!r}, not {message!r} with the formats read")


def charge_lines(work):
    data = os.path.join(ARGS.source, "tests", "data")
    cases = [
        ("the log's echo", [os.path.join(data, "gaussian-logs", "cclib_g09_Mo4OCl4-sp.log")],
         "-2 1", None),
        ("the options", ["dimer.xyz", "--charge", "-1", "--multiplicity", "2"], "-1 2", None),
        ("a charge alone takes the lowest multiplicity", ["dimer.xyz", "--charge=+1"], "1 2",
         None),
        ("the PDB file's formal charges",
         [os.path.join(data, "pdb", "openmm_formal-charges.pdb")], "0 1",
         "the residues' charges: their formal charges where columns 79-80 give them"),
        ("BPTI's residues at pH 7", [os.path.join(data, "pdb", "openmm_bpti.pdb")], "6 1",
         "charge 6 and multiplicity 1 (the residues' charges"),
        ("a residue of no known charge",
         [os.path.join(data, "pdb", "openmm_methanol_ions.pdb")], "0 1",
         "with 1 residue of no known charge taken as 0 (MEO 1 M)"),
        ("a route and a title", ["dimer.xyz", "--route", "#p b3lyp/6-31g(d)", "--title", "t"],
         "0 1", None),
    ]
    write(work, "dimer.xyz", WATER_DIMER_XYZ)
    for name, args, line, warning in cases:
        code, out, err = run([ARGS.plan, "convert"] + args, work)
        lines = out.split("\n")
        if code != 0 or len(lines) < 5 or lines[4] != line:
            fail(name, f"status {code}, charge line {lines[4:5]!r}, not {line!r}: {err!r}")
        if warning and warning not in err:
            fail(name, f"no warning {warning!r}: {err!r}")
        if "--route" in args and (lines[0] != "#p b3lyp/6-31g(d)" or lines[2] != "t"):
            fail(name, f"route and title {lines[:3]!r}")
    code, out, err = run([ARGS.plan, "convert", "dimer.xyz", "--multiplicity", "2"], work)
    if code != 2 or out or ("charge 0 leaves 20 electrons, which cannot have multiplicity 2"
                            not in err):
        fail("an impossible multiplicity", f"{code} {out!r} {err!r}")
    for args in (["convert", "dimer.xyz", "--route", "p hf"],
                 ["convert", "dimer.xyz", "--title", " "],
                 ["convert", "dimer.xyz", "--charge", "one"],
                 ["convert", "dimer.xyz", "--multiplicity", "0"],
                 ["suggest", "dimer.xyz", "--route", "#p"],
                 ["convert"], ["convert", "a", "b"]):
        code, out, err = run([ARGS.plan] + args, work)
        if code != 64 or not err.startswith("quindrelax-plan: "):
            fail(f"usage {args}", f"{code} {err!r}")


SYMBOLS = {"H": 1, "C": 6, "N": 7, "O": 8, "S": 16}


def protein(work):
    """BPTI split by residue: 55 fragments (its three disulfides, 5-55,
    14-38 and 30-51, join six cysteines into three), the charges of the
    fragments at pH 7 adding up to +6, and the jobs of quindrelax-mbe write
    --caps hydrogen on it closed-shell monomers and dimers only."""
    name = "BPTI by residue"
    data = os.path.join(ARGS.source, "tests", "data", "pdb")
    shutil.copy(os.path.join(data, "openmm_bpti.pdb"), work)
    write(work, "template.gjf", TEMPLATE)
    code, answers, err = run([ARGS.plan, "suggest", "--by", "residue", "--charges-out",
                              "bpti.charges", "openmm_bpti.pdb"], work)
    lines = answers.split("\n")
    if code != 2 or lines[:2] != ["openmm_bpti.pdb", "55"] or len(lines) != 55 + 4:
        fail(name, f"status {code}, answers begin {lines[:3]!r}: {err!r}")
        return
    if ("55 fragments by residue; 57 peptide bonds are cut; 3 disulfides join their "
            "cysteines") not in err:
        fail(name, f"the note of the split: {err!r}")
    with open(os.path.join(work, "bpti.charges")) as f:
        charges = f.read()
    rows = {}
    for line in charges.splitlines():
        if line.startswith("#"):
            continue
        number, charge, comment = line.split(None, 2)
        rows[int(number)] = (int(charge), comment)
    if sorted(rows) != list(range(1, 56)):
        fail(name, f"the charges file names the fragments {sorted(rows)}")
        return
    if sum(c for c, _ in rows.values()) != 6 or "# the whole system: +6" not in charges:
        fail(name, f"the charges add up to {sum(c for c, _ in rows.values())}, not +6")
    joined = sorted(comment for _, comment in rows.values() if comment.count("CYS") == 2)
    if joined != ["# CYS 14 A, CYS 38 A", "# CYS 30 A, CYS 51 A", "# CYS 5 A, CYS 55 A"]:
        fail(name, f"the cysteines joined: {joined}")
    # Residues whose charge the table gives, and the termini.
    for number, charge, start in ((1, 2, "# ARG 1 A (N terminus)"), (3, -1, "# ASP 3 A"),
                                  (7, -1, "# GLU 7 A"), (2, 0, "# PRO 2 A"),
                                  (55, -1, "# ALA 58 A (C terminus)")):
        if rows[number][0] != charge or not rows[number][1].startswith(start):
            fail(name, f"fragment {number}: {rows[number]}, not {charge} {start}")
    for residue, charge in (("LYS", 1), ("ARG", 1), ("ASP", -1), ("GLU", -1)):
        for c, comment in rows.values():
            if comment.startswith(f"# {residue}") and "terminus" not in comment and c != charge:
                fail(name, f"{comment} has charge {c}, not {charge}")
    # The fragments by atoms: the answers' lists cover every atom once.
    atoms = []
    for line in lines[2:57]:
        for part in line.split(","):
            first, _, last = part.partition("-")
            atoms += range(int(first), int(last or first) + 1)
    if sorted(atoms) != list(range(1, 893)):
        fail(name, "the fragments do not hold each of the 892 atoms once")
    write(work, "bpti.answers", answers)
    code, out, err = run([ARGS.mbe, "write", "--caps", "hydrogen", "--charges", "bpti.charges"],
                         work, answers.encode())
    if code != 0 or "1540 jobs for 55 monomers and 1485 dimers" not in out:
        fail(name, f"quindrelax-mbe write: {code} {out!r} {err!r}")
        return
    open_shell = []
    for job in sorted(os.listdir(os.path.join(work, "mbe"))):
        if not job.endswith(".gjf"):
            continue
        with open(os.path.join(work, "mbe", job)) as f:
            text = f.read().split("\n")
        charge, multiplicity = map(int, text[5].split())
        electrons = -charge
        for line in text[6:]:
            if not line.strip():
                break
            electrons += SYMBOLS[line[:10].strip()]
        if multiplicity != 1 or electrons % 2 != 0:
            open_shell.append(f"{job}: {electrons} electrons, multiplicity {multiplicity}")
    if open_shell:
        fail(name, f"jobs that are not closed-shell: {open_shell[:3]}")
    # By residue needs residues; the charges need them too.
    write(work, "dimer.xyz", WATER_DIMER_XYZ)
    for args, message in ((["--by", "residue"], "--by residue needs the residues of a PDB file, "
                           "and this is an XYZ file"),
                          (["--charges-out", "x.charges"], "--charges-out needs the residues of "
                           "a PDB file, and this is an XYZ file")):
        code, out, err = run([ARGS.plan, "suggest"] + args + ["dimer.xyz"], work)
        if code != 2 or out or message not in err:
            fail(f"suggest {args} of an XYZ file", f"{code} {out!r} {err!r}")
    code, out, err = run([ARGS.plan, "suggest", "--by", "residue", "--charges-out",
                          "bpti.charges", "openmm_bpti.pdb"], work)
    if code != 2 or out or "bpti.charges: exists already" not in err:
        fail("an existing charges file", f"{code} {out[:40]!r} {err!r}")


def residue_names(work):
    """A residue of no known charge is named, and its fragment's line left
    to the user; ions by their force-field names."""
    data = os.path.join(ARGS.source, "tests", "data", "pdb")
    for file, lines, message in (
            ("openmm_methanol_ions.pdb", ["# 1 ?  # MEO 1 M unknown: give this fragment's charge",
                                          "2 1  # SOD 2 I +1", "3 -1  # CLA 3 I -1"],
             "no charge is known of the residue MEO 1 M"),
            ("openmm_formal-charges.pdb", ["1 1  # LYS 39 A (N terminus) +1 (formal charges)",
                                           "2 -1  # ASP 40 A (C terminus) -1 (formal charges)"],
             None)):
        shutil.copy(os.path.join(data, file), work)
        code, out, err = run([ARGS.plan, "suggest", "--by", "residue", "--charges-out",
                              file + ".q", file], work)
        with open(os.path.join(work, file + ".q")) as f:
            got = [l for l in f.read().splitlines() if not l.startswith("# charges") and
                   not l.startswith("# the whole")]
        if got != lines:
            fail(f"charges of {file}", f"{got!r}")
        if message and message not in err:
            fail(f"charges of {file}", f"no line {message!r}: {err!r}")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    ARGS = parser.parse_args()
    ARGS.source = os.path.abspath(ARGS.source)
    for case in (convert_then_run, suggest_and_check_of_another_format, refusals, charge_lines,
                 protein, residue_names):
        with tempfile.TemporaryDirectory() as work:
            case(work)
    for f in FAILURES:
        print("FAIL", f)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
