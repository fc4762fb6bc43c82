#!/usr/bin/env python3
"""End-to-end tests of quindrelax-mbe, run against the real binaries in
temporary folders with real files and real standard input.

    run_mbe_tests.py --mbe MBE --program QUINDRELAX --source SOURCE_DIR GROUP

GROUP is one of:
  usage     the command word, --help, --version, usage errors
  docs      the example of write in README.md and the manual page, as written
  write     quindrelax-mbe write: cases of inputs, options and answers, the
            folder written compared byte by byte with cases/NAME/ (run with
            --regenerate to write those folders from the program, then read
            every byte of them before they are committed)
"""
import argparse
import atexit
import itertools
import math
import os
import re
import resource
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail, run, tree  # noqa: E402

ARGS = None


# usage

HINT = b"Try 'quindrelax-mbe --help' for more information.\n"


def group_usage():
    cases = [
        # name, arguments, status, standard output starts with, standard error
        ("no_command", [], 64, b"",
         b"quindrelax-mbe: missing command: write, slurm, status or collect\n" + HINT),
        ("unknown_command", ["frobnicate"], 64, b"",
         b"quindrelax-mbe: unknown command 'frobnicate': write, slurm, status or collect\n"
         + HINT),
        ("option_first", ["--order", "2", "write"], 64, b"",
         b"quindrelax-mbe: the command comes first: write, slurm, status or collect\n" + HINT),
        ("help", ["--help"], 0, b"Usage: quindrelax-mbe COMMAND [OPTION]... [ARGUMENT]...\n",
         b""),
        ("version", ["--version"], 0, b"quindrelax-mbe (quindrelax) 1.0.0\n", b""),
    ]
    with tempfile.TemporaryDirectory() as work:
        for name, args, status, out_start, err in cases:
            code, out, got_err = run([ARGS.mbe] + args, work)
            if code != status:
                fail(name, f"status {code}, expected {status}")
            if not out.startswith(out_start) or (not out_start and out):
                fail(name, f"standard output {out[:200]!r}")
            if got_err != err:
                fail(name, f"standard error {got_err!r}, expected {err!r}")
    # Output that cannot be written is a failure, not a success.
    with tempfile.TemporaryDirectory() as work, open("/dev/full", "wb") as full:
        code, _, err = run([ARGS.mbe, "--help"], work, stdout=full, timeout=60)
        if code != 2 or err != b"quindrelax-mbe: write error on standard output\n":
            fail("help_to_full_disk", f"status {code}, standard error {err!r}")
    # Nor is a file-size limit an end without a word (SIGXFSZ is ignored).
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "help.txt"), "wb") as out:
            code, _, err = run(["prlimit", "--fsize=16", "--", ARGS.mbe, "--help"], work,
                               stdout=out, timeout=60,
                               preexec_fn=driver.ignore_sigxfsz_on_windows)
        if code != 2 or err != b"quindrelax-mbe: write error on standard output\n":
            fail("help_over_a_file_size_limit", f"status {code}, standard error {err!r}")


# write

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
CASES = os.path.join(HERE, "cases")
SALT = {"salt_water.gjf": "salt_water.gjf", "template.gjf": "one_step.gjf"}
SALT_ANSWERS = open(os.path.join(INPUTS, "salt_water.answers"), "rb").read()
IONS = b"# the ions and the radical\nNa 1\nCl -1\n5 0 2   # hydroxyl\n"
WRITE_HINT = b"Try 'quindrelax-mbe write --help' for more information.\n"
STOP_HINT = b"; 'quindrelax-plan check < ANSWERS' says what to change\n"
EXISTS = (b": exists; it may hold the logs of jobs already run, so it is not touched: "
          b"remove it, or give another folder with --output\n")
TEMPLATE_ROUTE = (b" Each job step needs its route section (from a line that begins with #), a "
                  b"blank line, a title, a blank line and the charge and multiplicity line, "
                  b"which each job gets its own.\n")
ODD_REFUSED = (
    b"quindrelax-mbe: fragment 2 (Na) has 11 electrons, an odd number, and no line of --charges "
    b"names it: give its charge (\"Na +1\") or say that it is a radical (\"Na 0 2\")\n"
    b"quindrelax-mbe: fragment 4 (Cl) has 17 electrons, an odd number, and no line of --charges "
    b"names it: give its charge (\"Cl -1\") or say that it is a radical (\"Cl 0 2\")\n"
    b"quindrelax-mbe: fragment 5 (HO) has 9 electrons, an odd number, and no line of --charges "
    b"names it: give its charge (\"HO -1\") or say that it is a radical (\"HO 0 2\"); "
    b"nothing was written\n")


ANSWERS_END = (b"quindrelax-mbe: <stdin>:1: the answers stop the run here, with the report "
               b"'quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$'; "
               b"'quindrelax-plan check < ANSWERS' says what to change\n")


TOO_MANY = (b"quindrelax-mbe: the expansion would make more than 10000000 jobs: give a cutoff, "
            b"a shorter one or a lower order\n")


# The line end of a job file: as Gaussian on the platform reads its inputs.
JOB_LINE_END = {"posix": b"\n", "windows": b"\r\n"}


def heliums(n):
    """A system of n helium atoms in a row, 3.5 apart."""
    lines = "".join(f"He {3.5 * i:.3f} 0.0 0.0\n" for i in range(n))
    return (f"#p hf\n\nheliums\n\n0 1\n{lines}\n").encode()


def hydrogens(n):
    """A system of n hydrogen atoms in a row, 0.8 apart, one fragment each."""
    lines = "".join(f"H {0.8 * i:.3f} 0.0 0.0\n" for i in range(n))
    return (f"#p hf\n\nhydrogens\n\n0 1\n{lines}\n").encode()


GAUSSIAN_DATA = os.path.join(HERE, "..", "data", "gaussian")


