#!/usr/bin/python3
"""Runs the program on every real Gaussian input of tests/data/gaussian and holds
the outcome against ASE, an independent reader of the same files.

For every file of the data folder, expectations.tsv must hold one row:

  file      the file name
  outcome   read | refused
  error     the run error number of a refusal, "-" when read
  unit      the unit the refusal names (10 the file, -5 text read in memory)
  atoms     the atom count the program reports, "-" when refused
  ase       the atom count ASE reads from the file, or "refused"
  reasons   comma-separated keys of REASONS below, or "-": why the program
            refuses the file and every way the program and ASE part

For each file the check:
  1. runs the program with 0 fragments and takes the atom count from its
     " There are" line (or the refusal: status, report line, no files);
  2. when read, runs it again with two fragments covering all atoms
     (1-h and h+1-N) and reads both fragment files back, as text and with ASE;
  3. holds the program's atoms (labels and coordinates from the fragment
     files) against the atom lines as written in the file, and against ASE's
     reading of the file where ASE reads it;
  4. holds ASE's reading of each fragment file against the input to 1e-8.
Every reason given in a row is checked to hold, so a row cannot hide a
disagreement that has gone away or changed. Run it with Debian's python3 and
its python3-ase.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

SKIPPED = 77  # the test's SKIP_RETURN_CODE
TOLERANCE = 1e-8  # Angstrom; the fragment files keep 8 decimals

TEMPLATE = (b"%chk=frag.chk\n"
            b"#p hf/sto-3g sp\n"
            b"\n"
            b"fragment of a real file\n"
            b"\n"
            b"0 1\n"
            b"[GEOMETRY]\n"
            b"\n")
TEMPLATE_HEAD = TEMPLATE.split(b"[GEOMETRY]\n")[0].split(b"\n")[:-1]

MESSAGES = {24: "end-of-file during read", 59: "free-form I/O syntax error",
            64: "input conversion error"}
IN_MEMORY = "Internal Free-Form Read"

PATH_PROMPT = (b" Input path of .gjf file containing the whole system, "
               b"e.g. C:\\tebu\\karosi.gjf\r\n")
COUNT_PROMPT = b" How many fragments? e.g. 8\r\n"
DONE_LINES = (b" Done! Input files of all fragments have been generated with "
              b"\"frag_\" prefix in current folder\r\n Press ENTER button to exit\r\n")

# Why the program refuses a file, and the ways it and ASE part. Each reason
# says whether it accounts for a refusal by the program or by ASE.
REASONS = {
    "zmatrix": ("program",
                "Z-matrix geometry: the first atom line is a label alone, so the "
                "read of its coordinates ends the run with error 24 on unit -5"),
    "no-geometry": ("program",
                    "no geometry in the file (geom=allcheck): it ends before the "
                    "atom lines, error 24 on the file (unit 10)"),
    "no-blank-after-atoms": ("program",
                             "the last atom line ends the file with no blank line "
                             "after it: error 24 on the file (unit 10) after the atoms"),
    "comma-in-label": ("program",
                       "labels hold residue information with commas inside "
                       "parentheses; a comma separates values, so the label ends at "
                       "the first comma and the next value is not a number: error 59 "
                       "on unit -5"),
    "link1": ("",
              "further jobs follow after --Link1--: the program reads the geometry of "
              "the first job only, ASE joins the atoms of all jobs; the program's atoms "
              "are ASE's first ones"),
    "freeze-column": ("",
                      "a freeze flag stands before the coordinates: the program takes "
                      "the flag as x, the file's x as y and its y as z"),
    "long-labels": ("",
                    "labels longer than 10 characters keep their first 10"),
    "charge-commas": ("ase",
                      "charge line written with a comma (\"0, 1\"): ASE does not take "
                      "it; the program skips the charge line whole"),
    "oniom-charges": ("ase",
                      "ONIOM charge line with several charge and multiplicity pairs: "
                      "ASE does not take it; the program skips the charge line whole"),
    "modredundant": ("ase",
                     "the route asks for ModRedundant input after the geometry: ASE "
                     "refuses the option; the program never reads past the geometry"),
    "mm-labels": ("ase",
                  "labels carry molecular-mechanics types or charges after a hyphen "
                  "(\"C-C_3\"): ASE refuses such labels, in the file and in the "
                  "fragment files; the program keeps them as labels"),
}


class Problems(list):
    def add(self, name, text):
        self.append("%s: %s" % (name, text))


# ---------------------------------------------------------------------------
# The file as written: its sections, split the way the program splits them
# (blank means empty or spaces only).

def is_blank(line):
    return line.strip(" ") == ""


def split_sections(data):
    """Returns (route lines, charge line, atom lines, ended_early) of a file:
    route and title up to the second blank line, one charge line, then the
    lines up to the next blank one. ended_early tells where the file ran out:
    None, "header" or "atoms"."""
    text = data.decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    lines = [line[:200] for line in lines]
    blanks = 0
    i = 0
    route = []
    while blanks < 2:
        if i >= len(lines):
            return route, None, [], "header"
        if is_blank(lines[i]):
            blanks += 1
        else:
            route.append(lines[i])
        i += 1
    if i >= len(lines):
        return route, None, [], "header"
    charge = lines[i]
    i += 1
    atoms = []
    while True:
        if i >= len(lines):
            return route, charge, atoms, "atoms"
        if is_blank(lines[i]):
            return route, charge, atoms, None
        atoms.append(lines[i])
        i += 1


def written_fields(line):
    """The label and the values of an atom line, separated by blanks, tabs or
    commas."""
    return [t for t in re.split(r"[ \t,]+", line) if t != ""]


def written_number(token):
    return float(token.replace("D", "E").replace("d", "e"))


def written_atoms(atom_lines):
    """(label, (x, y, z)) of every atom line: the label cut to 10 characters
    and the first three values after it."""
    atoms = []
    for line in atom_lines:
        fields = written_fields(line)
        atoms.append((fields[0][:10], tuple(written_number(t) for t in fields[1:4])))
    return atoms


def element_of(label):
    """The element a label names, as chemists write it: an atomic number, or a
    symbol followed by anything that is not a letter ("C(Iso=13)", "Pd-M1")."""
    from ase.data import chemical_symbols
    label = label.strip()
    if label.isdigit():
        number = int(label)
        return chemical_symbols[number] if number < len(chemical_symbols) else label
    match = re.match(r"[A-Za-z]+", label)
    return match.group(0) if match else label


# ---------------------------------------------------------------------------
# The program.

def run_program(binary, work, answers):
    proc = subprocess.run([binary], cwd=work, input=answers, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    return proc.returncode, proc.stdout, proc.stderr


def fresh_folder(root, name, source):
    work = tempfile.mkdtemp(prefix="run-", dir=root)
    with open(os.path.join(work, "template.gjf"), "wb") as f:
        f.write(TEMPLATE)
    shutil.copyfile(source, os.path.join(work, name))
    return work


def other_files(work, name):
    return sorted(set(os.listdir(work)) - {"template.gjf", name})


def check_unchanged_input(problems, name, work, source):
    with open(source, "rb") as a, open(os.path.join(work, name), "rb") as b:
        if a.read() != b.read():
            problems.add(name, "the program changed its copy of the file")


def probe(problems, binary, root, name, source):
    """Runs with 0 fragments. Returns ("read", N) or ("refused", (error, unit))
    or None when the run fits neither."""
    work = fresh_folder(root, name, source)
    status, out, err = run_program(binary, work, name.encode() + b"\n0\n\n")
    check_unchanged_input(problems, name, work, source)
    if status < 0:
        problems.add(name, "the program was killed by signal %d; stderr %r" % (-status, err))
        return None
    made = other_files(work, name)
    if made:
        problems.add(name, "the probe with 0 fragments wrote %s" % made)
    match = re.search(rb" There are([ 0-9]{6}) atoms in the whole system\r\n", out)
    if status == 0:
        tail = match.group(0) + b" \r\n" + COUNT_PROMPT + DONE_LINES if match else None
        if not match or not out.endswith(tail) or err:
            problems.add(name, "status 0 without the dialogue of a read file: stdout %r, "
                         "stderr %r" % (out[-400:], err))
            return None
        return ("read", int(match.group(1)))
    report = re.match(rb"quindrelax: severe \((\d+)\): (.*), unit (-?\d+), file (.*)\n", err)
    if not report or b"\nCall trace (innermost first):\n" not in err:
        problems.add(name, "status %d without a run error report: %r" % (status, err[:400]))
        return None
    error, unit = int(report.group(1)), int(report.group(3))
    if status != error % 256:
        problems.add(name, "status %d after error %d" % (status, error))
    if match or not out.endswith(PATH_PROMPT):
        problems.add(name, "a refused file got past the path prompt: %r" % out[-300:])
    want_file = os.path.join(work, name) if unit == 10 else IN_MEMORY
    want = "quindrelax: severe (%d): %s, unit %d, file %s" % (
        error, MESSAGES.get(error, "?"), unit, want_file)
    got = report.group(0).decode("latin-1").rstrip("\n")
    if got != want:
        problems.add(name, "report %r, expected %r" % (got, want))
    return ("refused", (error, unit))


FIELD = r" *(?:-?\d+\.\d{8}|\*{14})"
ATOM_LINE = re.compile(r"(.{10})(%s)(%s)(%s)" % (FIELD, FIELD, FIELD))


def fragment_atoms(problems, name, data):
    """The atoms of one fragment file, checked line by line against the
    template: its lines, then 52-character atom lines, then the blank line."""
    if not data.endswith(b"\r\n"):
        problems.add(name, "fragment file does not end with CR LF")
        return []
    lines = data[:-2].split(b"\r\n")
    if any(b"\n" in line or b"\r" in line for line in lines):
        problems.add(name, "fragment file has a line end other than CR LF")
    head = len(TEMPLATE_HEAD)
    if lines[:head] != TEMPLATE_HEAD or lines[-1:] != [b""]:
        problems.add(name, "fragment file does not keep the template lines: %r" % lines[:head])
        return []
    atoms = []
    for line in lines[head:-1]:
        text = line.decode("latin-1")
        match = ATOM_LINE.fullmatch(text)
        if len(text) != 52 or not match:
            problems.add(name, "malformed atom line %r" % text)
            continue
        atoms.append((match.group(1), tuple(float(match.group(k)) for k in (2, 3, 4))))
    return atoms


def run_fragments(problems, binary, root, name, source, count):
    """Runs with two fragments covering all atoms; returns the fragment
    files' paths and the atoms read from them as text, in atom order."""
    work = fresh_folder(root, name, source)
    half = (count + 1) // 2
    answers = "%s\n2\n1-%d\n%d-%d\n\n" % (name, half, half + 1, count)
    status, out, err = run_program(binary, work, answers.encode())
    check_unchanged_input(problems, name, work, source)
    if status != 0 or err or not out.endswith(DONE_LINES):
        problems.add(name, "two-fragment run: status %d, stderr %r, stdout %r" %
                     (status, err[:300], out[-300:]))
        return [], []
    made = other_files(work, name)
    if made != ["frag_0001.gjf", "frag_0002.gjf"]:
        problems.add(name, "two-fragment run wrote %s" % made)
        return [], []
    paths = [os.path.join(work, f) for f in made]
    atoms = []
    for path, want in zip(paths, (half, count - half)):
        with open(path, "rb") as f:
            these = fragment_atoms(problems, name, f.read())
        if len(these) != want:
            problems.add(name, "%s holds %d atoms, expected %d" %
                         (os.path.basename(path), len(these), want))
        atoms += these
    return paths, atoms