def real_input(name):
    """A real Gaussian input of tests/data/gaussian and the answers that make
    its atoms one fragment (the atoms counted as the run reads them: after
    the second blank line and the charge line, up to the next blank line)."""
    with open(os.path.join(GAUSSIAN_DATA, name), "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    i, blanks = 0, 0
    while blanks < 2:
        blanks += not lines[i].strip()
        i += 1
    atoms = 0
    while lines[i + 1 + atoms].strip():
        atoms += 1
    return data, f"{name}\n1\n1-{atoms}\n".encode()


def chloride_in_water():
    """Cl- with three waters, its file's charge line -1 1."""
    atoms = ["Cl 0.000 0.000 0.000"]
    for k, (x, y, z) in enumerate([(3.1, 0, 0), (-1.55, 2.68, 0), (-1.55, -2.68, 0)]):
        atoms += [f"O {x:.3f} {y:.3f} {z:.3f}", f"H {x * 0.7:.3f} {y * 0.7:.3f} {z:.3f}",
                  f"H {x * 1.1:.3f} {y * 1.1:.3f} 0.900"]
    return ("#p hf\n\nchloride in water\n\n-1 1\n" + "\n".join(atoms) + "\n\n").encode()


def charge_lines_are(expected):
    """A check: the charge line of every job file, in order, and the charge and
    multiplicity columns of jobs.tsv."""
    def check(folder):
        wrong = []
        with open(os.path.join(folder, "jobs.tsv"), "rb") as f:
            rows = [r.split(b"\t") for r in f.read().split(b"\n")[2:] if r]
        got = []
        for row in rows:
            with open(os.path.join(folder, row[1].decode()), "rb") as f:
                lines = f.read().replace(b"\r\n", b"\n").split(b"\n")
            blanks = [i for i, line in enumerate(lines) if not line.strip()]
            got.append(lines[blanks[1] + 1].decode())
            if row[5] + b" " + row[6] != lines[blanks[1] + 1]:
                wrong.append(f"{row[1]}: jobs.tsv says {row[5]} {row[6]}")
        if got != expected:
            wrong.append(f"charge lines {got}, expected {expected}")
        return wrong
    return check


def water_dimer(bohr):
    """A water dimer, its coordinates in angstrom or (Units=Bohr) in bohr."""
    atoms = [("O", -1.551007, -0.114520, 0.000000), ("H", -1.934259, 0.762503, 0.000000),
             ("H", -0.599677, 0.040712, 0.000000), ("O", 1.350625, 0.111469, 0.000000),
             ("H", 1.680398, -0.373741, -0.758561), ("H", 1.680398, -0.373741, 0.758561)]
    scale = 1 / 0.529177210903 if bohr else 1
    lines = "".join(f"{e} {x * scale:.6f} {y * scale:.6f} {z * scale:.6f}\n" for e, x, y, z in atoms)
    route = "#p hf Units=Bohr" if bohr else "#p hf"
    return f"{route}\n\nwater dimer\n\n0 1\n{lines}\n".encode()


BOHR_TEMPLATE = b"%chk=w.chk\n#p hf/sto-3g units(au)\n\nwater\n\n0 1\n[GEOMETRY]\n\n"
DIMER_ANSWERS = b"w.gjf\n2\n1-3\n4-6\n"


def same_jobs_as_in_angstrom(folder):
    """The jobs.tsv of the dimer in bohr is that of the dimer in angstrom
    (fragments, basis, atoms, charges and formulas, row by row)."""
    with open(os.path.join(folder, "jobs.tsv"), "rb") as f:
        got = f.read()
    expected = (b"job\tfile\tfragments\tbasis\tatoms\tcharge\tmultiplicity\telectrons\tformula\n"
                b"1\tjob_0001.gjf\t1\t1\t3\t0\t1\t10\tH2O\n"
                b"2\tjob_0002.gjf\t2\t2\t3\t0\t1\t10\tH2O\n"
                b"3\tjob_0003.gjf\t1,2\t1,2\t6\t0\t1\t20\tH4O2\n")
    wrong = [] if got.split(b"\n", 1)[1] == expected else [f"jobs.tsv {got!r}"]
    with open(os.path.join(folder, "job_0003.gjf"), "rb") as f:
        if b"O            -2.93097800" not in f.read():
            wrong.append("job_0003.gjf does not keep the coordinates in bohr")
    return wrong


BUTANE = b"""#p hf

trans-butane

0 1
C 0.702581 1.820873 0.000000
C 0.702581 0.296325 0.000000
C -0.702581 -0.296325 0.000000
C -0.702581 -1.820873 0.000000
H 1.719809 2.222340 0.000000
H -1.719809 -2.222340 0.000000
H 0.188154 2.210362 0.883614
H 0.188154 2.210362 -0.883614
H -0.188154 -2.210362 0.883614
H -0.188154 -2.210362 -0.883614
H 1.247707 -0.072660 -0.877569
H 1.247707 -0.072660 0.877569
H -1.247707 0.072660 -0.877569
H -1.247707 0.072660 0.877569

"""
# Two ethyls, split at the C2-C3 bond.
BUTANE_ANSWERS = b"butane.gjf\n2\n1,2,5,7,8,11,12\n3,4,6,9,10,13,14\n"
# The peptide of tests/data/gaussian split at its two amide C-N bonds: the
# acetyl, the first residue, the second with its ester.
PEPTIDE_ANSWERS = b"cctk_test_peptide.gjf\n3\n26-31\n1-8,24,25\n9-23\n"


def rows_of(folder):
    with open(os.path.join(folder, "jobs.tsv"), "rb") as f:
        return [r.split(b"\t") for r in f.read().decode().encode().split(b"\n")[2:] if r]


def atom_lines(data):
    """The atom lines of a job file's first step: (label, x, y, z)."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    blanks = [i for i, line in enumerate(lines) if not line.strip()]
    atoms = []
    for line in lines[blanks[1] + 2:blanks[2]]:
        label, x, y, z = line.split()
        atoms.append((label.decode(), float(x), float(y), float(z)))
    return atoms


def butane_capped(folder):
    """Each ethyl capped as C2H6, the dimer closed-shell butane without caps;
    the cap of the first ethyl where the hand computation puts it: on the
    line from C2 (0.702581, 0.296325, 0) to C3 (-0.702581, -0.296325, 0),
    1.09 angstrom from C2 (d(C2-C3) = 1.525029, g = 0.714741)."""
    wrong = []
    got = [r[2:] for r in rows_of(folder)]
    expected = [[b"1", b"1", b"8", b"0", b"1", b"18", b"C2H6", b"1"],
                [b"2", b"2", b"8", b"0", b"1", b"18", b"C2H6", b"1"],
                [b"1,2", b"1,2", b"14", b"0", b"1", b"34", b"C4H10", b"0"]]
    if got != expected:
        wrong.append(f"jobs.tsv rows {got}")
    with open(os.path.join(folder, "job_0001.gjf"), "rb") as f:
        atoms = atom_lines(f.read())
    cap = atoms[-1]
    if len(atoms) != 8 or cap[0] != "H" or any(abs(a - b) > 2e-6 for a, b in
                                                zip(cap[1:], (-0.301745, -0.127266, 0.0))):
        wrong.append(f"job_0001.gjf: atoms {atoms}")
    with open(os.path.join(folder, "job_0003.gjf"), "rb") as f:
        if len(atom_lines(f.read())) != 14:
            wrong.append("job_0003.gjf does not hold butane's 14 atoms")
    return wrong


def peptide_capped(folder):
    """Every cap of every job: a hydrogen after the job's atoms, at the X-H
    length of its atom X (C 1.09, N 1.01 angstrom), on the line from X to the
    atom of the bond cut (its direction within 1e-6)."""
    system = [line.split() for line in open(os.path.join(GAUSSIAN_DATA,
                                                         "cctk_test_peptide.gjf")).read()
              .split("\n")[7:38]]
    xyz = [(e, float(x), float(y), float(z)) for e, x, y, z in system]
    cut = [(26, 1), (1, 26), (6, 9), (9, 6)]  # (X, Y) of the caps
    length = {"C": 1.09, "N": 1.01}
    wrong = []
    for row in rows_of(folder):
        with open(os.path.join(folder, row[1].decode()), "rb") as f:
            atoms = atom_lines(f.read())
        caps = int(row[9])
        if int(row[4]) != len(atoms):
            wrong.append(f"{row[1]}: {len(atoms)} atom lines, jobs.tsv says {row[4]}")
        for cap in atoms[len(atoms) - caps:]:
            found = False
            for x, y in cut:
                ex, ey = xyz[x - 1], xyz[y - 1]
                d = [cap[k + 1] - ex[k + 1] for k in range(3)]
                bond = [ey[k + 1] - ex[k + 1] for k in range(3)]
                r = sum(c * c for c in d) ** 0.5
                rb = sum(c * c for c in bond) ** 0.5
                along = sum(d[k] * bond[k] for k in range(3)) / (r * rb)
                if abs(r - length[ex[0]]) < 2e-6 and abs(along - 1) < 1e-6:
                    found = True
            if cap[0] != "H" or not found:
                wrong.append(f"{row[1]}: {cap} caps no cut bond at its length")
    caps = [int(r[9]) for r in rows_of(folder)]
    if caps != [1, 2, 1, 1, 2, 1]:
        wrong.append(f"caps {caps}")
    return wrong


def kept_within(cutoffs):
    """A check for the jobs of salt_water.gjf with cutoffs (of pairs,
    trimers, ...): the sets of its jobs' basis column must be the sets whose
    every pair of monomers comes within the cutoff of the set's size
    (closest atoms, the dummy atom left out), with every subset of each;
    the distances are measured here, from the coordinates of the file."""
    def check(folder):
        with open(os.path.join(INPUTS, "salt_water.gjf")) as f:
            lines = f.read().split("\n")[6:17]
        atoms = [(w[0], tuple(float(x) for x in w[1:])) for w in (line.split() for line in lines)]
        monomers = [[0, 1, 2], [3], [4, 5, 6, 7], [8], [9, 10]]

        def closest(a, b):
            return min(math.dist(atoms[i][1], atoms[j][1]) for i in monomers[a - 1]
                       for j in monomers[b - 1] if "X" not in (atoms[i][0], atoms[j][0]))
        order = len(cutoffs) + 1
        within = {s for k in range(1, order + 1) for s in itertools.combinations(range(1, 6), k)
                  if all(closest(a, b) <= cutoffs[k - 2] for a, b in itertools.combinations(s, 2))}
        expected = {t for s in within for k in range(1, len(s) + 1)
                    for t in itertools.combinations(s, k)}
        got = {tuple(int(x) for x in row[3].split(b",")) for row in rows_of(folder)}
        if got != expected:
            return [f"kept {sorted(got)}, the distances keep {sorted(expected)}"]
        return []
    return check


def C(name, status=0, args=(), inputs=None, files=None, stdin=None, stdout=b"", stderr=b"",
      output="mbe", prepare=None, limit=None, check=None, full=False):
    """A case of quindrelax-mbe write. inputs: files of the working folder from
    inputs/ (name in the folder: name in inputs/); files: more of them, as
    bytes; output: the folder the run must leave, compared with cases/NAME/
    (status 0), or None; prepare(work): more set-up; limit: a file-size limit
    in bytes for the run (SIGXFSZ ignored, so writes beyond it fail); check(folder):
    instead of cases/NAME/, a list of what is wrong with the folder written."""
    inputs = SALT if inputs is None else inputs
    if "salt_water.gjf" in inputs and not name.startswith("salt_ion_bonded"):
        # The sodium of salt_water.gjf lies 2.68 angstrom from a water's
        # oxygen, which the bond search bonds; --radius Na=0 says it is an ion.
        args = ["--radius", "Na=0"] + list(args)
    return dict(name=name, status=status, args=list(args), inputs=inputs,
                files=files or {}, stdin=SALT_ANSWERS if stdin is None else stdin, stdout=stdout,
                stderr=stderr, output=output if status == 0 else None, prepare=prepare, limit=limit,
                check=check, full=full)


def every_computation_once(bsse, rows):
    """A check: jobs.tsv's first line says bsse=BSSE, it has `rows` rows and
    no two of them hold the same real monomers in the same basis."""
    def check(folder):
        with open(os.path.join(folder, "jobs.tsv")) as f:
            lines = f.read().splitlines()
        wrong = [] if f" bsse={bsse} " in lines[0] else [f"first line {lines[0]!r}"]
        computations = [tuple(line.split("\t")[2:4]) for line in lines[2:]]
        if len(computations) != rows or len(set(computations)) != rows:
            wrong.append(f"{len(computations)} rows, {len(set(computations))} computations")
        return wrong
    return check


def level_template(method):
    return f"%chk=x.chk\n#p {method}/6-31g(d)\n\nlevel\n\n0 1\n[GEOMETRY]\n\n".encode()


LEVEL_TEMPLATES = {"mp2.gjf": level_template("mp2"), "b3lyp.gjf": level_template("b3lyp"),
                   "hf.gjf": level_template("hf")}


def levels_written(levels, supersystem):
    """A check of a folder of levels: the first line names them, every row
    names one, each job file is its level's template (its route), and the
    supersystem's whole system is its last job."""
    def check(folder):
        with open(os.path.join(folder, "jobs.tsv")) as f:
            lines = f.read().splitlines()
        wrong = [] if f" levels={levels} supersystem={supersystem} " in lines[0] else \
            [f"first line {lines[0]!r}"]
        if not lines[1].endswith("\tformula\tlevel"):
            wrong.append(f"header {lines[1]!r}")
        for line in lines[2:]:
            c = line.split("\t")
            with open(os.path.join(folder, c[1]), "rb") as f:
                route = f.read().split(JOB_LINE_END[driver.PLATFORM])[1]
            if route != LEVEL_TEMPLATES[c[-1]].split(b"\n")[1]:
                wrong.append(f"{c[1]} of level {c[-1]} has the route {route!r}")
        last = lines[-1].split("\t")
        if last[2:4] != ["1,2,3,4,5", "1,2,3,4,5"] or last[-1] != supersystem:
            wrong.append(f"last row {lines[-1]!r}")
        return wrong
    return check


def summary(text):
    return text.encode() + b"\n"


def existing_folder(work):
    os.mkdir(os.path.join(work, "mbe"))
    with open(os.path.join(work, "mbe", "job_0001.log"), "wb") as f:
        f.write(b" Normal termination of Gaussian 16\n")


def charges_fifo(work):
    """ions.fifo, a link to a FIFO outside the working folder (whose files
    the case reads before and after, as links)."""
    elsewhere = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, elsewhere, True)
    os.mkfifo(os.path.join(elsewhere, "fifo"))
    os.symlink(os.path.join(elsewhere, "fifo"), os.path.join(work, "ions.fifo"))


def dangling_link(work):
    os.symlink("nowhere", os.path.join(work, "mbe"))


def runs_folder(work):
    os.mkdir(os.path.join(work, "runs"))


def five_digit_numbers(folder):
    """11,325 jobs: every name and number has five digits."""
    wrong = []
    names = sorted(os.listdir(folder))
    expected = sorted([f"job_{j:05d}.gjf" for j in range(1, 11326)] + ["jobs.tsv", "monomers.tsv"])
    if names != expected:
        wrong.append(f"{len(names)} files, first {names[:2]}, last {names[-2:]}")
    with open(os.path.join(folder, "jobs.tsv"), "rb") as f:
        rows = f.read().split(b"\n")
    if rows[2] != b"1\tjob_00001.gjf\t1\t1\t1\t0\t1\t2\tHe" or \
            rows[-2] != b"11325\tjob_11325.gjf\t149,150\t149,150\t2\t0\t1\t4\tHe2":
        wrong.append(f"rows {rows[2]!r} ... {rows[-2]!r}")
    with open(os.path.join(folder, "job_11325.gjf"), "rb") as f:
        if not f.read().startswith(b"%chk=job_11325.chk" + JOB_LINE_END[driver.PLATFORM]):
            wrong.append("job_11325.gjf names another checkpoint")
    return wrong