# ---------------------------------------------------------------------------
# ASE.

def ase_read(path):
    """ASE's (symbols, positions) of a Gaussian input, or None when it refuses
    the file; the second value is its message."""
    import ase.io
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            atoms = ase.io.read(path, format="gaussian-in")
        except Exception as e:  # every refusal, whatever ASE raises
            return None, "%s: %s" % (type(e).__name__, e)
    return (atoms.get_chemical_symbols(), [tuple(p) for p in atoms.positions]), None


def close(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def compare_atoms(problems, name, what, got_symbols, got_xyz, want_symbols, want_xyz,
                  coordinates=True):
    if len(got_symbols) != len(want_symbols):
        problems.add(name, "%s: %d atoms against %d" % (what, len(got_symbols),
                                                          len(want_symbols)))
        return
    for i, (gs, ws) in enumerate(zip(got_symbols, want_symbols), 1):
        if gs != ws:
            problems.add(name, "%s: atom %d is %s against %s" % (what, i, gs, ws))
            return
    if coordinates:
        for i, (g, w) in enumerate(zip(got_xyz, want_xyz), 1):
            if not close(g, w):
                problems.add(name, "%s: atom %d at %r against %r" % (what, i, g, w))
                return


# ---------------------------------------------------------------------------

def read_expectations(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 7:
                raise SystemExit("%s:%d: %d fields, expected 7" % (path, number, len(fields)))
            if fields[0] in rows:
                raise SystemExit("%s:%d: second row for %s" % (path, number, fields[0]))
            reasons = [] if fields[6] == "-" else fields[6].split(",")
            for r in reasons:
                if r not in REASONS:
                    raise SystemExit("%s:%d: unknown reason %s" % (path, number, r))
            rows[fields[0]] = {"outcome": fields[1], "error": fields[2], "unit": fields[3],
                               "atoms": fields[4], "ase": fields[5], "reasons": reasons}
    return rows


def check_file(problems, binary, root, name, source, row, summary):
    with open(source, "rb") as f:
        data = f.read()
    route, charge, atom_lines, ended = split_sections(data)
    reasons = set(row["reasons"])
    ase_input, ase_message = ase_read(source)

    # ASE's outcome on the file is part of the row: a newer ASE that reads a
    # file differently is to be looked at, not passed over.
    ase_outcome = "refused" if ase_input is None else str(len(ase_input[0]))
    if ase_outcome != row["ase"]:
        problems.add(name, "ASE: %s, expected %s (%s)" % (ase_outcome, row["ase"],
                                                         ase_message or "read"))
    if ase_input is None and not any(REASONS[r][0] == "ase" for r in reasons) \
            and not any(REASONS[r][0] == "program" for r in reasons):
        problems.add(name, "ASE refuses the file (%s) and no reason says why" % ase_message)

    outcome = probe(problems, binary, root, name, source)
    if outcome is None:
        return
    kind, value = outcome
    if kind == "refused":
        error, unit = value
        summary.append((name, "refused", "error %d, unit %d" % (error, unit), ase_outcome,
                        row["reasons"]))
        if (row["outcome"], row["error"], row["unit"]) != ("refused", str(error), str(unit)):
            problems.add(name, "refused with error %d on unit %d; expected %s %s %s" % (
                error, unit, row["outcome"], row["error"], row["unit"]))
        if not any(REASONS[r][0] == "program" for r in reasons):
            problems.add(name, "the program refuses the file and no reason says why")
        check_refusal_reasons(problems, name, reasons, error, unit, atom_lines, ended)
        check_ase_reasons(problems, name, reasons, ase_input, route, charge, atom_lines, [])
        return

    count = value
    summary.append((name, "read", "%d atoms" % count, ase_outcome, row["reasons"]))
    if (row["outcome"], row["atoms"]) != ("read", str(count)):
        problems.add(name, "read with %d atoms; expected %s with %s" % (
            count, row["outcome"], row["atoms"]))
    for r in reasons:
        if REASONS[r][0] == "program":
            problems.add(name, "read, yet reason %s says the program refuses it" % r)
    if ended is not None or len(atom_lines) != count:
        problems.add(name, "the file has %d atom lines (ends early: %s), the program "
                     "counts %d" % (len(atom_lines), ended, count))
        return

    paths, program = run_fragments(problems, binary, root, name, source, count)
    if len(program) != count:
        return
    labels = [label for label, _ in program]
    xyz = [p for _, p in program]

    # The program against the atom lines as written: the label cut to 10
    # characters, the first three values after it.
    written = written_atoms(atom_lines)
    for i, ((label, p), (wl, wp)) in enumerate(zip(program, written), 1):
        if label != wl.ljust(10) or not close(p, wp):
            problems.add(name, "atom %d written as %r %r, the program holds %r %r" % (
                i, wl, wp, label, p))
            break

    # The program against ASE's reading of the file.
    reference = None  # (symbols, positions) the fragment files must give back
    symbols = [element_of(label) for label in labels]
    if ase_input is not None:
        ase_symbols, ase_xyz = ase_input
        if "link1" in reasons:
            if len(ase_symbols) <= count or b"--Link1--" not in data:
                problems.add(name, "link1: ASE reads %d atoms, the program %d" % (
                    len(ase_symbols), count))
            ase_symbols, ase_xyz = ase_symbols[:count], ase_xyz[:count]
        freeze = "freeze-column" in reasons
        compare_atoms(problems, name, "program against ASE", symbols, xyz, ase_symbols,
                      ase_xyz, coordinates=not freeze)
        if freeze:
            check_freeze_column(problems, name, atom_lines, xyz, ase_xyz)
        else:
            reference = (ase_symbols, ase_xyz)
    elif "link1" in reasons:
        problems.add(name, "link1 given, but ASE refuses the file")
    if ase_input is None or "freeze-column" in reasons:
        if "freeze-column" in reasons and ase_input is None:
            check_freeze_column(problems, name, atom_lines, xyz, None)
        reference = ([element_of(wl) for wl, _ in written], [wp for _, wp in written])

    if "long-labels" in reasons:
        tokens = [written_fields(line)[0] for line in atom_lines]
        if not any(len(t) > 10 for t in tokens):
            problems.add(name, "long-labels given, but no label is longer than 10 characters")
    check_ase_reasons(problems, name, reasons, ase_input, route, charge, atom_lines, paths)

    # ASE reads every fragment file back.
    got_symbols, got_xyz = [], []
    refused = []
    for path in paths:
        back, message = ase_read(path)
        if back is None:
            refused.append((os.path.basename(path), message))
            continue
        got_symbols += back[0]
        got_xyz += back[1]
    if "mm-labels" in reasons:
        if len(refused) != len([p for p in paths if fragment_has_atoms(p)]):
            problems.add(name, "mm-labels given, but ASE reads a fragment file")
    elif refused:
        problems.add(name, "ASE refuses fragment files: %s" % refused)
    else:
        compare_atoms(problems, name, "fragment files read by ASE against the input",
                      got_symbols, got_xyz, reference[0], reference[1])


def fragment_has_atoms(path):
    with open(path, "rb") as f:
        return len(f.read().split(b"\r\n")) > len(TEMPLATE_HEAD) + 2


def check_freeze_column(problems, name, atom_lines, xyz, ase_xyz):
    for i, line in enumerate(atom_lines):
        fields = written_fields(line)
        if len(fields) < 5 or fields[1] not in ("0", "-1"):
            problems.add(name, "freeze-column given, but atom line %d has no flag: %r" % (
                i + 1, line))
            return
        if xyz[i][0] != float(fields[1]):
            problems.add(name, "freeze-column: atom %d has x %r, not the flag" % (i + 1, xyz[i][0]))
            return
        if ase_xyz is not None and not close(xyz[i][1:], ase_xyz[i][:2]):
            problems.add(name, "freeze-column: atom %d has y, z %r, ASE x, y %r" % (
                i + 1, xyz[i][1:], ase_xyz[i][:2]))
            return
    if ase_xyz is not None and all(close(p, q) for p, q in zip(xyz, ase_xyz)):
        problems.add(name, "freeze-column given, but the program and ASE agree")


def check_refusal_reasons(problems, name, reasons, error, unit, atom_lines, ended):
    for r in reasons:
        if r == "zmatrix":
            ok = (error, unit) == (24, -5) and atom_lines and \
                len(written_fields(atom_lines[0])) == 1
        elif r == "no-geometry":
            ok = (error, unit) == (24, 10) and ended == "header"
        elif r == "no-blank-after-atoms":
            ok = (error, unit) == (24, 10) and ended == "atoms" and len(atom_lines) > 0
        elif r == "comma-in-label":
            first = atom_lines[0].split()[0] if atom_lines else ""
            ok = (error, unit) == (59, -5) and re.search(r"\([^)]*,", first) is not None
        else:
            continue
        if not ok:
            problems.add(name, "reason %s does not hold (error %d, unit %d)" % (r, error, unit))


def check_ase_reasons(problems, name, reasons, ase_input, route, charge, atom_lines, paths):
    for r in reasons:
        if REASONS[r][0] != "ase":
            continue
        if ase_input is not None:
            problems.add(name, "reason %s says ASE refuses the file, but it reads it" % r)
            continue
        if r == "charge-commas":
            ok = charge is not None and "," in charge
        elif r == "oniom-charges":
            ok = charge is not None and len(charge.split()) > 2
        elif r == "modredundant":
            ok = any("modredundant" in line.lower() for line in route)
        elif r == "mm-labels":
            ok = any("-" in written_fields(line)[0] for line in atom_lines)
        else:
            ok = True
        if not ok:
            problems.add(name, "reason %s does not hold" % r)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--data", required=True, help="folder of the real Gaussian inputs")
    parser.add_argument("--expectations", required=True)
    args = parser.parse_args()
    try:
        import ase.io  # noqa: F401
    except ImportError:
        print("ASE is not installed for %s (Debian: apt-get install python3-ase)" %
              sys.executable)
        # A run of every test on a machine without ASE reports this test as
        # skipped; the CI step that installs ASE asks for it and fails instead.
        return 1 if os.environ.get("QUINDRELAX_REALDATA_REQUIRE_ASE") else SKIPPED

    binary = os.path.abspath(args.binary)
    rows = read_expectations(args.expectations)
    # The licence texts of the sources stand beside the inputs.
    names = sorted(n for n in os.listdir(args.data) if not n.startswith("LICENSE"))
    problems = Problems()
    for name in sorted(set(rows) - set(names)):
        problems.add(name, "has a row but is not in %s" % args.data)
    summary = []
    root = tempfile.mkdtemp(prefix="quindrelax-realdata-")
    try:
        for name in names:
            if name not in rows:
                problems.add(name, "has no row in %s" % args.expectations)
                continue
            try:
                check_file(problems, binary, root, name, os.path.join(args.data, name),
                           rows[name], summary)
            except Exception as e:  # a hung run or anything unforeseen: report, go on
                problems.add(name, "the check itself failed: %s: %s" % (type(e).__name__, e))
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print("%-40s %-8s %-20s %-8s %s" % ("file", "program", "", "ASE", "reasons"))
    for name, kind, detail, ase_outcome, reasons in summary:
        print("%-40s %-8s %-20s %-8s %s" % (name, kind, detail, ase_outcome,
                                            ",".join(reasons) or "-"))
    read = sum(1 for s in summary if s[1] == "read")
    print("\n%d files: %d read, %d refused; ASE reads %d" % (
        len(summary), read, len(summary) - read, sum(1 for s in summary if s[3] != "refused")))
    used = sorted({r for s in summary for r in s[4]})
    for r in used:
        print("  %s: %s" % (r, REASONS[r][1]))
    if problems:
        print("\n%d problems:" % len(problems))
        for p in problems:
            print("  " + p)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