WRITE_CASES = [
    # What a folder of jobs holds.
    C("nocp_dimers_one_step", stdout=summary(
        "mbe: 15 jobs for 5 monomers and 10 dimers (nocp), listed in mbe/jobs.tsv"),
      args=["--charges", "ions.txt"], files={"ions.txt": IONS}),
    C("vmfc_dimers_within_cutoff", stdout=summary(
        "mbe: 14 jobs for 5 monomers and 3 dimers (vmfc), listed in mbe/jobs.tsv"),
      args=["--bsse=vmfc", "--cutoff", "3.3", "--charges=ions.txt"], files={"ions.txt": IONS}),
    C("nocp_trimers_two_cutoffs", stdout=summary(
        "mbe: 12 jobs for 5 monomers, 5 dimers (2 added as subsets of kept sets) and 2 trimers "
        "(nocp), listed in mbe/jobs.tsv"),
      args=["--order", "3", "--cutoff", "3.3,4", "--charges", "ions.txt"],
      files={"ions.txt": IONS}),
    # Cutoffs that shrink with the set's size: the pairs are searched to the
    # largest of them, the pair cutoff, not the last.
    C("nocp_trimers_shrinking_cutoffs", stdout=summary(
        "mbe: 11 jobs for 5 monomers, 6 dimers and 0 trimers (nocp), listed in mbe/jobs.tsv"),
      args=["--order", "3", "--cutoff", "4,3.3", "--charges", "ions.txt"],
      files={"ions.txt": IONS}, check=kept_within([4, 3.3])),
    C("vmfc_tetramers_shrinking_cutoffs", stdout=summary(
        "mbe: 30 jobs for 5 monomers, 6 dimers, 1 trimer and 0 tetramers (vmfc), listed in "
        "mbe/jobs.tsv"),
      args=["--order", "4", "--bsse", "vmfc", "--cutoff", "4,3.8,3.3", "--charges", "ions.txt"],
      files={"ions.txt": IONS}, check=kept_within([4, 3.8, 3.3])),
    # Every order up to the system's: the five monomers to order 5, each
    # expansion alone and all three from one folder (cp's sets in the basis
    # of all five; its pentamer is nocp's and vmfc's whole set).
    C("nocp_pentamer", stdout=summary(
        "mbe: 31 jobs for 5 monomers, 10 dimers, 10 trimers, 5 tetramers and 1 pentamer (nocp), "
        "listed in mbe/jobs.tsv"),
      args=["--order", "5", "--charges", "ions.txt"], files={"ions.txt": IONS},
      check=every_computation_once("nocp", 31)),
    C("cp_pentamer", stdout=summary(
        "mbe: 36 jobs for 5 monomers, 10 dimers, 10 trimers, 5 tetramers and 1 pentamer (cp), "
        "listed in mbe/jobs.tsv"),
      args=["--order", "5", "--bsse", "cp", "--charges", "ions.txt"], files={"ions.txt": IONS},
      check=every_computation_once("cp", 36)),
    C("every_expansion_pentamer", stdout=summary(
        "mbe: 211 jobs for 5 monomers, 10 dimers, 10 trimers, 5 tetramers and 1 pentamer "
        "(cp,nocp,vmfc), listed in mbe/jobs.tsv"),
      args=["--order", "5", "--bsse", "cp,nocp,vmfc", "--charges", "ions.txt"],
      files={"ions.txt": IONS}, check=every_computation_once("cp,nocp,vmfc", 211)),
    C("two_steps_link1_checkpoints", stdout=summary(
        "runs/first: 8 jobs for 5 monomers and 1 dimer (vmfc), listed in runs/first/jobs.tsv"),
      args=["--bsse", "vmfc", "--cutoff", "2.5", "--output", "runs/first", "--charges",
            "ions.txt"], inputs={"salt_water.gjf": "salt_water.gjf",
                                 "template.gjf": "two_steps.gjf"},
      files={"ions.txt": IONS}, prepare=runs_folder, output="runs/first"),
    # An %oldchk= of an earlier step's %chk= file reads the job's own; one from outside is kept.
    C("three_steps_oldchk_own_and_outside", stdout=summary(
        "mbe: 5 jobs for 5 monomers (nocp), listed in mbe/jobs.tsv"),
      args=["--order", "1", "--charges", "ions.txt"],
      inputs={"salt_water.gjf": "salt_water.gjf", "template.gjf": "oldchk_steps.gjf"},
      files={"ions.txt": IONS}),
    C("more_than_9999_jobs", stdout=summary(
        "mbe: 11325 jobs for 150 monomers and 11175 dimers (nocp), listed in mbe/jobs.tsv"),
      inputs={"template.gjf": "one_step.gjf"}, files={"he.gjf": heliums(150)},
      stdin=b"he.gjf\n150\na 1\n\n", check=five_digit_numbers),
    # A monomer of odd electrons that no line names is refused, with what to
    # write; here the charges add up (Na and Cl both 0), only the parity tells.
    C("odd_fragments_refused", 2, args=["--order", "1"], stderr=ODD_REFUSED),
    # Charges that do not add up to the whole system's: the forgotten anion.
    C("forgotten_chloride_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cl.gjf": chloride_in_water()}, stdin=b"cl.gjf\n4\n1\n2-4\n5-7\n8-10\n",
      stderr=b"quindrelax-mbe: cl.gjf:5: the whole system has charge -1, but the charges of its "
             b"fragments add up to 0 (a difference of -1); the fragments that could carry it: 1 "
             b"(Cl, 17 electrons), 2 (H2O, 10 electrons), 3 (H2O, 10 electrons), 4 (H2O, 10 "
             b"electrons); the --charges line \"Cl -1\" would give it to fragment 1\n"
             b"quindrelax-mbe: fragment 1 (Cl) has 17 electrons, an odd number, and no line of "
             b"--charges names it: give its charge (\"Cl -1\") or say that it is a radical "
             b"(\"Cl 0 2\"); nothing was written\n"),
    C("chloride_given_its_charge", args=["--charges", "cl.txt"],
      inputs={"template.gjf": "one_step.gjf"},
      files={"cl.gjf": chloride_in_water(), "cl.txt": b"Cl -1\n"},
      stdin=b"cl.gjf\n4\n1\n2-4\n5-7\n8-10\n", stdout=summary(
          "mbe: 10 jobs for 4 monomers and 6 dimers (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["-1 1", "0 1", "0 1", "0 1", "-1 1", "-1 1", "-1 1", "0 1",
                              "0 1", "0 1"])),
    # Real inputs with charges: refused without --charges, written with it.
    C("dianion_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cclib_g16_Mo4OCl4-sp.com": real_input("cclib_g16_Mo4OCl4-sp.com")[0]},
      stdin=real_input("cclib_g16_Mo4OCl4-sp.com")[1], args=["--order", "1"],
      stderr=b"quindrelax-mbe: cclib_g16_Mo4OCl4-sp.com:10: the whole system has charge -2, but "
             b"the charges of its fragments add up to 0 (a difference of -2); the fragments that "
             b"could carry it: 1 (Cl4MoO, 118 electrons); the --charges line \"Cl4MoO -2\" "
             b"would give it to fragment 1; nothing was written\n"),
    C("dianion_written", inputs={"template.gjf": "one_step.gjf"}, args=["--charges=q.txt"],
      files={"cclib_g16_Mo4OCl4-sp.com": real_input("cclib_g16_Mo4OCl4-sp.com")[0],
             "q.txt": b"Cl4MoO -2\n"},
      stdin=real_input("cclib_g16_Mo4OCl4-sp.com")[1],
      stdout=summary("mbe: 1 job for 1 monomer and 0 dimers (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["-2 1"])),
    C("triflate_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cctk_OTf_anion.gjf": real_input("cctk_OTf_anion.gjf")[0]},
      stdin=real_input("cctk_OTf_anion.gjf")[1],
      stderr=b"quindrelax-mbe: cctk_OTf_anion.gjf:7: the whole system has charge -1, but the "
             b"charges of its fragments add up to 0 (a difference of -1); the fragments that "
             b"could carry it: 1 (CF3O3S, 73 electrons); the --charges line \"CF3O3S -1\" "
             b"would give it to fragment 1\n"
             b"quindrelax-mbe: fragment 1 (CF3O3S) has 73 electrons, an odd number, and no line "
             b"of --charges names it: give its charge (\"CF3O3S -1\") or say that it is a "
             b"radical (\"CF3O3S 0 2\"); nothing was written\n"),
    C("triflate_written", inputs={"template.gjf": "one_step.gjf"}, args=["--charges=q.txt"],
      files={"cctk_OTf_anion.gjf": real_input("cctk_OTf_anion.gjf")[0], "q.txt": b"1 -1\n"},
      stdin=real_input("cctk_OTf_anion.gjf")[1],
      stdout=summary("mbe: 1 job for 1 monomer and 0 dimers (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["-1 1"])),
    C("hexafluoroantimonate_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cctk_SbF6_anion.gjf": real_input("cctk_SbF6_anion.gjf")[0]},
      stdin=real_input("cctk_SbF6_anion.gjf")[1],
      stderr=b"quindrelax-mbe: cctk_SbF6_anion.gjf:7: the whole system has charge -1, but the "
             b"charges of its fragments add up to 0 (a difference of -1); the fragments that "
             b"could carry it: 1 (F6Sb, 105 electrons); the --charges line \"F6Sb -1\" would "
             b"give it to fragment 1\n"
             b"quindrelax-mbe: fragment 1 (F6Sb) has 105 electrons, an odd number, and no line "
             b"of --charges names it: give its charge (\"F6Sb -1\") or say that it is a "
             b"radical (\"F6Sb 0 2\"); nothing was written\n"),
    C("hexafluoroantimonate_written", inputs={"template.gjf": "one_step.gjf"},
      args=["--charges=q.txt"],
      files={"cctk_SbF6_anion.gjf": real_input("cctk_SbF6_anion.gjf")[0], "q.txt": b"SbF6 -1\n"},
      stdin=real_input("cctk_SbF6_anion.gjf")[1],
      stdout=summary("mbe: 1 job for 1 monomer and 0 dimers (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["-1 1"])),
    C("copper_dication_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cctk_CuII-tBuBox-dication.gjf": real_input("cctk_CuII-tBuBox-dication.gjf")[0]},
      stdin=real_input("cctk_CuII-tBuBox-dication.gjf")[1],
      stderr=b"quindrelax-mbe: cctk_CuII-tBuBox-dication.gjf:7: the whole system has charge 2, "
             b"but the charges of its fragments add up to 0 (a difference of 2); the fragments "
             b"that could carry it: 1 (C17H30CuN2O2, 191 electrons); the --charges line "
             b"\"C17H30CuN2O2 2 2\" would give it to fragment 1\n"
             b"quindrelax-mbe: fragment 1 (C17H30CuN2O2) has 191 electrons, an odd number, and "
             b"no line of --charges names it: give its charge (\"C17H30CuN2O2 2 2\") or say "
             b"that it is a radical (\"C17H30CuN2O2 0 2\"); nothing was written\n"),
    C("copper_dication_written", inputs={"template.gjf": "one_step.gjf"},
      args=["--charges=q.txt"],
      files={"cctk_CuII-tBuBox-dication.gjf": real_input("cctk_CuII-tBuBox-dication.gjf")[0],
             "q.txt": b"C17H30CuN2O2 2 2\n"},
      stdin=real_input("cctk_CuII-tBuBox-dication.gjf")[1],
      stdout=summary("mbe: 1 job for 1 monomer and 0 dimers (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["2 2"])),
    # A whole-system file whose electrons cannot have its multiplicity.
    C("whole_system_impossible", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"oh.gjf": b"#p hf\n\nt\n\n0 1\nO 0 0 0\nH 0.97 0 0\n\n", "q.txt": b"HO 0 2\n"},
      stdin=b"oh.gjf\n1\n1-2\n", args=["--charges", "q.txt"],
      stderr=b"quindrelax-mbe: oh.gjf:5: the whole system has 9 electrons (charge 0), which "
             b"multiplicity 1 cannot have: correct the charge and multiplicity line of the file; "
             b"nothing was written\n"),
    # The jobs are checked before anything is written.
    C("impossible_multiplicity", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"ions.txt": b"Na 0 1\nCl 0\n5 0 1\n"},
      stderr=b"quindrelax-mbe: 2 jobs would stop Gaussian at once: the electrons and the "
             b"multiplicity must have opposite parity, and the multiplicity at most one more "
             b"than the electrons\n"
             b"  job 2 (fragments 2, Na): 11 electrons, charge 0, multiplicity 1\n"
             b"  job 5 (fragments 5, HO): 9 electrons, charge 0, multiplicity 1\n"
             b"give these fragments their charge and multiplicity in --charges (lines SELECTOR "
             b"CHARGE [MULTIPLICITY]); nothing was written\n"),
    C("impossible_jobs_first_ten", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"h12.gjf": hydrogens(12), "h.txt": b"H 0 1\n"}, stdin=b"h12.gjf\n12\na 1\n\n",
      args=["--charges", "h.txt", "--allow-cut-bonds"],
      stderr=b"quindrelax-mbe: 12 jobs would stop Gaussian at once: the electrons and the "
             b"multiplicity must have opposite parity, and the multiplicity at most one more "
             b"than the electrons\n" +
             b"".join(b"  job %d (fragments %d, H): 1 electrons, charge 0, multiplicity 1\n"
                      % (k, k) for k in range(1, 11)) +
             b"  and 2 more\n"
             b"give these fragments their charge and multiplicity in --charges (lines SELECTOR "
             b"CHARGE [MULTIPLICITY]); nothing was written\n"),
    C("charges_file_line", 2, args=["--charges", "ions.txt"],
      files={"ions.txt": b"Na 1\n\nBr -1\n"},
      stderr=b"quindrelax-mbe: ions.txt:3: no fragment has the formula Br (the fragments are "
             b"H2O, Na, Cl, HO): correct the formula or remove the line\n"),
    # A file or folder named with a control character is shown with its C
    # escapes, so that the name cannot clear the terminal.
    C("charges_file_named_with_an_escape", 2, args=["--charges", "ions\x1b[2J.txt"],
      files={"ions\x1b[2J.txt": b"Na 1\n\nBr -1\n"},
      stderr=b"quindrelax-mbe: \"ions\\033[2J.txt\":3: no fragment has the formula Br (the "
             b"fragments are H2O, Na, Cl, HO): correct the formula or remove the line\n"),
    C("existing_folder_named_with_an_escape", 2, args=["--output", "out\x1b[2J"],
      prepare=lambda work: os.mkdir(os.path.join(work, "out\x1b[2J")),
      stderr=b"quindrelax-mbe: \"out\\033[2J\"" + EXISTS),
    C("charges_file_missing", 2, args=["--charges", "ions.txt"],
      stderr=b"quindrelax-mbe: ions.txt: cannot be read: No such file or directory: give "
             b"--charges the path of a file of lines SELECTOR CHARGE [MULTIPLICITY]\n"),
    # Units=Bohr: distances and cutoffs in angstrom, the job files in the
    # system's numbers; the same jobs as in angstrom (the closest atoms of the
    # two waters are 1.95 angstrom, 3.69 bohr apart).
    C("water_dimer_in_angstrom", args=["--cutoff", "2.5"], inputs={"template.gjf": "one_step.gjf"},
      files={"w.gjf": water_dimer(False)}, stdin=DIMER_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=lambda folder: [w for w in same_jobs_as_in_angstrom(folder) if "bohr" not in w]),
    C("water_dimer_in_bohr", args=["--cutoff", "2.5"], inputs={},
      files={"w.gjf": water_dimer(True), "template.gjf": BOHR_TEMPLATE}, stdin=DIMER_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=same_jobs_as_in_angstrom),
    C("template_in_angstrom_system_in_bohr", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"w.gjf": water_dimer(True)}, stdin=DIMER_ANSWERS,
      stderr=b"quindrelax-mbe: template.gjf:3: the route of this step reads the coordinates in "
             b"angstrom, but w.gjf gives them in bohr (Units=Bohr), and the jobs keep its "
             b"numbers: add Units=Bohr to the route of the template\n"),
    C("template_in_bohr_system_in_angstrom", 2, inputs={},
      files={"w.gjf": water_dimer(False), "template.gjf": BOHR_TEMPLATE}, stdin=DIMER_ANSWERS,
      stderr=b"quindrelax-mbe: template.gjf:2: the route of this step reads the coordinates in "
             b"bohr, but w.gjf gives them in angstrom, and the jobs keep its numbers: remove "
             b"Units=Bohr from the route of the template\n"),
    # One reading of the template: a line the line buffer would cut is refused.
    C("template_long_route_refused", 2, args=["--charges", "ions.txt"],
      files={"ions.txt": IONS, "template.gjf": b"#p b3lyp/def2tzvp " + b"x" * 170 +
             b" empiricaldispersion=gd3bj\n\nt\n\n0 1\n[GEOMETRY]\n\n"},
      stderr=b"quindrelax-mbe: template.gjf:1: the line has 214 characters, more than the 200 of a "
             b"line that are read: every job would get only its first 200 (a route cut there may "
             b"be another method). Break it into lines of at most 200 characters (a route section "
             b"may go on over several lines).\n"),
    # No shared files: every Link 0 file a job writes is its own.
    C("link0_files_own", args=["--order", "1", "--charges", "ions.txt"],
      files={"ions.txt": IONS, "template.gjf":
             b"%Chk = first.chk\n%RWF=/scratch/me/big.rwf\n%Int=/scratch/me/\n%mem=1GB\n"
             b"#p hf/sto-3g\n\nfirst\n\n0 1\n[GEOMETRY]\n\n--Link1--\n%oldchk = first.chk\n"
             b"%chk=second\n%D2E=x.d2e\n%SChk=s.chk\n%rwf=/s1/a,60GB,/s2/b,-1\n"
             b"#p mp2/sto-3g guess=read\n\nsecond\n\n0 1\n[GEOMETRY]\n\n"},
      stdout=summary("mbe: 5 jobs for 5 monomers (nocp), listed in mbe/jobs.tsv")),
    # Gaussian's own counterpoise on jobs that carry their ghost atoms.
    C("counterpoise_with_vmfc_refused", 2, args=["--bsse", "vmfc", "--charges", "ions.txt"],
      files={"ions.txt": IONS, "template.gjf":
             b"#p hf/sto-3g\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\n#p mp2 Counterpoise=2\n\n"
             b"t\n\n0 1\n[GEOMETRY]\n\n"},
      stderr=b"quindrelax-mbe: template.gjf:9: the route asks for Counterpoise, but --bsse vmfc "
             b"makes the counterpoise jobs itself (each with its ghost atoms), and Gaussian would "
             b"add its own to each: remove Counterpoise from the route\n"),
    # Nothing half-done: a summary that cannot be written leaves no folder.
    C("summary_to_a_full_disk", 2, args=["--charges", "ions.txt"], files={"ions.txt": IONS},
      full=True,
      stderr=b"quindrelax-mbe: write error on standard output; nothing is left of mbe\n"),
    # The whole-system file's name with a control character, in a refusal.
    C("system_named_with_an_escape", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"cl\033[2J.gjf": chloride_in_water(), "cl.txt": b"Cl -1\n"},
      stdin=b"cl\033[2J.gjf\n4\n1\n2-4\n5-7\n8-10\n",
      stderr=b"quindrelax-mbe: \"cl\\033[2J.gjf\":5: the whole system has charge -1, but the "
             b"charges of its fragments add up to 0 (a difference of -1); the fragments that "
             b"could carry it: 1 (Cl, 17 electrons), 2 (H2O, 10 electrons), 3 (H2O, 10 "
             b"electrons), 4 (H2O, 10 electrons); the --charges line \"Cl -1\" would give it "
             b"to fragment 1\n"
             b"quindrelax-mbe: fragment 1 (Cl) has 17 electrons, an odd number, and no line of "
             b"--charges names it: give its charge (\"Cl -1\") or say that it is a radical "
             b"(\"Cl 0 2\"); nothing was written\n"),
    # Cut covalent bonds: refused, capped with hydrogens, or allowed.
    C("butane_cut_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"butane.gjf": BUTANE}, stdin=BUTANE_ANSWERS,
      stderr=b"quindrelax-mbe: the fragments cut 1 covalent bond (found as quindrelax-plan finds "
             b"them), each of which would leave a radical or a wrong multiplicity:\n"
             b"  atom 2 (C) of fragment 1 and atom 3 (C) of fragment 2, 1.525 angstrom apart\n"
             b"give --caps hydrogen to cap each cut with a hydrogen, --allow-cut-bonds to write "
             b"them cut (their spins from --charges), or fragments that keep each molecule whole "
             b"('quindrelax-plan suggest'); an ion that the search bonds is told apart with "
             b"--radius (Na=0); nothing was written\n"),
    C("butane_capped", args=["--caps", "hydrogen"], inputs={"template.gjf": "one_step.gjf"},
      files={"butane.gjf": BUTANE}, stdin=BUTANE_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=butane_capped),
    # A tolerance too small to bond the carbons: nothing is cut.
    C("butane_cut_not_bonded", args=["--tolerance", "0", "--radius", "C=0.7",
                                     "--charges", "r.txt"],
      inputs={"template.gjf": "one_step.gjf"}, files={"butane.gjf": BUTANE, "r.txt": b"1-2 0 2\n"},
      stdin=BUTANE_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["0 2", "0 2", "0 3"])),
    C("butane_cut_radicals_odd_refused", 2, args=["--allow-cut-bonds"],
      inputs={"template.gjf": "one_step.gjf"}, files={"butane.gjf": BUTANE},
      stdin=BUTANE_ANSWERS,
      stderr=b"quindrelax-mbe: fragments 1-2 (C2H5) have 17 electrons each, an odd number, and "
             b"no line of --charges names them: give their charge (\"C2H5 -1\") or say that "
             b"they are radicals (\"C2H5 0 2\"); nothing was written\n"),
    C("butane_cut_radicals_high_spin", args=["--allow-cut-bonds", "--charges", "r.txt"],
      inputs={"template.gjf": "one_step.gjf"}, files={"butane.gjf": BUTANE, "r.txt": b"C2H5 0 2\n"},
      stdin=BUTANE_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["0 2", "0 2", "0 3"])),
    C("butane_cut_radicals_low_spin", args=["--allow-cut-bonds", "--charges", "r.txt", "--spin",
                                            "low"],
      inputs={"template.gjf": "one_step.gjf"}, files={"butane.gjf": BUTANE, "r.txt": b"C2H5 0 2\n"},
      stdin=BUTANE_ANSWERS,
      stdout=summary("mbe: 3 jobs for 2 monomers and 1 dimer (nocp), listed in mbe/jobs.tsv"),
      check=charge_lines_are(["0 2", "0 2", "0 1"])),
    C("peptide_capped_at_its_amide_bonds", args=["--caps", "hydrogen"],
      inputs={"template.gjf": "one_step.gjf"},
      files={"cctk_test_peptide.gjf": real_input("cctk_test_peptide.gjf")[0]},
      stdin=PEPTIDE_ANSWERS,
      stdout=summary("mbe: 6 jobs for 3 monomers and 3 dimers (nocp), listed in mbe/jobs.tsv"),
      check=peptide_capped),
    C("salt_ion_bonded_refused", 2, args=["--charges", "ions.txt"], files={"ions.txt": IONS},
      stderr=b"quindrelax-mbe: the fragments cut 1 covalent bond (found as quindrelax-plan finds "
             b"them), each of which would leave a radical or a wrong multiplicity:\n"
             b"  atom 1 (O) of fragment 1 and atom 4 (Na) of fragment 2, 2.683 angstrom apart\n"
             b"give --caps hydrogen to cap each cut with a hydrogen, --allow-cut-bonds to write "
             b"them cut (their spins from --charges), or fragments that keep each molecule whole "
             b"('quindrelax-plan suggest'); an ion that the search bonds is told apart with "
             b"--radius (Na=0); nothing was written\n"),
    # A fragment of ghost or dummy atoms only.
    C("ghost_fragment_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"g.gjf": b"#p hf\n\nt\n\n0 1\nHe 0 0 0\nBq 3 0 0\nC-Bq 3 1 0\n\n"},
      stdin=b"g.gjf\n2\n1\n2-3\n",
      stderr=b"quindrelax-mbe: <stdin>:4: fragment 2 has no real atom (only ghost or dummy "
             b"atoms), so a job of it has no electrons: give each fragment at least one atom of "
             b"an element\n"),
    C("dummy_fragment_refused", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"x.gjf": b"#p hf\n\nt\n\n0 1\nX 0 0 0\nHe 3 0 0\n\n"},
      stdin=b"x.gjf\n2\n1\n2\n",
      stderr=b"quindrelax-mbe: <stdin>:3: fragment 1 has no real atom (only ghost or dummy "
             b"atoms), so a job of it has no electrons: give each fragment at least one atom of "
             b"an element\n"),
    # The scale guard.
    C("more_than_max_jobs", 2, args=["--max-jobs", "11324"], inputs={"template.gjf": "one_step.gjf"},
      files={"he.gjf": heliums(150)}, stdin=b"he.gjf\n150\na 1\n\n",
      stderr=b"quindrelax-mbe: the expansion would make 11325 jobs, more than --max-jobs 11324: "
             b"give a cutoff, a shorter one or a lower order (or a larger --max-jobs)\n"),
    C("more_than_default_max_jobs", 2, args=["--order", "3"], inputs={"template.gjf": "one_step.gjf"},
      files={"he.gjf": heliums(90)}, stdin=b"he.gjf\n90\na 1\n\n",
      stderr=b"quindrelax-mbe: the expansion would make 121575 jobs, more than --max-jobs 100000 "
             b"(the default): give a cutoff, a shorter one or a lower order (or a larger "
             b"--max-jobs)\n"),
    C("caps_and_allowed_cuts", 64, args=["--caps=hydrogen", "--allow-cut-bonds"],
      stderr=b"quindrelax-mbe: --caps and --allow-cut-bonds say two things of the bonds: give "
             b"one\n" + WRITE_HINT),
    C("caps_unknown", 64, args=["--caps=methyl"],
      stderr=b"quindrelax-mbe: invalid caps 'methyl': hydrogen\n" + WRITE_HINT),
    C("spin_unknown", 64, args=["--spin=medium"],
      stderr=b"quindrelax-mbe: invalid spin 'medium': high or low\n" + WRITE_HINT),
    C("max_jobs_zero", 64, args=["--max-jobs=0"],
      stderr=b"quindrelax-mbe: invalid maximum of jobs '0': a whole number of 1 or more\n" +
             WRITE_HINT),
    # A charges file that is a device or a FIFO: refused at once, not read
    # for ever (/dev/zero never ends; a FIFO blocks the open).
    C("charges_file_a_device", 2, args=["--charges", "/dev/zero"],
      stderr=b"quindrelax-mbe: /dev/zero: cannot be read: not a regular file: give "
             b"--charges the path of a file of lines SELECTOR CHARGE [MULTIPLICITY]\n"),
    C("charges_file_a_fifo", 2, args=["--charges", "ions.fifo"], prepare=charges_fifo,
      stderr=b"quindrelax-mbe: ions.fifo: cannot be read: not a regular file: give "
             b"--charges the path of a file of lines SELECTOR CHARGE [MULTIPLICITY]\n"),
    # The folder.
    C("existing_folder_refused", 2, prepare=existing_folder, stderr=b"quindrelax-mbe: mbe" + EXISTS),
    C("link_named_as_folder_refused", 2, prepare=dangling_link,
      stderr=b"quindrelax-mbe: mbe" + EXISTS),
    C("folder_in_missing_folder", 2, args=["--output", "nowhere/mbe", "--order", "1",
                                            "--charges", "ions.txt"], files={"ions.txt": IONS},
      stderr=b"quindrelax-mbe: nowhere/mbe: cannot be made: No such file or directory: "
                     b"give --output a new folder in a folder that exists and can be written\n"),
    C("write_fails_part_way", 2, args=["--charges", "ions.txt"], files={"ions.txt": IONS},
      limit=400, stderr=None),
    # The template.
    C("template_missing", 2, inputs={"salt_water.gjf": "salt_water.gjf"},
      stderr=b"quindrelax-mbe: template.gjf: not found in this folder: the jobs are copies of "
             b"it, with \"[GEOMETRY]\" where the atoms go\n"),
    C("template_route_not_ended", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"%chk=a.chk\n#p hf/sto-3g\n", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:2: the route section of job step 1 begins here and "
             b"has no blank line after it: the text ends first." + TEMPLATE_ROUTE),
    C("template_title_not_ended", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"#p hf/sto-3g\n\ntitle\n", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:3: job step 1 has no charge and multiplicity line: "
             b"the text ends within its title section, which begins here and must end with a "
             b"blank line." + TEMPLATE_ROUTE),
    C("template_charge_line_unreadable", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"#p hf/sto-3g\n\ntitle\n\n[GEOMETRY]\n\n", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:5: this line of job step 1 should hold its charge "
             b"and multiplicity, but \"[GEOMETRY]\" is not an integer." + TEMPLATE_ROUTE),
    C("template_second_step_unreadable", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"#p hf\n\nt\n\n0 1\n[GEOMETRY]\n\n--Link1--\nhf\n",
             "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:9: the line comes before the route section of job "
             b"step 2 but is not a Link 0 command: it should begin with % or, to begin the "
             b"route, with #." + TEMPLATE_ROUTE),
    C("template_marker_first", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"[GEOMETRY]\n", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:1: the line comes before the route section of job "
             b"step 1 but is not a Link 0 command: it should begin with % or, to begin the "
             b"route, with #." + TEMPLATE_ROUTE),
    C("template_empty", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf:1: the text has no route section (no line begins "
             b"with #): it is not a Gaussian input." + TEMPLATE_ROUTE),
    C("template_without_marker", 2, args=["--order", "1", "--charges", "ions.txt"],
      files={"template.gjf": b"#p hf\n\nt\n\n0 1\n\n", "ions.txt": IONS},
      stderr=b"quindrelax-mbe: template.gjf: no line holds \"[GEOMETRY]\", so the jobs would "
             b"have no atoms: put it on the line after the charge and multiplicity line.\n"),
    # The answers, read as the run reads them.
    C("count_not_a_number", 2, stdin=b"salt_water.gjf\nfive\n",
      stderr=b"quindrelax-mbe: <stdin>:2: the answers stop the run here, with the report "
             b"'quindrelax: severe (64): input conversion error, unit -4, file CONIN$'" +
             STOP_HINT),
    C("answers_end_in_the_path_loop", 2, stdin=b"missing.gjf\n",
      stderr=b"quindrelax-mbe: <stdin>:2: the answers stop the run here, with the report "
             b"'quindrelax: severe (24): end-of-file during read, unit -4, file CONIN$'" +
             STOP_HINT),
    C("atom_beyond_the_system", 2, stdin=b"missing.gjf\nsalt_water.gjf\n2\n1-3\n4,12\n",
      stderr=b"quindrelax-mbe: <stdin>:5: the answers stop the run here, with the report "
             b"'quindrelax: severe (408): bounds: (2): Subscript #1 of the array ATMNAME has "
             b"value 12 which is greater than the upper bound of 11'" + STOP_HINT),
    C("fragment_without_atoms", 2, stdin=b"salt_water.gjf\n2\n1-3\n\n",
      stderr=b"quindrelax-mbe: <stdin>:4: fragment 2 has no atoms: every monomer of an "
             b"expansion needs at least one\n"),
    C("no_fragments", 2, stdin=b"salt_water.gjf\n0\n\n",
      stderr=b"quindrelax-mbe: <stdin>:2: the answers define no fragments: give a fragment "
             b"count of 1 or more\n"),
    C("shared_atom", 2, stdin=b"salt_water.gjf\n3\n1-3\n4\n3,5\n",
      stderr=b"quindrelax-mbe: <stdin>:5: atom 3 is in fragment 1 and in fragment 3: the "
             b"monomers of an expansion must not share atoms\n"),
    C("atom_twice", 2, stdin=b"salt_water.gjf\n2\n1-3,2\n4\n",
      stderr=b"quindrelax-mbe: <stdin>:3: atom 2 is twice in fragment 1: list each atom "
             b"once\n"),
    C("table_too_large", 2, stdin=b"salt_water.gjf\n2000000000\na 0\n",
      stderr=b"quindrelax-mbe: <stdin>:2: the answers stop the run here, with the report "
             b"'quindrelax: severe (179): Cannot allocate array - overflow on array size "
             b"calculation.'" + STOP_HINT),
    C("shortcut_of_no_atoms", 2, stdin=b"salt_water.gjf\n1000000\na 0\n",
      stderr=b"quindrelax-mbe: <stdin>:3: fragment 1 has no atoms: every monomer of an "
             b"expansion needs at least one\n"),
    C("label_without_element", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"q.gjf": b"#p hf\n\nt\n\n0 1\nO 0 0 0\nQq 1 0 0\n\n"},
      stdin=b"q.gjf\n1\n1-2\n\n",
      stderr=b"quindrelax-mbe: q.gjf:7: the label \"Qq\" of atom 2 names no element, so its "
             b"electrons are unknown: write an element symbol or an atomic number (a ghost "
             b"atom: Bq or H-Bq)\n"),
    # An expansion of more than 10,000,000 jobs: refused from the count of the
    # sets (392 monomers to trimers: 10,039,708 sets), and from the count of
    # the jobs when the sets are fewer (206 to trimers with vmfc: 1,457,141
    # sets, 10,114,291 jobs).
    C("too_many_sets", 2, args=["--order", "3"], inputs={"template.gjf": "one_step.gjf"},
      files={"he.gjf": heliums(392)}, stdin=b"he.gjf\n392\na 1\n\n", stderr=TOO_MANY),
    C("too_many_vmfc_jobs", 2, args=["--order", "3", "--bsse", "vmfc"],
      inputs={"template.gjf": "one_step.gjf"}, files={"he.gjf": heliums(206)},
      stdin=b"he.gjf\n206\na 1\n\n", stderr=TOO_MANY),
    C("coordinate_too_wide", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"w.gjf": b"#p hf\n\nt\n\n0 1\nHe 0 0 0\nHe 100000 0 0\n\n"},
      stdin=b"w.gjf\n2\n1\n2\n\n",
      stderr=b"quindrelax-mbe: w.gjf:7: a coordinate of atom 2 does not fit the 14 characters "
             b"of an atom line and would be written as asterisks: give the coordinates in "
             b"angstrom, nearer the origin\n"),
    C("coordinate_not_a_number", 2, inputs={"template.gjf": "one_step.gjf"},
      files={"n.gjf": b"#p hf\n\nt\n\n0 1\nHe 0 0 0\nHe 1 NaN 0\n\n"},
      stdin=b"n.gjf\n2\n1\n2\n\n", args=["--cutoff", "3"],
      stderr=b"quindrelax-mbe: n.gjf:7: a coordinate of atom 2 is not a finite number, so the "
             b"atom has no place: give its coordinates\n"),
    # Options.
    C("order_out_of_range", 64, args=["--order", "17"],
      stderr=b"quindrelax-mbe: invalid order '17': 1 to 16\n" + WRITE_HINT),
    C("order_zero", 64, args=["--order=0"],
      stderr=b"quindrelax-mbe: invalid order '0': 1 to 16\n" + WRITE_HINT),
    # The largest order with its fifteen cutoffs and the smallest cutoff
    # above 0 are taken: the run goes on to the answers, which end at once
    # here.
    C("order_largest_with_every_cutoff", 2,
      args=["--order", "16", "--cutoff", ",".join(["1"] * 14 + ["5e-324"])],
      stdin=b"", stderr=ANSWERS_END),
    C("order_four_with_three_cutoffs", 2, args=["--order", "4", "--cutoff", "1,2,5e-324"],
      stdin=b"", stderr=ANSWERS_END),
    C("cutoffs_four_at_order_four", 64, args=["--order", "4", "--cutoff", "1,2,3,4"],
      stderr=b"quindrelax-mbe: --cutoff gives 4 cutoffs, but --order 4 makes sets of at most 4 "
             b"monomers: give --order or fewer cutoffs\n" + WRITE_HINT),
    C("cutoffs_sixteen", 64, args=["--order", "16", "--cutoff", ",".join(["1"] * 16)],
      stderr=b"quindrelax-mbe: invalid cutoff '" + b",".join([b"1"] * 16) + b"': one to 15 "
             b"numbers above 0, separated by commas (R2,R3,...)\n" + WRITE_HINT),
    C("cutoff_not_positive", 64, args=["--cutoff=0"],
      stderr=b"quindrelax-mbe: invalid cutoff '0': one to 15 numbers above 0, separated by "
             b"commas (R2,R3,...)\n" + WRITE_HINT),
    C("cutoff_for_sets_not_made", 64, args=["--cutoff=3,4"],
      stderr=b"quindrelax-mbe: --cutoff gives 2 cutoffs, but --order 2 makes sets of at most 2 "
             b"monomers: give --order or fewer cutoffs\n" + WRITE_HINT),
    C("bsse_unknown", 64, args=["--bsse", "cpp"],
      stderr=b"quindrelax-mbe: invalid bsse 'cpp': nocp, cp or vmfc, or several of them once "
             b"each (cp,nocp,vmfc)\n" + WRITE_HINT),
    C("bsse_twice", 64, args=["--bsse", "cp,nocp,cp"],
      stderr=b"quindrelax-mbe: invalid bsse 'cp,nocp,cp': nocp, cp or vmfc, or several of them "
             b"once each (cp,nocp,vmfc)\n" + WRITE_HINT),
    # Levels: each order's method, and a supersystem.
    C("levels_and_supersystem", args=["--bsse", "cp,nocp", "--level", "2=b3lyp.gjf",
                                      "--level", "1=mp2.gjf", "--supersystem", "hf.gjf",
                                      "--charges", "ions.txt"],
      files=dict(LEVEL_TEMPLATES, **{"ions.txt": IONS}),
      # 5 monomers alone at MP2; at B3LYP the 5 monomers and 10 dimers in their
      # own basis and in that of all five; at HF the 15 sets and the whole.
      stdout=summary("mbe: 51 jobs for 5 monomers, 10 dimers and the whole system (cp,nocp; "
                     "3 methods), listed in mbe/jobs.tsv"),
      check=levels_written("1:mp2.gjf,2:b3lyp.gjf", "hf.gjf")),
    C("level_route_of_no_energy", 2, args=["--level", "1=mp2.gjf", "--level", "2=oniom.gjf",
                                           "--charges", "ions.txt"],
      files=dict(LEVEL_TEMPLATES, **{"oniom.gjf": level_template("oniom(b3lyp:pm6)"),
                                     "ions.txt": IONS}),
      stderr=b"quindrelax-mbe: oniom.gjf:2: the route '#p oniom(b3lyp:pm6)/6-31g(d)' does not "
             b"decide the energy to read: ONIOM mixes the energies of its layers: give this level "
             b"a route of one method (HF, a functional, MP2, CCSD(T), ...): collect reads each "
             b"level's energy by its own route\n"),
    C("level_template_missing", 2, args=["--level", "1=mp2.gjf", "--level", "2=cc.gjf"],
      files=LEVEL_TEMPLATES,
      stderr=b"quindrelax-mbe: cc.gjf: not found: the jobs are copies of it, with "
             b"\"[GEOMETRY]\" where the atoms go\n"),
    C("supersystem_above_every_order", 2,
      args=["--level", "1=mp2.gjf", "--level", "2-5=b3lyp.gjf", "--supersystem", "hf.gjf",
            "--charges", "ions.txt"], files=dict(LEVEL_TEMPLATES, **{"ions.txt": IONS}),
      stderr=b"quindrelax-mbe: --supersystem 'hf.gjf': the levels give every order up to the 5 "
             b"monomers of the system already, so the supersystem adds nothing: give levels that "
             b"end below order 5, or no --supersystem\n"),
    C("level_without_template", 64, args=["--level", "1"],
      stderr=b"quindrelax-mbe: invalid level '1': ORDERS=TEMPLATE, ORDERS an order (3) or a "
             b"range (1-2) from 1 to 16\n" + WRITE_HINT),
    C("level_order_zero", 64, args=["--level", "0=mp2.gjf"],
      stderr=b"quindrelax-mbe: invalid level '0=mp2.gjf': ORDERS=TEMPLATE, ORDERS an order (3) "
             b"or a range (1-2) from 1 to 16\n" + WRITE_HINT),
    C("levels_overlapping", 64, args=["--level", "1-2=mp2.gjf", "--level", "2=hf.gjf"],
      stderr=b"quindrelax-mbe: --level: order 2 is given two levels: the levels must give every "
             b"order from 1 to the order once (--level 1-2=A.gjf --level 3=B.gjf)\n" + WRITE_HINT),
    C("levels_with_a_gap", 64, args=["--level", "1=mp2.gjf", "--level", "3=hf.gjf"],
      stderr=b"quindrelax-mbe: --level: no level gives order 2: the levels must give every "
             b"order from 1 to the order once (--level 1-2=A.gjf --level 3=B.gjf)\n" + WRITE_HINT),
    C("levels_against_order", 64, args=["--level", "1=mp2.gjf", "--level", "2=hf.gjf",
                                        "--order", "3"],
      stderr=b"quindrelax-mbe: --order 3 but the levels give orders 1 to 2: give one of them\n" +
             WRITE_HINT),
    C("levels_and_template", 64, args=["--template", "t.gjf", "--level", "1=mp2.gjf"],
      stderr=b"quindrelax-mbe: --template and --level both name the jobs' template: give each "
             b"level's in --level\n" + WRITE_HINT),
    C("levels_of_one_name", 64, args=["--level", "1=a/hf.gjf", "--level", "2=b/hf.gjf"],
      stderr=b"quindrelax-mbe: two levels have templates named 'hf.gjf': one method for several "
             b"orders is one level (--level 1-2=FILE); templates of different folders need "
             b"different names\n" + WRITE_HINT),
    C("level_named_with_a_comma", 64, args=["--level", "1=a,b.gjf"],
      stderr=b"quindrelax-mbe: invalid level '1=a,b.gjf': the template's file name holds a "
             b"blank, a comma or a control character, which jobs.tsv cannot list: rename it\n" +
             WRITE_HINT),
    C("operand_refused", 64, args=["answers.txt"],
      stderr=b"quindrelax-mbe: write reads the answers from standard input and takes no "
             b"operand ('answers.txt')\n" + WRITE_HINT),
    C("unknown_option", 64, args=["--orders=2"],
      stderr=b"quindrelax-mbe: unrecognized option '--orders=2'\n" + WRITE_HINT),
    C("output_with_blanks", 64, args=["--output", " mbe"],
      stderr=b"quindrelax-mbe: invalid output folder ' mbe': a name without blanks around it, "
             b"'*' or '?'\n" + WRITE_HINT),
]


def run_write(case, work):
    def limited():
        driver.ignore_sigxfsz()
        if case["limit"]:
            resource.setrlimit(resource.RLIMIT_FSIZE, (case["limit"], case["limit"]))
    if case["full"]:
        # Standard output on a full disk: the summary cannot be written.
        with open("/dev/full", "wb") as full:
            return run([ARGS.mbe, "write"] + case["args"], work, case["stdin"], stdout=full,
                       preexec_fn=limited)
    return run([ARGS.mbe, "write"] + case["args"], work, case["stdin"], preexec_fn=limited)


# The cases that cannot hold under Wine, with why; each is named in the
# output as not run.
NOT_UNDER_WINE = {
    "system_named_with_an_escape": "a control character may not stand in a Windows file name",
    "charges_file_named_with_an_escape": "a control character may not stand in a Windows file "
                                         "name, so Wine gives the program no way to name the "
                                         "file",
    "existing_folder_named_with_an_escape": "a control character may not stand in a Windows "
                                            "file name, so Wine gives the program no way to "
                                            "name the folder",
    "link_named_as_folder_refused": "Wine shows a dangling Unix symbolic link as no entry, so "
                                    "the name is refused only as the folder is made ('mbe: "
                                    "cannot be made: File exists'), not before as an entry "
                                    "that exists",
    "charges_file_a_device": "/dev/zero is a device of Linux; Windows has none of that name",
    "charges_file_a_fifo": "a FIFO is POSIX's; Wine's file system has none",
}


def group_write():
    for case in WRITE_CASES:
        name = case["name"]
        if driver.not_under_wine(NOT_UNDER_WINE, name):
            continue
        with tempfile.TemporaryDirectory() as work:
            for target, source in case["inputs"].items():
                shutil.copy(os.path.join(INPUTS, source), os.path.join(work, target))
            driver.setup(work, case["files"])
            if case["prepare"]:
                case["prepare"](work)
            before = tree(work)
            code, out, err = run_write(case, work)
            if code != case["status"]:
                fail(name, f"status {code}, expected {case['status']}; standard error {err!r}")
            if out != case["stdout"]:
                fail(name, f"standard output {out!r}, expected {case['stdout']!r}")
            if case["stderr"] is not None and err != driver.option_parser_words(case["stderr"]):
                fail(name, f"standard error {err!r},\n   expected {case['stderr']!r}")
            after = tree(work)
            output = case["output"]
            left = {k: v for k, v in after.items()
                    if not (output and (k == output or k.startswith(output + "/")))}
            if left != before:
                changed = sorted(set(left) ^ set(before) |
                                 {k for k in left if k in before and left[k] != before[k]})
                fail(name, f"the working folder changed beyond {output}: {changed}")
            if case["name"] == "write_fails_part_way":
                # Whichever file was being written, nothing of the folder is left.
                if not re.fullmatch(rb"quindrelax-mbe: mbe/job_\d{4}\.gjf: cannot be written: "
                                    rb"File too large; nothing is left of mbe\n", err):
                    fail(name, f"standard error {err!r}")
            if not output:
                continue
            if case["check"]:
                for wrong in case["check"](os.path.join(work, output)):
                    fail(name, wrong)
                continue
            expected_folder = os.path.join(CASES, name)
            if ARGS.regenerate:
                shutil.rmtree(expected_folder, ignore_errors=True)
                shutil.copytree(os.path.join(work, output), expected_folder, symlinks=True)
                continue
            got = tree(os.path.join(work, output))
            if driver.on_windows():
                # The job files of the Windows build end their lines in CR LF,
                # every one of them; the expected folders hold LF.
                for rel, data in got.items():
                    if rel.endswith(".gjf") and isinstance(data, bytes):
                        got[rel] = driver.lf(data, f"{output}/{rel}")
            expected = tree(expected_folder)
            for rel in sorted(set(got) | set(expected)):
                if got.get(rel) != expected.get(rel):
                    fail(name, f"{output}/{rel} differs from cases/{name}/{rel}"
                               f" (got {str(got.get(rel))[:300]})")


# docs

def group_docs():
    """The example of write in README.md and in the manual page, run as written
    on a copy of examples/: its line on standard output and the rows of
    jobs.tsv the README shows (columns aligned there, tabs in the file)."""
    with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("## Many-body jobs: quindrelax-mbe write"):]
    section = section[:section.index("\n## ", 1)]
    command = "../build/src/mbe/quindrelax-mbe write --order 3 --bsse vmfc < answers.txt"
    if "    " + command + "\n" not in section:
        fail("readme", "the command of the example is not in the section")
    said = section[section.index("prints `") + len("prints `"):]
    said = said[:said.index("`")]
    shown = section[section.index("    # quindrelax-mbe"):]
    shown = [line[4:].split() for line in shown[:shown.index("\n\n")].split("\n")]
    with open(os.path.join(ARGS.source, "man", "quindrelax-mbe.1"), encoding="utf-8") as f:
        page = f.read()
    man_line = page[page.index("$ quindrelax\\-mbe write \\-\\-order=3"):].split("\n")[1]
    with tempfile.TemporaryDirectory() as work:
        for name in ("water_trimer.gjf", "template.gjf", "answers.txt"):
            shutil.copy(os.path.join(ARGS.source, "examples", name), work)
        with open(os.path.join(work, "answers.txt"), "rb") as answers:
            code, out, err = run([ARGS.mbe, "write", "--order", "3", "--bsse", "vmfc"], work,
                                 answers)
        if code != 0 or out.decode() != said + "\n" or err:
            fail("readme", f"status {code}, {out!r}, {err!r}")
        if man_line != said:
            fail("manual page", f"the example prints {man_line!r}, the program {said!r}")
        with open(os.path.join(work, "mbe", "jobs.tsv")) as f:
            lines = f.read().split("\n")
        if [lines[0].split()] + [line.split("\t") for line in lines[1:len(shown)]] != shown:
            fail("readme", f"jobs.tsv begins {lines[:len(shown)]}")
        with open(os.path.join(work, "mbe", "job_0004.gjf")) as f:
            ghosts = [line.split()[0] for line in f if line.startswith(("O", "H"))]
        if ghosts != ["O", "H", "H", "O-Bq", "H-Bq", "H-Bq"]:
            fail("readme", f"job_0004.gjf holds {ghosts}")


GROUPS = {"usage": group_usage, "write": group_write, "docs": group_docs}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--regenerate", action="store_true")
    ARGS = driver.parse(parser, programs=["mbe", "program"], groups=GROUPS, emulated=True)
    GROUPS[ARGS.group]()
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
