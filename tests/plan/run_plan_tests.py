#!/usr/bin/env python3
"""End-to-end tests of quindrelax-plan, run against the real binaries in
temporary folders with real files and real standard input.

    run_plan_tests.py --plan PLAN --program QUINDRELAX --source SOURCE_DIR GROUP

GROUP is one of:
  check     one answers file per problem kind against a small system and
            template; each is also run through quindrelax itself, which must
            end as check says it would (the same run error and report line)
  suggest   small clusters with a known partition, and the inputs that must
            end with an answer or a clear error
  realdata  suggest, then check, then quindrelax on every real input under
            tests/data/gaussian, held against realdata_partitions.tsv
  usage     options, --help, --version, usage errors
  docs      the examples of README.md and of the manual page, run as written
  catalogue the kinds of problems of the table the code is built from, the
            manual page and the cases are the same
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail, setup, shown, tree  # noqa: E402

ARGS = None

WATER_TRIMER = None  # read from examples/ at start
TEMPLATE = None


def run(cmd, folder, stdin=b"", from_file=False, answers_in=None, **more):
    """driver.run of cmd in folder; the answers through a pipe, or
    redirected from a file (outside the folder, or the folder's file
    answers_in) as `check < answers.txt` has them. The planner's standard
    error is lines of text; the program's own report there is one write of
    its own, the same bytes on every platform."""
    planner = ARGS.plan in cmd
    if answers_in:
        with open(os.path.join(folder, answers_in), "rb") as f:
            return driver.run(cmd, folder, f, stderr_lines=planner, **more)
    return driver.run(cmd, folder, stdin, from_file, stderr_lines=planner, **more)


def link(name, target):
    return lambda work: os.symlink(target, os.path.join(work, name))


def hard_link(name, existing):
    return lambda work: os.link(os.path.join(work, existing), os.path.join(work, name))


def folder(name):
    return lambda work: os.mkdir(os.path.join(work, name))


# The locks the test holds on folders, as another run would: released when
# the check group ends.
HELD_LOCKS = []


def held_by_another_run(work):
    """The folder's lock taken as a run takes it (flock on the folder) and
    held while check and the program run there."""
    import fcntl
    fd = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    HELD_LOCKS.append(fd)


def lock_file_in_the_way(work):
    """A folder where some users may add files but not list them, so that
    every run locks it through its lock file, and a symbolic link where the
    lock file would be, which no run opens."""
    os.symlink("elsewhere.lock", os.path.join(work, ".quindrelax.lock"))
    os.chmod(work, 0o733)


def atoms_file(lines, title="test system"):
    """A whole-system file around the given atom lines."""
    return "#p hf/sto-3g\n\n" + title + "\n\n0 1\n" + "".join(l + "\n" for l in lines) + "\n"


def water_dimer_file(bohr, route="#p hf/sto-3g Units=Bohr"):
    """A water dimer, in angstrom or, with route's Units, in bohr (CODATA
    2018's 0.529177210903 angstrom)."""
    atoms = [("O", -1.551007, -0.114520, 0.0), ("H", -1.934259, 0.762503, 0.0),
             ("H", -0.599677, 0.040712, 0.0), ("O", 1.350625, 0.111469, 0.0),
             ("H", 1.680398, -0.373741, -0.758561), ("H", 1.680398, -0.373741, 0.758561)]
    scale = 1 / 0.529177210903 if bohr else 1.0
    lines = "".join(f" {e} {x * scale:.6f} {y * scale:.6f} {z * scale:.6f}\n"
                    for e, x, y, z in atoms)
    return (route if bohr else "#p hf/sto-3g") + "\n\nwater dimer\n\n0 1\n" + lines + "\n"


def gromacs_waters(n):
    """Waters labelled as GROMACS labels them, 3 A apart."""
    lines = []
    for k in range(n):
        x = 3.0 * k
        lines += [f" OW {x:.3f} 0.000 0.000", f" HW1 {x + 0.957:.3f} 0.000 0.000",
                  f" HW2 {x - 0.240:.3f} 0.927 0.000"]
    return lines


def water_lines_at(x):
    return [f" O {x:.3f} 5.000 5.000", f" H {x + 0.957:.3f} 5.000 5.000",
            f" H {x - 0.240:.3f} 5.927 5.000"]


# A water whose hydrogens lie across the face x = 10 of a 10 A cube, then
# the cube's translation vectors.
WRAPPED_WATER = [" O 0.200 5.000 5.000", " H 9.600 5.600 5.000", " H 9.600 4.400 5.000"]
TV_CUBE = [" Tv 10.0 0.0 0.0", " Tv 0.0 10.0 0.0", " Tv 0.0 0.0 10.0"]
# Na+ between two waters, Na-O 2.4 A: below 1.66 + 0.66 + 0.45.
HYDRATED_SODIUM = [" Na 0.0 0.0 0.0", " O 2.4 0.0 0.0", " H 2.98 0.76 0.0", " H 2.98 -0.76 0.0",
                   " O -2.4 0.0 0.0", " H -2.98 0.76 0.0", " H -2.98 -0.76 0.0"]


# ---------------------------------------------------------------------------
# check: one case per problem kind

# What else a case of check may require of the reports (the keywords of C).
EXPECTATIONS = {
    "report": "the whole text report",
    "lines": "lines the text report must hold",
    "text": "a text the text report must hold",
    "json": "problems of the JSON, each a dict of fields that one problem has exactly (a "
            "field given as None: the problem has no such field)",
    "ranges": "the ranges of the fragments listed",
    "fragments": "the number of fragments listed",
    "fragment_count": "the count the JSON gives",
    "counts": "how many problems of each kind the JSON holds",
}


def C(name, answers, status, kinds, files=None, options=(), prepare=None, answers_in=None,
      **expect):
    """A case of check: the answers, the status and the kinds of problems of
    check --json. files: the files of the folder beyond mol.gjf and
    template.gjf, or in their place (None: no such file); options: those of
    check; prepare(work): more set-up; answers_in: a file of the folder the
    answers are redirected from; expect: what else the reports must hold
    (EXPECTATIONS)."""
    unknown = set(expect) - set(EXPECTATIONS)
    assert not unknown, f"{name}: no such expectation {sorted(unknown)}"
    return dict(name=name, answers=answers, status=status, kinds=kinds, files=files or {},
                options=list(options), prepare=prepare, answers_in=answers_in, expect=expect)


def check_cases():
    trimer_ok = "mol.gjf\n3\n1-3\n4-6\n7-9\n\n"
    trimer_report = ("system mol.gjf: 9 atoms, 3 fragments\n" +
                     "".join(f"fragment {k + 1}: 3 atoms, H2O, {3 * k + 1}-{3 * k + 3}\n"
                             for k in range(3)))
    # 2001 characters: the cut turns the last item, 10, into 1.
    long_list = "1-3," + " " * 1995 + "10"
    freeze = atoms_file([" O 0 -1.513567 0.856366 -0.084379",
                         " H 0 -1.649306 1.473720 0.643992",
                         " H 0 -0.553122 0.871316 -0.272544"])
    long_labels = atoms_file([" O-TIP3P-0.834 -1.513567 0.856366 -0.084379",
                              " H-TIP3P-0.417 -1.649306 1.473720 0.643992",
                              " H-TIP3P-0.417 -0.553122 0.871316 -0.272544"])
    odd_labels = atoms_file([" CA 0.0 0.0 0.0", " Lp 5.0 0.0 0.0"])
    gromacs = atoms_file(gromacs_waters(3))
    cell = atoms_file(WRAPPED_WATER + water_lines_at(5.0) + TV_CUBE)
    doubled = atoms_file(WATER_LINES * 2)
    sodium = atoms_file(HYDRATED_SODIUM)
    wide = atoms_file([" He 123456.0 0.0 0.0"])
    zmatrix = atoms_file([" O", " H 1 0.96"])
    pile = atoms_file([" C 1.0 1.0 1.0"] * 20000)
    trimer = [l for l in WATER_TRIMER.splitlines() if l.startswith(" ")]
    padded = lambda width: atoms_file([trimer[0].ljust(width)] + trimer[1:])
    labelled = lambda label: atoms_file([" " + label + trimer[0][2:]] + trimer[1:])
    freeze_minus_one = atoms_file([" O -1 -1.513567 0.856366 -0.084379",
                                   " H -1 -1.649306 1.473720 0.643992",
                                   " H -1 -0.553122 0.871316 -0.272544"])
    # Bytes that are not UTF-8 (overlong forms of "/") as labels.
    overlong = atoms_file([" \xc0\xaf 0.0 0.0 0.0", " \xe0\x80\xaf 3.0 0.0 0.0",
                           " \xf0\x80\x80\xaf 6.0 0.0 0.0"]).encode("latin-1")
    # The farthest coordinate that still bonds, and the next double beyond it.
    at_farthest = atoms_file([" He 1e9 0 0", " He 1e9 0.7 0"])
    beyond_farthest = atoms_file([" He -1000000000.0000001 0 0", " He -1000000000.0000001 0.7 0"])
    line_200 = TEMPLATE.replace("Water molecule from the trimer",
                                "Water molecule from the trimer".ljust(200, "x"))
    line_201 = line_200.replace("xxx", "xxxx", 1)
    def definition(width):  # "1-2," blanks, "3": the 3 is the character cut at 2001
        return "1-2," + " " * (width - 5) + "3"
    def budget_piles(piles, singles, last=0):
        """Carbon atoms in piles at one point each and single atoms, every
        one 10 A from the others: the search's work is the sum of the squares
        of the piles plus the single atoms, its budget 1000 per atom plus
        10^8. The largest pile comes first and is searched after the other
        piles and the single atoms, but before the `last` single atoms, which
        come at the end of the file."""
        lines = []
        for k, count in enumerate(piles):
            lines += [f" C {-10.0 * k:.1f} 0.0 0.0"] * count
        lines += [f" C {-10.0 * (len(piles) + k):.1f} 0.0 0.0" for k in range(singles)]
        lines += [f" C {10.0 * (k + 1):.1f} 0.0 0.0" for k in range(last)]
        return atoms_file(lines), sum(piles) + singles + last
    # work 10517^2 + 20^2 + 16^2 + 55 = 110,608,000 = budget; one more passes it.
    budget_reached, n_reached = budget_piles([10517, 20, 16], 55)
    budget_passed, n_passed = budget_piles([10515, 42, 2], 8)
    # work 10515^2 + 42^2 + 2^2 + 7 = 110,567,000 = budget before the atom
    # searched last, a cell of its own, passes it.
    passed_alone, n_alone = budget_piles([10515, 42, 2], 7, last=1)
    far_pair = atoms_file([" He 0.0 0.0 0.0", " He 2e9 0.0 0.0", " He -3e9 0.0 0.0"])
    infinities = atoms_file([" He -Inf 0 0", " He 0 Inf 0"])
    marker = TEMPLATE.replace("[GEOMETRY]", "[geometry]")
    no_marker = TEMPLATE.replace("[GEOMETRY]\n", "")
    long_line = TEMPLATE.replace("Water molecule", "Water molecule " + "x" * 250)
    bom = "\ufeff" + TEMPLATE
    checkpoint = "%chk=water.chk\n" + TEMPLATE
    second_step = TEMPLATE + "--Link1--\n#p freq\n\nfreq\n\n0 2\n[GEOMETRY]\n\n"
    far = atoms_file([" He 0.0 0.0 0.0", " He 2e9 0.0 0.0"])
    long_atom_line = atoms_file([" He 0.0 0.0 0.0" + " " * 200 + "x", " He 5.0 0.0 0.0"])
    stale = {f"frag_{n:04d}.gjf": "an earlier run\n" for n in (4, 5, 9)}
    return [
        C("no_problem", trimer_ok, 0, set(),
          report=trimer_report + "no problems: the run would succeed.\n"),
        C("overlap", "mol.gjf\n3\n1-3\n3-6\n7-9\n\n", 1, {"overlap", "impossible_multiplicity"}),
        C("unassigned", "mol.gjf\n2\n1-3\n4-6\n\n", 1, {"unassigned"}),
        # The last atom of the system in no list; one of everything.
        C("last_atom_left_out", "mol.gjf\n3\n1-3\n4-6\n7-8\n\n", 1,
          {"unassigned", "impossible_multiplicity"},
          report="system mol.gjf: 9 atoms, 3 fragments\n"
                 "fragment 1: 3 atoms, H2O, 1-3\n"
                 "fragment 2: 3 atoms, H2O, 4-6\n"
                 "fragment 3: 2 atoms, HO, 7-8\n"
                 "mol.gjf:16: unassigned (atom 9): 1 atom is in no fragment.\n"
                 "template.gjf:7: impossible_multiplicity (fragment 3): HO, 9 electrons "
                 "with the charge 0 of this line: the multiplicity 1 is impossible, and Gaussian "
                 "stops at once (\"The combination of multiplicity 1 and 9 electrons is "
                 "impossible\").\n"
                 "2 problems; the run would succeed.\n",
          json=[{"kind": "unassigned", "file": "mol.gjf", "line": 16, "atoms": "9",
                 "fragment": None}]),
        # Many of everything: an overlap with two fragments, atoms repeated,
        # five empty fragments (the list cut after four), two atoms in no
        # fragment, three bonds cut.
        C("every_count_plural", "mol.gjf\n8\n1-2,4\n3-6\n9,9,5,1\n\n\n\n\n\n\n", 1,
          {"overlap", "repeated_atom", "empty_fragment", "unassigned", "broken_molecule",
           "impossible_multiplicity"},
          report="system mol.gjf: 9 atoms, 8 fragments\n"
                 "fragment 1: 3 atoms, HO2, 1-2,4\n"
                 "fragment 2: 4 atoms, H3O, 3-6\n"
                 "fragment 3: 4 atoms, H3O, 9,9,5,1\n"
                 "fragment 4: 0 atoms\n"
                 "fragment 5: 0 atoms\n"
                 "fragment 6: 0 atoms\n"
                 "fragment 7: 0 atoms\n"
                 "fragment 8: 0 atoms\n"
                 "<stdin>:4: overlap (fragment 2, atom 4): also in fragment 1.\n"
                 "<stdin>:5: repeated_atom (fragment 3, atom 9): listed more than once in the "
                 "fragment.\n"
                 "<stdin>:5: overlap (fragment 3, atoms 1,5): also in fragments 1, 2.\n"
                 "<stdin>:6: empty_fragment (fragment 4): 5 fragments (4, 5, 6, 7 and 1 more) have "
                 "no atoms; their files get no atom lines.\n"
                 "mol.gjf:14: unassigned (atoms 7-8): 2 atoms are in no fragment.\n"
                 "<stdin>:3: broken_molecule (fragment 1, atoms 1,3-6): the fragment cuts 3 bonds to "
                 "fragment 2 (atom 1 to atom 3, atom 4 to atom 5, atom 4 to atom 6).\n"
                 "template.gjf:7: impossible_multiplicity (fragment 1): HO2, 17 electrons "
                 "with the charge 0 of this line: the multiplicity 1 is impossible, and Gaussian "
                 "stops at once (\"The combination of multiplicity 1 and 17 electrons is "
                 "impossible\").\n"
                 "template.gjf:7: impossible_multiplicity (fragment 2): H3O, 11 electrons "
                 "with the charge 0 of this line: the multiplicity 1 is impossible, and Gaussian "
                 "stops at once (\"The combination of multiplicity 1 and 11 electrons is "
                 "impossible\").\n"
                 "template.gjf:7: impossible_multiplicity (fragment 3): H3O, 11 electrons "
                 "with the charge 0 of this line: the multiplicity 1 is impossible, and Gaussian "
                 "stops at once (\"The combination of multiplicity 1 and 11 electrons is "
                 "impossible\").\n"
                 "9 problems; the run would succeed.\n"),
        # Bonds cut between two fragments: two, four listed, a fifth counted.
        C("two_bonds_cut", "mol.gjf\n2\n1\n2-9\n\n", 1, {"broken_molecule"},
          lines=["<stdin>:3: broken_molecule (fragment 1, atoms 1-3): the fragment cuts 2 bonds "
                 "to fragment 2 (atom 1 to atom 2, atom 1 to atom 3)."]),
        C("four_bonds_cut", "mol.gjf\n2\n1,4,7-9\n2-3,5-6\n\n", 1, {"broken_molecule"},
          lines=["<stdin>:3: broken_molecule (fragment 1, atoms 1-6): the fragment cuts 4 bonds "
                 "to fragment 2 (atom 1 to atom 2, atom 1 to atom 3, atom 4 to atom 5, atom 4 to "
                 "atom 6)."]),
        C("five_bonds_cut", "mol.gjf\n2\n1,4,7,9\n2-3,5-6,8\n\n", 1,
          {"broken_molecule", "impossible_multiplicity"},
          lines=["<stdin>:3: broken_molecule (fragment 1, atoms 1-8): the fragment cuts 5 bonds "
                 "to fragment 2 (atom 1 to atom 2, atom 1 to atom 3, atom 4 to atom 5, atom 4 to "
                 "atom 6 and 1 more)."]),
        C("beyond_atoms", "mol.gjf\n3\n1-3\n4-6\n7-10\n\n", 2, {"beyond_atoms", "run_error"}),
        C("atom_zero", "mol.gjf\n3\n0-3\n4-6\n7-9\n\n", 2, {"beyond_atoms", "run_error"}),
        C("dropped_items", "mol.gjf\n3\n1 2 3\n4-6 7-9\n7-9\n\n", 1,
          {"dropped_items", "unassigned"}),
        # What follows the blank is a single character.
        C("dropped_one_character", "mol.gjf\n3\n1-3\n4-6\n7 8,9\n\n", 1,
          {"dropped_items", "unassigned", "impossible_multiplicity"},
          lines=['<stdin>:5: dropped_items (fragment 3): in the item "7 8" only "7" is read '
                 'and the rest is ignored; separate atom numbers with commas.']),
        # The definition buffer: 2000 characters are kept whole, of 2001 the
        # last is lost.
        C("definition_of_2000", f"mol.gjf\n3\n{definition(2000)}\n4-6\n7-9\n\n", 0, set()),
        C("definition_of_2001", f"mol.gjf\n3\n{definition(2001)}\n4-6\n7-9\n\n", 1,
          {"cut_definition", "unassigned", "impossible_multiplicity"},
          lines=["<stdin>:3: cut_definition (fragment 1): the definition has 2001 characters and "
                 "is cut after 2000; what follows is lost, and the last item may become another "
                 "number."]),
        C("cut_definition", f"mol.gjf\n3\n{long_list}\n4-6\n7-9\n\n", 1,
          {"cut_definition", "repeated_atom"}),
        C("shortcut_word_fails", "mol.gjf\n3\n1-3 water\n\n", 2, {"shortcut_word", "run_error"}),
        C("shortcut_word", "mol.gjf\n3\nat 3\n\n", 1, {"shortcut_word"}),
        C("shortcut_plain", "mol.gjf\n3\na 3\n\n", 0, set()),
        C("shortcut_glued_to_count", "mol.gjf\n3\na3\n\n", 2, {"shortcut_word", "run_error"}),
        C("shortcut_late", "mol.gjf\n3\n1-3\na 3\n\n", 1, {"shortcut_late"}),
        C("shortcut_capital", "mol.gjf\n3\nA 3\n\n", 2, {"shortcut_capital", "run_error"}),
        # A full stop typed for a comma: 4.5 is read as 4, atom 5 is lost,
        # and the OH left has an odd count of electrons.
        C("decimal_in_list", "mol.gjf\n3\n1-3\n4.5,6\n7-9\n\n", 1,
          {"decimal_in_list", "unassigned", "impossible_multiplicity"}),
        C("non_ascii_character", "mol.gjf\n3\n1\u20133\n4-6\n7-9\n\n", 2,
          {"non_ascii_character", "run_error"}),
        C("missing_final_line", "mol.gjf\n3\n1-3\n4-6\n7-9\n", 2,
          {"missing_final_line", "run_error"}),
        C("extra_answers", "mol.gjf\n2\n1-3\n4-6\n7-9\n\n", 1, {"extra_answers", "unassigned"}),
        C("lines_after_pause", trimer_ok + "mol.gjf\n", 1, {"extra_answers"}),
        C("blank_lines_after_pause", trimer_ok + "\n \n", 0, set()),
        C("path_not_found", "nope.gjf\n" + trimer_ok, 1, {"path_not_found"}),
        C("answers_with_bom", "\ufeffmol.gjf\n" + trimer_ok, 1, {"path_not_found"}),
        C("path_loop_runs_out", "nope.gjf\n", 2, {"path_not_found", "run_error"}),
        C("count_not_a_number", "mol.gjf\nthree\n", 2, {"run_error"}),
        C("broken_molecule", "mol.gjf\n3\n1-2\n3-5\n6-9\n\n", 1,
          {"broken_molecule", "impossible_multiplicity"}),
        C("repeated_atom", "mol.gjf\n3\n1-3,1\n4-6\n7-9\n\n", 1, {"repeated_atom"}),
        # Atom 7 twice in a fragment when an earlier one holds it too: both
        # told, the repeat and the overlap.
        C("repeated_and_shared", "mol.gjf\n3\n1-3,7\n4-6\n7,7,8-9\n\n", 1,
          {"repeated_atom", "overlap", "broken_molecule"},
          lines=["<stdin>:5: repeated_atom (fragment 3, atom 7): listed more than once in the "
                 "fragment.",
                 "<stdin>:5: overlap (fragment 3, atom 7): also in fragment 1."]),
        # Enter pressed twice: fragment 2 gets nothing, the pause takes 7-9.
        C("empty_fragment", "mol.gjf\n3\n1-3\n\n4-6\n7-9\n\n", 1,
          {"empty_fragment", "unassigned", "extra_answers"},
          lines=["<stdin>:4: empty_fragment (fragment 2): the fragment has no atoms; its file "
                 "gets no atom lines."]),
        C("four_empty_fragments", "mol.gjf\n7\n1-3\n4-6\n7-9\n\n\n\n\n\n", 1, {"empty_fragment"},
          lines=["<stdin>:6: empty_fragment (fragment 4): 4 fragments (4, 5, 6, 7) have no "
                 "atoms; their files get no atom lines."]),
        C("range_high_to_low", "mol.gjf\n3\n1-3\n6-4\n7-9\n\n", 1, {"empty_fragment", "unassigned"}),
        # The run succeeds, but its files are unusable: status 2.
        C("template_no_marker", trimer_ok, 2, {"template_no_marker"},
          files={"template.gjf": no_marker},
          json=[{"kind": "template_no_marker", "file": "template.gjf", "line": None}]),
        C("template_marker_case", trimer_ok, 2, {"template_marker_case", "template_no_marker"},
          files={"template.gjf": marker}),
        C("template_long_line", trimer_ok, 1, {"template_long_line"},
          files={"template.gjf": long_line}),
        C("template_line_of_200", trimer_ok, 0, set(), files={"template.gjf": line_200}),
        C("template_line_of_201", trimer_ok, 1, {"template_long_line"},
          files={"template.gjf": line_201},
          lines=["template.gjf:5: template_long_line: the line has 201 characters; the fragment "
                 "files get only its first 200."]),
        C("template_bom", trimer_ok, 1, {"template_bom"}, files={"template.gjf": bom}),
        C("template_missing", trimer_ok, 2, {"template_missing"}, files={"template.gjf": None},
          report="template.gjf: template_missing: there is no template.gjf in this folder: the run "
                 "stops at once and writes nothing.\n1 problem; the run would fail.\n",
          json=[{"kind": "template_missing", "line": None, "fatal": True}]),
        C("freeze_column", "mol.gjf\n1\n1-3\n\n", 2, {"freeze_column"}, files={"mol.gjf": freeze}),
        C("freeze_column_minus_one", "mol.gjf\n1\n1-3\n\n", 2, {"freeze_column"},
          files={"mol.gjf": freeze_minus_one},
          lines=["mol.gjf:6: freeze_column (atoms 1-3): the lines of 3 atoms have a freeze flag "
                 "(0 or -1) before the coordinates; it is read as x, and x and y as y and z."]),
        C("long_label", "mol.gjf\n1\n1-3\n\n", 1, {"long_label"}, files={"mol.gjf": long_labels}),
        C("label_of_10", trimer_ok, 0, set(), files={"mol.gjf": labelled("O-TIP3P-08")}),
        C("label_of_11", trimer_ok, 1, {"long_label"}, files={"mol.gjf": labelled("O-TIP3P-083")},
          lines=['mol.gjf:6: long_label (atom 1): the labels of the atom are cut to their first '
                 '10 characters in the fragment files ("O-TIP3P-083" becomes "O-TIP3P-08").']),
        C("atom_line_of_200", trimer_ok, 0, set(), files={"mol.gjf": padded(200)}),
        C("atom_line_of_201", trimer_ok, 1, {"long_line"}, files={"mol.gjf": padded(201)},
          lines=["mol.gjf:6: long_line (atom 1): the lines of the atom are longer than 200 "
                 "characters; only their first 200 are read."]),
        # Each byte of an overlong form is replaced in the JSON, which stays UTF-8.
        C("labels_not_utf8", "mol.gjf\n1\n1-3\n\n", 1, {"no_element"}, files={"mol.gjf": overlong},
          json=[{"kind": "no_element", "atoms": str(n + 1),
                 "message": f'the label "{bad}" names no element, so its atoms bond to '
                            f'nothing; --element {bad}=SYMBOL names one.'}
                for n, bad in enumerate(["\ufffd" * 2, "\ufffd" * 3, "\ufffd" * 4])]),
        C("labels", "mol.gjf\n2\n1\n2\n\n", 1, {"ambiguous_label", "no_element"},
          files={"mol.gjf": odd_labels}),
        # One fragment: a fragment of the dummy alone would hold no real atom.
        C("labels_settled", "mol.gjf\n1\n1-2\n\n", 0, set(), files={"mol.gjf": odd_labels},
          options=["--element", "CA=C", "--element=Lp=X"]),
        # Each label told once, not each atom: OW, HW1 and HW2 of 3 waters.
        C("guessed_element", trimer_ok, 1, {"guessed_element"}, files={"mol.gjf": gromacs},
          counts={"guessed_element": 3}),
        C("guessed_element_settled", trimer_ok, 0, set(), files={"mol.gjf": gromacs},
          options=["-e", "OW=O", "-e", "HW1=H", "-e", "HW2=H"]),
        # The waters of three fragments, one of them wrapped across the cell.
        C("guessed_element_cut", "mol.gjf\n3\n1-2\n3-6\n7-9\n\n", 1,
          {"guessed_element", "broken_molecule", "impossible_multiplicity"},
          files={"mol.gjf": gromacs}),
        C("translation_vector", "mol.gjf\n2\n1-3\n4-6\n\n", 1,
          {"translation_vector", "wrapped_molecule"}, files={"mol.gjf": cell}),
        # Answers on the Tv lines (7-9): a fragment file with no atom, and a
        # fragment whose file Gaussian would read as a periodic cell.
        C("no_real_atom", "mol.gjf\n3\n1-3\n4-6\n7-9\n\n", 1,
          {"translation_vector", "wrapped_molecule", "no_real_atom"}, files={"mol.gjf": cell},
          lines=["<stdin>:5: no_real_atom (fragment 3, atoms 7-9): the fragment holds no real "
                 "atom (only the Tv lines of the periodic cell): its file has no atom for "
                 "Gaussian to compute."]),
        # With the charge 1 of the template no electrons are counted for it.
        C("no_real_atom_charged", "mol.gjf\n3\n1-3\n4-6\n7-9\n\n", 1,
          {"translation_vector", "wrapped_molecule", "no_real_atom", "impossible_multiplicity"},
          files={"mol.gjf": cell, "template.gjf": TEMPLATE.replace("\n0 1\n", "\n1 1\n")},
          counts={"impossible_multiplicity": 2}),
        C("translation_in_fragment", "mol.gjf\n2\n1-3\n4-7\n\n", 2,
          {"translation_vector", "wrapped_molecule", "translation_in_fragment"},
          files={"mol.gjf": cell},
          lines=["<stdin>:4: translation_in_fragment (fragment 2, atom 7): the fragment holds the "
                 "Tv line of the periodic cell: Gaussian reads its file as a periodic system of "
                 "the fragment's atoms alone; leave it out of the list."]),
        # A fourth Tv line, and vectors that give the cell no volume: each
        # told with why the bond search passes it over.
        C("fourth_vector", "mol.gjf\n2\n1-3\n4-6\n\n", 1,
          {"translation_vector", "wrapped_molecule", "unusable_vector"},
          files={"mol.gjf": atoms_file(WRAPPED_WATER + water_lines_at(5.0) + TV_CUBE +
                                       [" Tv 5.0 5.0 0.0"])},
          lines=["mol.gjf:12: translation_vector (atoms 7-10): the 4 lines \"Tv\" are translation "
                 "vectors, of which Gaussian takes at most three, of a periodic cell, not atoms: "
                 "they belong to no molecule and no fragment, and bonds are also found to the "
                 "nearest image.",
                 "mol.gjf:15: unusable_vector (atom 10): a Tv line gives the cell no translation "
                 "that Gaussian or the bond search can take (atom 10: beyond the third): the bonds "
                 "are searched without it, and Gaussian takes at most three vectors, each longer "
                 "than zero and out of the line and plane of the others."]),
        C("vectors_without_volume", "mol.gjf\n1\n1-3\n\n", 1,
          {"translation_vector", "unusable_vector"},
          files={"mol.gjf": atoms_file(WATER_LINES + [" Tv 10 0 0", " Tv -10 0 0", " Tv 0 0 0",
                                                      " Tv NaN 0 0"])},
          lines=["mol.gjf:10: unusable_vector (atoms 5-7): 3 Tv lines give the cell no "
                 "translation that Gaussian or the bond search can take (atom 5: along the vector "
                 "before it; atom 6: 0.4 angstrom long or shorter; atom 7: not a finite vector): "
                 "the bonds are searched without them, and Gaussian takes at most three vectors, "
                 "each longer than zero and out of the line and plane of the others."]),
        # A water written across three cells is one molecule.
        C("wrapped_cells_apart", "mol.gjf\n1\n1-3\n\n", 1, {"translation_vector", "wrapped_molecule"},
          files={"mol.gjf": atoms_file([" O 0 0 0", " H 20.9572 0 0", " H -0.24 0.927 0"] +
                                       TV_CUBE)}),
        # The image bonds count as bonds: atom 1 cut from atoms 2 and 3.
        C("wrapped_molecule_cut", "mol.gjf\n3\n1\n2-3\n4-6\n\n", 1,
          {"translation_vector", "wrapped_molecule", "broken_molecule"}, files={"mol.gjf": cell}),
        # Every pair told: the three atoms of the water, each with its double.
        C("coincident_atoms", "mol.gjf\n2\n1-3\n4-6\n\n", 1,
          {"coincident_atoms", "broken_molecule"}, files={"mol.gjf": doubled},
          counts={"coincident_atoms": 3}),
        C("ion_bonded_to_its_shell", "mol.gjf\n3\n1\n2-4\n5-7\n\n", 1,
          {"broken_molecule", "impossible_multiplicity"}, files={"mol.gjf": sodium}),
        # A lone Na with the template's 0 1 cannot be computed.
        C("ion_kept_apart", "mol.gjf\n3\n1\n2-4\n5-7\n\n", 1, {"impossible_multiplicity"},
          files={"mol.gjf": sodium}, options=["--radius", "Na=0"]),
        C("wide_coordinate", "mol.gjf\n1\n1\n\n", 1, {"wide_coordinate"}, files={"mol.gjf": wide},
          report="system mol.gjf: 1 atom, 1 fragment\nfragment 1: 1 atom, He, 1\n"
                 "mol.gjf:6: wide_coordinate (atom 1): a coordinate of the atom does not fit the 14 "
                 "characters of a fragment file's atom line and would be written as asterisks.\n"
                 "1 problem; the run would succeed.\n"),
        # Infinity is not a number that lies far: it is written as a word.
        C("infinite_coordinate", "mol.gjf\n1\n1\n\n", 1, {"not_a_number"},
          files={"mol.gjf": atoms_file([" He -Inf 0 0"])},
          lines=["mol.gjf:6: not_a_number (atom 1): a coordinate of the atom is not a finite "
                 "number; it bonds to nothing."]),
        C("infinite_coordinates", "mol.gjf\n2\n1\n2\n\n", 1, {"not_a_number"},
          files={"mol.gjf": infinities},
          lines=["mol.gjf:6: not_a_number (atoms 1-2): a coordinate of 2 atoms is not a "
                 "finite number; they bond to nothing."]),
        # Two heliums 0.7 A apart at 1e9 still bond: the fragments cut the
        # bond. Beyond 1e9 they bond to nothing.
        C("farthest_that_bonds", "mol.gjf\n2\n1\n2\n\n", 1, {"wide_coordinate", "broken_molecule"},
          files={"mol.gjf": at_farthest},
          report="system mol.gjf: 2 atoms, 2 fragments\n"
                 "fragment 1: 1 atom, He, 1\nfragment 2: 1 atom, He, 2\n"
                 "mol.gjf:6: wide_coordinate (atoms 1-2): a coordinate of 2 atoms does not fit the "
                 "14 characters of a fragment file's atom line and would be written as asterisks.\n"
                 "<stdin>:3: broken_molecule (fragment 1, atoms 1-2): the fragment cuts 1 bond to "
                 "fragment 2 (atom 1 to atom 2).\n"
                 "2 problems; the run would succeed.\n"),
        C("beyond_the_farthest", "mol.gjf\n2\n1\n2\n\n", 1, {"wide_coordinate", "far_atom"},
          files={"mol.gjf": beyond_farthest},
          lines=["mol.gjf:6: far_atom (atoms 1-2): a coordinate of 2 atoms lies beyond 1e9 "
                 "angstrom; they bond to nothing."]),
        C("beyond_the_farthest_alone", "mol.gjf\n2\n1\n2\n\n", 1, {"wide_coordinate", "far_atom"},
          files={"mol.gjf": far},
          lines=["mol.gjf:7: far_atom (atom 2): a coordinate of the atom lies beyond 1e9 "
                 "angstrom; it bonds to nothing."]),
        C("beyond_the_farthest_apart", "mol.gjf\n3\n1\n2\n3\n\n", 1,
          {"wide_coordinate", "far_atom"}, files={"mol.gjf": far_pair},
          lines=["mol.gjf:7: far_atom (atoms 2-3): a coordinate of 2 atoms lies beyond 1e9 "
                 "angstrom; they bond to nothing."]),
        C("system_refused", "mol.gjf\n1\n1\n\n", 2, {"run_error"}, files={"mol.gjf": zmatrix}),
        # The bonds cannot be searched, but the run itself succeeds.
        C("too_dense", "mol.gjf\n1\n1-20000\n\n", 2, {"too_dense"}, files={"mol.gjf": pile},
          lines=["1 problem; the run would succeed, but its bonds could not be searched."]),
        # The budget of pairs reached exactly, and passed by one. Every pair
        # of a pile is coincident: the first 1000 are told one by one.
        C("budget_of_pairs_reached", f"mol.gjf\n1\n1-{n_reached}\n\n", 1, {"coincident_atoms"},
          files={"mol.gjf": budget_reached},
          json=[{"kind": "coincident_atoms", "file": "mol.gjf", "line": None, "atoms": None,
                 "message": f"{10517 * 10516 // 2 + 190 + 120 - 1000} more pairs of atoms lie "
                            "within 0.4 angstrom of each other; only the first 1000 pairs "
                            "found are listed."}]),
        # One coincident pair beyond those told one by one.
        C("coincident_pairs_beyond_the_kept", "mol.gjf\n1\n1-52\n\n", 1, {"coincident_atoms"},
          files={"mol.gjf": budget_piles([45, 5, 2], 0)[0]},
          json=[{"kind": "coincident_atoms", "file": "mol.gjf", "line": None, "atoms": None,
                 "message": "1 more pair of atoms lies within 0.4 angstrom of each other; "
                            "only the first 1000 pairs found are listed."}]),
        C("budget_of_pairs_passed", f"mol.gjf\n1\n1-{n_passed}\n\n", 2, {"too_dense"},
          files={"mol.gjf": budget_passed},
          lines=["mol.gjf:6: too_dense (atom 1): atom 1 has 10514 other atoms within two cells "
                 "of it: the atoms lie far closer together than in any molecule, and the bonds "
                 "are not searched."]),
        C("budget_of_pairs_passed_alone", f"mol.gjf\n1\n1-{n_alone}\n\n", 2, {"too_dense"},
          files={"mol.gjf": passed_alone},
          # The atom named is one of the densest cell, not of the cell where
          # the budget was passed.
          lines=["mol.gjf:6: too_dense (atom 1): atom 1 has 10514 other atoms within two cells "
                 "of it: the atoms lie far closer together than in any molecule, and the bonds "
                 "are not searched."]),
        C("fragment_9999", "mol.gjf\n9999\na 0\n\n", 1, {"unassigned", "empty_fragment"},
          fragments=9999,
          lines=["<stdin>:3: empty_fragment (fragment 1): 9999 fragments (1, 2, 3, 4 and 9995 "
                 "more) have no atoms; their files get no atom lines."]),
        C("fragment_10000", "mol.gjf\n10000\na 0\n\n", 2,
          {"run_error", "unassigned", "empty_fragment"}, fragments=9999),
        # An atom number at the largest integer and one beyond it: the list
        # of the fragment is written without overflow.
        C("largest_atom_number", "mol.gjf\n3\n1-3\n4-6\n7-9,2147483647,1e10\n\n", 2,
          {"beyond_atoms", "run_error"}, ranges=["1-3", "4-6", "7-9,2147483647,-2147483648"],
          json=[{"kind": "beyond_atoms", "atoms": "-2147483648,2147483647"}]),
        # Fragment files the run would refuse to create or empty.
        C("fragment_file_a_link", trimer_ok, 2, {"run_error"},
          prepare=link("frag_0002.gjf", "elsewhere.gjf")),
        C("fragment_file_a_folder", trimer_ok, 2, {"run_error"}, prepare=folder("frag_0003.gjf")),
        C("fragment_file_the_template", trimer_ok, 2, {"run_error"},
          prepare=hard_link("frag_0001.gjf", "template.gjf")),
        C("fragment_file_the_system", trimer_ok, 2, {"run_error"},
          prepare=hard_link("frag_0002.gjf", "mol.gjf")),
        # The answers redirected from a file of the folder (answers_in) that a
        # fragment file is a hard link to.
        C("fragment_file_the_answers", trimer_ok, 2, {"run_error"},
          files={"answers.txt": trimer_ok}, answers_in="answers.txt",
          prepare=hard_link("frag_0003.gjf", "answers.txt")),
        C("fragment_files_replaced", trimer_ok, 0, set(),
          files={"frag_0001.gjf": "an earlier run\n"}),
        # The lock of the folder, taken by check and released at once.
        C("folder_held", trimer_ok, 2, {"folder_held", "run_error"}, prepare=held_by_another_run,
          text="frag_0001.gjf: folder_held: another run holds the lock of this folder now"),
        C("folder_unlockable", trimer_ok, 2, {"folder_unlockable", "run_error"},
          prepare=lock_file_in_the_way,
          text="its lock file .quindrelax.lock (the folder may not be listed"),
        C("stale_fragment_files", trimer_ok, 1, {"stale_fragment_files"}, files=stale,
          text="3 fragment files from frag_0004.gjf to frag_0009.gjf"),
        # The charge and multiplicity of the template against each fragment.
        C("impossible_multiplicity", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": TEMPLATE.replace("0 1\n", "0 2\n")},
          text="template.gjf:7: impossible_multiplicity "
               "(fragment 3): H2O, 10 electrons"),
        C("impossible_charge", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": TEMPLATE.replace("0 1\n", "-1 1\n")},
          text="11 electrons with the charge -1"),
        # The parity would allow 13 with 10 electrons, but 12 unpaired
        # electrons are more than there are.
        C("impossible_high_spin", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": TEMPLATE.replace("0 1\n", "0 13\n")},
          text="(fragment 1): H2O, 10 electrons with the charge 0 "
               "of this line: the multiplicity 13 is impossible"),
        C("impossible_ions", "mol.gjf\n2\n1-5\n6\n\n", 1, {"impossible_multiplicity"},
          files={"mol.gjf": atoms_file(nh4cl(0.0))}, text="(fragment 2): Cl, 17 electrons"),
        C("impossible_second_step", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": second_step}, text="template.gjf:15: impossible_multiplicity"),
        # Both steps of a template impossible for every fragment: each
        # fragment is told once, at the first step.
        C("impossible_both_steps", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": second_step.replace("0 1\n", "0 2\n")},
          counts={"impossible_multiplicity": 3}, text="template.gjf:7: impossible_multiplicity"),
        # Ghost and dummy atoms carry no electrons: H2O with H-Bq and X is 10.
        C("ghost_no_electrons", "mol.gjf\n1\n1-5\n\n", 0, set(),
          files={"mol.gjf": atoms_file(WATER_LINES + [" H-Bq 3.0 3.0 3.0", " X 4.0 4.0 4.0"])}),
        C("fragment_pairs", trimer_ok, 0, set(),
          files={"template.gjf": TEMPLATE.replace("0 1\n", "0 1 0 1 0 1\n")}),
        # With Fragment= pairs, the first pair is the whole fragment file's:
        # the pairs after it do not count, the first one does.
        C("fragment_pairs_after_the_first", trimer_ok, 0, set(),
          files={"template.gjf": TEMPLATE.replace("0 1\n", "0 1 0 2 0 2\n")}),
        C("fragment_pairs_the_first", trimer_ok, 1, {"impossible_multiplicity"},
          files={"template.gjf": TEMPLATE.replace("0 1\n", "0 2 0 1 0 1\n")},
          text="H2O, 10 electrons with the charge 0 of this line: "
               "the multiplicity 2 is impossible"),
        C("no_charge_line", trimer_ok, 1, {"no_charge_line"},
          files={"template.gjf": TEMPLATE.replace("0 1\n", "")},
          text="template.gjf:7: no_charge_line: the marker line stands"),
        C("no_charge_line_title", trimer_ok, 1, {"no_charge_line"},
          files={"template.gjf": TEMPLATE.replace("trimer\n\n", "trimer\n")},
          text="template.gjf:5: no_charge_line: job step 1 has no charge and multiplicity line"),
        C("template_not_gaussian", trimer_ok, 0, set(), files={"template.gjf": "[GEOMETRY]\n"}),
        C("marker_with_text", trimer_ok, 1, {"marker_with_text", "no_charge_line"},
          files={"template.gjf": TEMPLATE.replace("0 1\n[GEOMETRY]", "0 1 [GEOMETRY]")},
          text="also holds \"0 1\", which is lost"),
        # A stray charge line before the marker: Gaussian reads "1 2" as the
        # first atom of every fragment file. An atom line there is the
        # template's own atom, as written.
        C("line_before_marker", trimer_ok, 2, {"line_before_marker"},
          files={"template.gjf": TEMPLATE.replace("0 1\n[GEOMETRY]", "0 1\n1 2\n[GEOMETRY]")},
          lines=["template.gjf:8: line_before_marker: the line \"1 2\" stands between the charge "
                 "line (line 7) and the marker, so Gaussian reads it as the first atom of every "
                 "fragment file; remove it."]),
        C("atom_line_before_marker", trimer_ok, 0, set(),
          files={"template.gjf": TEMPLATE.replace("0 1\n[GEOMETRY]",
                                                  "0 1\nHe 20.0 0.0 0.0\n[GEOMETRY]")}),
        # Two markers in one job step write every atom twice; one in each of
        # two steps is as meant.
        C("marker_twice", trimer_ok, 2, {"marker_twice"},
          files={"template.gjf": TEMPLATE.replace("[GEOMETRY]", "[GEOMETRY]\n[GEOMETRY]")},
          lines=["template.gjf:9: marker_twice: a second marker line in the job step of the "
                 "marker at line 8: every fragment file holds each atom twice there, on top of "
                 "each other; keep one marker a job step."]),
        C("marker_in_two_steps", trimer_ok, 0, set(),
          files={"template.gjf": TEMPLATE + "--Link1--\n" + TEMPLATE}),
        C("marker_with_text_cr", trimer_ok, 1, {"marker_with_text"},
          files={"template.gjf": TEMPLATE.replace("\n", "\r")}, text="end in CR alone"),
        C("shared_checkpoint", trimer_ok, 1, {"shared_checkpoint"},
          files={"template.gjf": checkpoint},
          text="template.gjf:1: shared_checkpoint: every fragment file names the checkpoint "
               "\"water.chk\""),
        # Blanks around "=" and a key in capitals: the line Gaussian takes as %chk=.
        C("shared_checkpoint_spaced", trimer_ok, 1, {"shared_checkpoint"},
          files={"template.gjf": "  %CHK = water.chk\n" + TEMPLATE},
          text="template.gjf:1: shared_checkpoint: every fragment file names the checkpoint "
               "\"water.chk\""),
        C("checkpoint_one_fragment", "mol.gjf\n1\n1-9\n\n", 0, set(),
          files={"template.gjf": checkpoint}),
        # A count the run reads as 0 or less: nothing is written, status 0.
        C("count_zero", "mol.gjf\n0\n\n", 1, {"count_out_of_range", "unassigned"}, fragment_count=0),
        C("count_negative", "mol.gjf\n-3\n\n", 1, {"count_out_of_range", "unassigned"},
          fragment_count=-3),
        C("count_wraps", "mol.gjf\n4.9e9\n\n", 1, {"count_out_of_range", "unassigned"},
          fragment_count=-2147483648, text="read as -2147483648 (a count beyond"),
        # What was read before a definition stopped the run stays reported.
        C("definitions_before_the_error", "mol.gjf\n3\n1-3\n4-6\nx\n\n", 2, {"run_error"},
          fragment_count=3, fragments=2),
        # A name with a control character, shown with C escapes.
        C("path_with_a_tab", "mol.gjf\t\n" + trimer_ok, 1, {"path_not_found"},
          text='the path "mol.gjf\\t" is not found'),
        C("system_name_with_a_tab", "mol\t.gjf\n2\n1-3\n4-6\n\n", 1, {"unassigned"},
          files={"mol\t.gjf": WATER_TRIMER}, text='"mol\\t.gjf":14: unassigned (atoms 7-9)'),
        C("far_atom", "mol.gjf\n2\n1\n2\n\n", 1, {"far_atom", "wide_coordinate"},
          files={"mol.gjf": far}),
        C("long_line", "mol.gjf\n2\n1\n2\n\n", 1, {"long_line"}, files={"mol.gjf": long_atom_line}),
    ]


def group_check_unprivileged():
    """A folder that may not be written and a fragment file that may only be
    read: check, run as an unprivileged user, names the error the run ends
    with (root would be let through, as the run itself would be)."""
    prefix = driver.unprivileged_prefix()
    if prefix is None:
        print("skipped the unprivileged cases: not root, or no setpriv")
        return
    answers = b"mol.gjf\n3\n1-3\n4-6\n7-9\n\n"
    for name, modes, error in [("folder_not_writable", {".": 0o555}, 9),
                               ("fragment_file_read_only", {"frag_0002.gjf": 0o444, ".": 0o777}, 38)]:
        if not_under_wine(name):
            continue
        outcomes = []
        for program in ([ARGS.plan, "check", "--json"], [ARGS.program]):
            with tempfile.TemporaryDirectory() as work:
                setup(work, {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE})
                if "frag_0002.gjf" in modes:
                    setup(work, {"frag_0002.gjf": "earlier\n"})
                for f, mode in modes.items():
                    os.chmod(os.path.join(work, f), mode)
                code, out, err = run(prefix + program, work, answers, True)
                outcomes.append((code, out, err))
                os.chmod(work, 0o755)
        (ccode, cout, _), (pcode, _, perr) = outcomes
        doc = json.loads(cout)
        errors = [p for p in doc["problems"] if p["kind"] == "run_error"]
        if ccode != 2 or not errors or errors[0]["error"] != error:
            fail(name, f"check: status {ccode}, {cout.decode()}")
        elif pcode != error or perr.decode().split("\n")[0].split(", file ")[0] != \
                errors[0]["report"].split(", file ")[0]:
            fail(name, f"quindrelax ended with {pcode}: {perr.decode()[:200]!r}")


# The kinds after which the run succeeds but its files cannot be used.
UNUSABLE_FILES = {"freeze_column", "template_no_marker", "template_marker_case",
                  "translation_in_fragment", "line_before_marker", "marker_twice"}


def kinds_of(doc):
    return {p["kind"] for p in doc["problems"]}


def check_reports_say(name, more, doc, text):
    """The wording and the fields a row pins."""
    if "report" in more and text != more["report"]:
        fail(name, f"text report:\n{text}\nexpected:\n{more['report']}")
    if "text" in more and more["text"] not in text:
        fail(name, f"text report lacks {more['text']!r}: {text}")
    if "fragment_count" in more and doc["fragment_count"] != more["fragment_count"]:
        fail(name, f"fragment_count {doc['fragment_count']}, expected {more['fragment_count']}")
    for kind, count in more.get("counts", {}).items():
        told = sum(p["kind"] == kind for p in doc["problems"])
        if told != count:
            fail(name, f"{told} {kind} problems, expected {count}")
    for line in more.get("lines", []):
        if line not in text.splitlines():
            fail(name, f"text report lacks the line {line!r}:\n{text}")
    for want in more.get("json", []):
        if not any(all(p.get(k) == v for k, v in want.items()) for p in doc["problems"]):
            fail(name, f"no problem with {want}: {doc['problems']}")
    ranges = [f["ranges"] for f in doc["fragments"]]
    if "ranges" in more and ranges != more["ranges"]:
        fail(name, f"fragments {ranges}, expected {more['ranges']}")
    if "fragments" in more and len(ranges) != more["fragments"]:
        fail(name, f"{len(ranges)} fragments, expected {more['fragments']}")


# The cases that cannot hold under Wine, with why; each is named in the
# output as not run.
NOT_UNDER_WINE = {
    "fragment_file_a_link": "Wine shows a Unix symbolic link as the file it names, never as "
                            "the reparse point that the Windows programs refuse",
    "fragment_file_the_answers": "Wine gives a standard input redirected from a Unix file no "
                                 "file identity (GetFileInformationByHandle fails with "
                                 "ERROR_INVALID_HANDLE), so neither the run nor check can know "
                                 "the answers file under another name there",
    "system_name_with_a_tab": "a tab may not stand in a Windows file name, so Wine gives the "
                              "programs no way to name the file",
    "folder_not_writable": "Wine lets a folder be opened for adding files whatever its Unix "
                           "permissions say, so the probe cannot see the refusal the run then "
                           "meets (Windows itself refuses such an open by the folder's access "
                           "list)",
    "folder_held": "the Windows programs lock a folder with a handle that shares no right to "
                   "add files, which the test's flock of the folder does not take",
    "folder_unlockable": "the Windows programs lock a folder with a handle of it, never through "
                         "a lock file",
    "terminal": "Wine reads a Unix terminal as a console, whose input ends only with a "
                "Ctrl-Z line: Ctrl-D, the end of the answers here, never reaches the program",
}


def not_under_wine(name):
    return driver.not_under_wine(NOT_UNDER_WINE, name)


def group_check():
    for case in check_cases():
        name, answers, status, kinds = case["name"], case["answers"], case["status"], case["kinds"]
        if not_under_wine(name):
            continue
        options, expect = case["options"], case["expect"]
        files = {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE}
        files.update(case["files"])
        prepare, answers_in = case["prepare"], case["answers_in"]

        def make(work, files=files, prepare=prepare):
            setup(work, files)
            if prepare:
                prepare(work)

        with tempfile.TemporaryDirectory() as work:
            make(work)
            before = tree(work)
            code, out, err = run([ARGS.plan, "check", "--json"] + options, work, answers.encode(),
                                 True, answers_in)
            if tree(work) != before:
                fail(name, "check changed the folder")
            try:
                doc = json.loads(out)
            except ValueError as e:
                fail(name, f"the JSON does not parse: {e}: {out[:200]!r}")
                continue
            if code != status or doc["status"] != status:
                fail(name, f"status {code} (JSON {doc['status']}), expected {status}: {out.decode()}")
            if kinds_of(doc) != kinds:
                fail(name, f"kinds {sorted(kinds_of(doc))}, expected {sorted(kinds)}")
            if err:
                fail(name, f"unexpected standard error {err!r}")
            # The text report: every problem on one line with its kind.
            tcode, text, _ = run([ARGS.plan, "check"] + options, work, answers.encode(), True,
                                 answers_in)
            # Bytes that are not UTF-8 (labels, paths) stand as U+FFFD, one
            # for each byte of the forms the rows use, as in the JSON.
            text = text.decode(errors="replace")
            lines = text.splitlines()
            for p in doc["problems"]:
                if not any(f": {p['kind']}" in l and p["message"] in l for l in lines):
                    fail(name, f"text report lacks the {p['kind']} line: {text}")
            if tcode != code:
                fail(name, f"text report status {tcode}, JSON {code}")
            check_text_agrees(name, doc, lines)
            check_reports_say(name, expect, doc, text)
            compare_with_program(name, work, make, answers, doc, answers_in)
    for fd in HELD_LOCKS:
        os.close(fd)
    HELD_LOCKS.clear()
    group_check_unprivileged()
    group_check_json_shape()


def group_check_json_shape():
    """The places of a problem as numbers: the atoms as an array beside
    their ranges, the other fragment and the bonds of broken_molecule,
    each bond written "atom 1 to atom 3"; the atoms of every fragment."""
    answers = b"mol.gjf\n3\n1-2\n3-5\n6-9\n\n"
    with tempfile.TemporaryDirectory() as work:
        setup(work, {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE})
        _, out, _ = run([ARGS.plan, "check", "--json"], work, answers, True)
        _, text, _ = run([ARGS.plan, "check"], work, answers, True)
    doc = json.loads(out)
    if [f["atoms"] for f in doc["fragments"]] != [[1, 2], [3, 4, 5], [6, 7, 8, 9]]:
        fail("json shape", f"fragment atoms {[f.get('atoms') for f in doc['fragments']]}")
    broken = [(p["fragment"], p.get("other_fragment"), p.get("bonds"), p["atoms"],
               p.get("atom_numbers")) for p in doc["problems"] if p["kind"] == "broken_molecule"]
    want = [(1, 2, [[1, 3]], "1,3", [1, 3]), (2, 3, [[4, 6]], "4,6", [4, 6])]
    if broken != want:
        fail("json shape", f"broken_molecule {broken}, expected {want}")
    if "(atom 1 to atom 3)" not in text.decode() or "(atom 4 to atom 6)" not in text.decode():
        fail("json shape", f"the bonds are not written atom to atom: {text.decode()}")
    with tempfile.TemporaryDirectory() as work:
        setup(work, {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE})
        _, out, _ = run([ARGS.plan, "check", "--json"], work, b"mol.gjf\n1\n1-6\n\n", True)
    unassigned = [(p["atoms"], p.get("atom_numbers")) for p in json.loads(out)["problems"]]
    if unassigned != [("7-9", [7, 8, 9])]:
        fail("json shape", f"unassigned {unassigned}")


def plural(count, word):
    return f"{count} {word}" + ("" if count == 1 else "s")


def c_name(name):
    """A name as the text report shows it: as it is, or, when it holds a
    control character, quoted with C escapes."""
    if not any(ord(c) < 32 or ord(c) == 127 for c in name):
        return name
    escapes = {"\a": "\\a", "\b": "\\b", "\t": "\\t", "\n": "\\n", "\v": "\\v", "\f": "\\f",
               "\r": "\\r", "\\": "\\\\", '"': '\\"'}
    return '"' + "".join(escapes.get(c, f"\\{ord(c):03o}" if ord(c) < 32 or ord(c) == 127 else c)
                         for c in name) + '"'


def check_text_agrees(name, doc, lines):
    """The first and last lines of the text report say what the JSON says:
    the atoms and fragments, and whether the run would fail."""
    if doc["system"] is None and doc["atoms"] is not None:
        fail(name, f"no system read, but \"atoms\": {doc['atoms']!r}")
    if doc["system"] is not None:
        first = f"system {c_name(doc['system'])}: {plural(doc['atoms'], 'atom')}"
        if doc["fragment_count"] is not None:
            first += ", " + plural(doc["fragment_count"], "fragment")
        if not lines or lines[0] != first:
            fail(name, f"first line {lines[:1]!r}, expected {first!r}")
    fails = any(p["fatal"] for p in doc["problems"])
    if not lines or ("the run would fail" in lines[-1]) != fails:
        fail(name, f"last line {lines[-1:]!r}, but fatal problems: {fails}")
    unusable = not fails and kinds_of(doc) & UNUSABLE_FILES
    if lines and ("its fragment files would be unusable" in lines[-1]) != bool(unusable):
        fail(name, f"last line {lines[-1:]!r}, but problems {sorted(kinds_of(doc))}")


def copy_of(work):
    def make(copy):
        for f in os.listdir(work):
            shutil.copy(os.path.join(work, f), copy)
    return make


def compare_with_program(name, work, make, answers, doc, answers_in=None):
    """The real run, in a folder made as the checked one was, must end as
    check says."""
    with tempfile.TemporaryDirectory() as copy:
        make(copy)
        before = tree(copy)
        code, _, err = run([ARGS.program], copy, answers.encode(), True, answers_in)
        errors = [p for p in doc["problems"] if p["kind"] == "run_error"]
        first = err.decode(errors="replace").split("\n")[0]
        if errors:
            want = errors[0]
            report = want["report"].replace(shown(os.path.realpath(work)),
                                            shown(os.path.realpath(copy)))
            report = report.replace(shown(work), shown(copy))
            if code != want["error"] % 256 or first != report:
                fail(name, f"quindrelax ended with {code} / {first!r}; check said "
                           f"{want['error']} / {want['report']!r}")
        elif code != 0:
            fail(name, f"check saw no run error, quindrelax ended with {code}: {first}")
        else:
            # The run succeeded: nothing may be called fatal but a missing
            # template (the run that writes nothing).
            for p in doc["problems"]:
                if p["fatal"] and p["kind"] != "template_missing":
                    fail(name, f"check calls {p['kind']} fatal; quindrelax succeeded")
        after = tree(copy)
        written = sorted(f for f in after if f.startswith("frag_") and "/" not in f and
                         after[f] != before.get(f))
        if not errors and "template_missing" not in kinds_of(doc):
            if len(written) != len(doc["fragments"]):
                fail(name, f"{len(written)} fragment files, check listed {len(doc['fragments'])}")


# ---------------------------------------------------------------------------
# suggest

def nh4cl(shift):
    x = shift
    return [f" N {x:.4f} 0.0 0.0", f" H {x + 0.59:.4f} 0.59 0.59", f" H {x - 0.59:.4f} -0.59 0.59",
            f" H {x + 0.59:.4f} -0.59 -0.59", f" H {x - 0.59:.4f} 0.59 -0.59",
            f" Cl {x:.4f} 3.2 0.0"]


def interleaved_chains(n):
    """Two chains of hydrogens 1.0 A apart, numbered alternately: each
    molecule's list is every other atom."""
    lines = []
    for k in range(n):
        lines.append(f" H {k * 1.0:.4f} 0.0 0.0")
        lines.append(f" H {k * 1.0:.4f} 6.0 0.0")
    return lines


def ranges_of(numbers):
    out, i = [], 0
    while i < len(numbers):
        j = i
        while j + 1 < len(numbers) and numbers[j + 1] == numbers[j] + 1:
            j += 1
        out.append(str(numbers[i]) if j == i else f"{numbers[i]}-{numbers[j]}")
        i = j + 1
    return ",".join(out)


def two_chains(lead, pairs):
    """Hydrogens 1.0 A apart: a chain of `lead` atoms that goes on, numbered
    alternately with a second chain 6 A away, for `pairs` more atoms. The
    lists of the two molecules, the first of which is the longer."""
    lines = [f" H {x:.1f} 0.0 0.0" for x in range(lead)]
    for k in range(pairs):
        lines += [f" H {lead + k:.1f} 0.0 0.0", f" H {lead + k:.1f} 6.0 0.0"]
    first = list(range(1, lead + 1)) + [lead + 1 + 2 * k for k in range(pairs)]
    second = [lead + 2 + 2 * k for k in range(pairs)]
    return lines, [ranges_of(first), ranges_of(second)]


def suggest_cases():
    acetone = open(os.path.join(ARGS.source, "tests/data/gaussian/cctk_acetone_10waters.gjf"),
                   "rb").read()
    waters = [f"{11 + 3 * k}-{13 + 3 * k}" for k in range(10)]
    far = [f" He {k * 10.0:.1f} 0.0 0.0" for k in range(10000)]
    lattice = [f" C {1.5 * (k % 50):.1f} {1.5 * (k // 50 % 50):.1f} {1.5 * (k // 2500):.1f}"
               for k in range(100000)]
    diamond = [f" C {1.785 * (k % 40):.3f} {1.785 * (k // 40 % 40):.3f} {1.785 * (k // 1600):.3f}"
               for k in range(64000)]
    # Lists of exactly 2000 characters, which the run keeps, and of 2001.
    chains_2000, lists_2000 = two_chains(5, 509)
    chains_2001, lists_2001 = two_chains(9, 508)
    assert [len(lists_2000[0]), len(lists_2001[0])] == [2000, 2001]
    # (name, file, extra options, status, stdout lists or None, stderr fragment,
    # and optionally the name of the file, mol.gjf when none)
    return [
        ("water_trimer", WATER_TRIMER, [], 0, ["1-3", "4-6", "7-9"], ""),
        # Units=Bohr (any case, also Units(AU)): the bonds searched in angstrom,
        # the same two waters as the file in angstrom.
        ("water_dimer_in_angstrom", water_dimer_file(False), [], 0, ["1-3", "4-6"], ""),
        ("water_dimer_in_bohr", water_dimer_file(True), [], 0, ["1-3", "4-6"], ""),
        ("water_dimer_in_au", water_dimer_file(True, "#P HF/STO-3G UNITS(AU)"), [], 0,
         ["1-3", "4-6"], ""),
        ("acetone_10_waters", acetone, [], 0, ["1-10"] + waters, ""),
        ("ammonium_chloride", atoms_file(nh4cl(0.0) + nh4cl(8.0)), [], 0,
         ["1-5", "6", "7-11", "12"], ""),
        ("ghost_and_dummy", atoms_file(WATER_LINES + [" Bq -1.0 0.9 -0.1", " X -1.2 0.9 0.0",
                                                      " H-Bq -1.6 1.5 0.6"]), [], 0,
         ["1-3", "4", "5", "6"], ""),
        ("tolerance_joins", WATER_TRIMER, ["--tolerance", "1.5"], 0, ["1-9"], ""),
        # Without the 0.45: O-H of 0.964 stays below 0.66 + 0.31, 0.978 does not.
        ("tolerance_zero", WATER_TRIMER, ["--tolerance=0"], 0,
         ["1-2", "3", "4-5", "6", "7-8", "9"], ""),
        ("no_element", atoms_file([" Lp 0.0 0.0 0.0", " H 0.0 0.0 0.7", " H 0.0 0.0 1.4"]), [], 0,
         ["1", "2-3"], "no_element"),
        # Labels of simulation files, read by their first letter.
        ("gromacs_labels", atoms_file(gromacs_waters(100)), [], 0,
         [f"{3 * k + 1}-{3 * k + 3}" for k in range(100)], "guessed_element"),
        ("pdb_labels", atoms_file([" N 0.0 0.0 0.0", " CA 1.46 0.0 0.0", " C 2.0 1.42 0.0",
                                   " O 1.25 2.4 0.0", " CB 2.0 -0.8 1.2", " HA 1.8 -0.5 -0.9",
                                   " OXT 3.3 1.5 0.0"]), [], 0,
         ["1-7"], "ambiguous_label"),
        ("pdb_labels_settled", atoms_file([" N 0.0 0.0 0.0", " CA 1.46 0.0 0.0", " C 2.0 1.42 0.0",
                                           " O 1.25 2.4 0.0", " CB 2.0 -0.8 1.2",
                                           " HA 1.8 -0.5 -0.9", " OXT 3.3 1.5 0.0"]),
         ["--element", "CA=C", "-e", "CB=C", "-e", "HA=H", "-e", "OXT=O"], 0, ["1-7"], ""),
        ("hydrated_sodium", atoms_file(HYDRATED_SODIUM), [], 0, ["1-7"], ""),
        ("sodium_kept_apart", atoms_file(HYDRATED_SODIUM), ["--radius", "Na=0"], 0,
         ["1", "2-4", "5-7"], ""),
        ("periodic_cell", atoms_file(WRAPPED_WATER + water_lines_at(5.0) + TV_CUBE), [], 0,
         ["1-3", "4-6"], "wrapped_molecule (atoms 1-3)"),
        # A water written across three cells: one molecule all the same, and
        # the bond told with how far apart the file writes its atoms.
        ("written_cells_apart", atoms_file([" O 0 0 0", " H 20.9572 0 0", " H -0.24 0.927 0"] +
                                           TV_CUBE), [], 0, ["1-3"],
         "wrapped_molecule (atoms 1-3): the molecule of 3 atoms is bonded across the cell (atom 1 "
         "to atom 2, written 20.957 angstrom apart)"),
        # The atoms of a water written up to 40 cells apart.
        ("written_far_apart",
         atoms_file([" O 401.0 2.0 -118.0", " H -358.6 2.6 82.0", " H 1.6 361.4 2.0",
                     " O 5.0 5.0 5.0", " H 5.96 5.0 5.0", " H 5.0 5.93 5.0",
                     " Tv 10.0 0.0 0.0", " Tv 0.0 9.0 0.0", " Tv 0.0 0.0 10.0"]), [], 0,
         ["1-3", "4-6"], "wrapped_molecule (atoms 1-3)"),
        # Without the cell the wrapped water's atoms stand alone.
        ("cell_without_vectors", atoms_file(WRAPPED_WATER + water_lines_at(5.0)), [], 0,
         ["1", "2", "3", "4-6"], ""),
        ("doubled_atom_lines", atoms_file(WATER_LINES * 2), [], 0, ["1-6"],
         "coincident_atoms (atoms 1,4)"),
        ("one_molecule_of_100000", atoms_file(lattice), [], 0, ["1-100000"], ""),
        ("no_bonds", atoms_file([" He 0 0 0", " He 5 0 0", " He 10 0 0"]), [], 0, ["1", "2", "3"], ""),
        ("same_position", atoms_file([" C 1.0 1.0 1.0"] * 4), [], 0, ["1", "2", "3", "4"],
         "coincident_atoms (atoms 3,4)"),
        ("pile_of_atoms", atoms_file([" C 1.0 1.0 1.0"] * 20000), [], 2, None, "too_dense"),
        # 64,000 carbons at the density of diamond and one caesium far from
        # them: the grid is not sized by the caesium, so --tolerance 4 still
        # finds the two molecules.
        ("one_large_atom", atoms_file(diamond + [" Cs 500.0 500.0 500.0"]), ["-t", "4"], 0,
         ["1-64000", "64001"], ""),
        ("not_numbers", atoms_file([" C NaN 0 0", " C 1e300 0 0", " C 1e300 1.0 0", " C 0 0 0",
                                    " C 1.5 0 0"]), [], 0, ["1", "2", "3", "4-5"], "not_a_number"),
        ("list_too_long", atoms_file(interleaved_chains(700)), [], 2, None, "needs a list of"),
        ("list_of_2000", atoms_file(chains_2000), [], 0, lists_2000, ""),
        ("list_of_2001", atoms_file(chains_2001), [], 2, None,
         "quindrelax-plan: mol.gjf:6: fragment 1 (517 atoms from atom 1) needs a list of 2001 "
         "characters; quindrelax keeps 2000 of a line\n"),
        ("fragments_9999", atoms_file(far[:9999]), [], 0, [str(k) for k in range(1, 10000)], ""),
        # 9999 fragments of a file of 110005 lines: the program's fragment
        # table (lines times fragments times 4 bytes) would pass 4 GiB, and it
        # stops with error 179 after the count; the answers do not make the
        # run succeed.
        ("fragment_table_beyond_4_gib", atoms_file(far[:9999]) + "! a note\n" * 100000, [], 2,
         [str(k) for k in range(1, 10000)], "quindrelax-plan: 9999 fragments of a file of 110005 "
         "lines: quindrelax would stop after the count with quindrelax: severe (179)"),
        ("beyond_9999", atoms_file(far), [], 2, [str(k) for k in range(1, 10001)],
         "quindrelax-plan: 10000 fragments: quindrelax writes at most 9999 fragment files and "
         "would stop with error 43 at fragment 10000\n"),
        # The path goes into the answers, whose first line the run reads into
        # 200 characters.
        ("path_of_200", WATER_TRIMER, [], 0, ["1-3", "4-6", "7-9"], "", "p" * 196 + ".gjf"),
        ("path_of_201", WATER_TRIMER, [], 2, None,
         "quindrelax-plan: " + "p" * 60 + "...: the path cannot be an answer: quindrelax reads one "
         "line of at most 200 characters\n", "p" * 197 + ".gjf"),
        # A path that holds a line end is shown with its C escapes, on one
        # line of standard error.
        ("path_with_a_line_end", None, [], 2, None,
         "quindrelax-plan: \"mol\\n.gjf\": the path cannot be an answer: it holds a line break, "
         "and quindrelax reads the path as one line\n", "mol\n.gjf"),
        # Labels with control characters are shown with their escapes, as
        # paths are: no colour reaches the terminal.
        ("label_with_an_escape", atoms_file([" Q\x1b[31m 0.0 0.0 0.0", " H 0.0 0.0 0.74",
                                             " OW\x07 5.0 0.0 0.0"]), [], 0, ["1", "2", "3"],
         "quindrelax-plan: mol.gjf:6: no_element (atom 1): the label \"Q\\033[31m\" names no "
         "element, so its atoms bond to nothing; --element \"Q\\033[31m\"=SYMBOL names one.\n"),
        ("guessed_label_with_an_escape", atoms_file([" OW\x07 5.0 0.0 0.0"]), [], 0, ["1"],
         "quindrelax-plan: mol.gjf:6: guessed_element (atom 1): the label \"OW\\a\" names no "
         "element and is read as O, by its first letter; --element \"OW\\a\"=SYMBOL says "
         "otherwise.\n"),
        ("missing_file", None, [], 2, None, "no such file"),
        ("empty_file", "", [], 2, None, "quindrelax-plan: mol.gjf: quindrelax would stop on this "
                                        "file: quindrelax: severe (24)"),
        ("zmatrix", atoms_file([" O", " H 1 0.96"]), [], 2, None, "severe (24)"),
    ]


WATER_LINES = []


def expand(ranges):
    atoms = []
    for item in ranges.split(","):
        low, _, high = item.partition("-")
        atoms += list(range(int(low), int(high or low) + 1))
    return atoms


def suggest_json_stopped(name, work, options, code, err, path):
    """suggest --json where no answers are written: no fragments, and the
    problems and stops that standard error tells without --json."""
    jcode, out, jerr = run([ARGS.plan, "suggest", "--json"] + options + [path], work)
    try:
        doc = json.loads(out)
    except ValueError as e:
        fail(name, f"suggest --json does not parse: {e}: {out[:200]!r}")
        return
    if jcode != code or doc["status"] != code or jerr:
        fail(name, f"suggest --json: status {jcode} / {doc['status']}, {jerr!r}")
    if doc["fragment_count"] is not None or doc["fragments"]:
        fail(name, f"suggest --json lists fragments: {out[:200]!r}")
    told = err.decode().splitlines()
    said = [f"quindrelax-plan: {s}" for s in doc["stops"]]
    problems = [p for p in doc["problems"] if p["kind"] != "run_error"]
    # Whatever leaves no answers is a stop, and a problem that does so is
    # fatal to suggest.
    if not doc["stops"]:
        fail(name, f"suggest --json writes no answers and no stop: {out[:300]!r}")
    for p in doc["problems"]:
        if p["kind"] in ("too_dense", "run_error") and p["fatal"] is not True:
            fail(name, f"suggest --json: the {p['kind']} problem that ends it is not fatal")
    if not (doc["stops"] or problems) or not all(s in told for s in said) or \
            not all(any(p["message"] in l for l in told) for p in problems):
        fail(name, f"suggest --json stops {doc['stops']}, problems {problems}, standard error "
                   f"{told}")
    if any(p["kind"] == "run_error" for p in doc["problems"]) and "would stop" not in err.decode():
        fail(name, f"suggest --json has a run error that standard error does not tell: {told}")


def suggest_json_agrees(name, work, options, code, lists, err, path):
    """suggest --json: the same status and fragments as the answers, each
    with its atoms as an array, and the problems of standard error; nothing
    on standard error itself."""
    jcode, out, jerr = run([ARGS.plan, "suggest", "--json"] + options + [path], work)
    try:
        doc = json.loads(out)
    except ValueError as e:
        fail(name, f"suggest --json does not parse: {e}: {out[:200]!r}")
        return
    if jcode != code or doc["status"] != code or jerr:
        fail(name, f"suggest --json: status {jcode} / {doc['status']}, {jerr!r}")
    if [f["ranges"] for f in doc["fragments"]] != lists or doc["fragment_count"] != len(lists):
        fail(name, f"suggest --json fragments {doc['fragments'][:3]}")
    for f in doc["fragments"]:
        if f["atoms"] != expand(f["ranges"]) or f["atom_count"] != len(f["atoms"]):
            fail(name, f"suggest --json fragment {f}")
    # The guessed atoms of each fragment are atoms of it, numbered from 1 as
    # the answers number them; every atom a guessed_element problem names
    # is one of them.
    guessed = set()
    for f in doc["fragments"]:
        if not set(f["guessed"]) <= set(f["atoms"]):
            fail(name, f"suggest --json fragment {f['number']}: guessed atoms {f['guessed']} "
                       f"not among its atoms {f['atoms'][:20]}")
        guessed |= set(f["guessed"])
    named = {a for p in doc["problems"] if p["kind"] == "guessed_element"
             for a in p["atom_numbers"]}
    if not named <= guessed:
        fail(name, f"suggest --json: atoms {sorted(named - guessed)} guessed_element problems "
                   "name are in no fragment's guessed atoms")
    told = [l for l in err.decode().splitlines()]
    for p in doc["problems"]:
        if not any(f": {p['kind']}" in l and p["message"] in l for l in told):
            fail(name, f"standard error lacks the {p['kind']} problem of the document")
    if len(doc["problems"]) + len(doc["stops"]) != len(told):
        fail(name, f"{len(told)} lines on standard error, the document holds "
                   f"{len(doc['problems'])} problems and {len(doc['stops'])} stops")


def group_suggest():
    for name, content, options, status, lists, message, *path in suggest_cases():
        path = path[0] if path else "mol.gjf"
        with tempfile.TemporaryDirectory() as work:
            if content is not None:
                setup(work, {path: content})
            setup(work, {"template.gjf": TEMPLATE})
            code, out, err = run([ARGS.plan, "suggest"] + options + [path], work)
            if code != status:
                fail(name, f"status {code}, expected {status}: {err.decode()}")
            if message not in err.decode():
                fail(name, f"standard error lacks {message!r}: {err.decode()!r}")
            if lists is None:
                if out:
                    fail(name, f"answers written: {out[:100]!r}")
                suggest_json_stopped(name, work, options, code, err, path)
                continue
            expect = f"{path}\n{len(lists)}\n" + "".join(l + "\n" for l in lists) + "\n"
            if out.decode() != expect:
                fail(name, f"answers {out.decode()[:300]!r}, expected {expect[:300]!r}")
            suggest_json_agrees(name, work, options, code, lists, err, path)
            if status == 0:
                # The intended use: the answers fed to the program.
                pcode, _, perr = run([ARGS.program], work, out)
                frags = [f for f in os.listdir(work) if f.startswith("frag_")]
                if pcode != 0 or len(frags) != len(lists):
                    fail(name, f"quindrelax with the answers: {pcode}, {len(frags)} files, {perr!r}")


# ---------------------------------------------------------------------------
# realdata

def group_realdata():
    folder = os.path.join(ARGS.source, "tests/data/gaussian")
    expected = {}
    with open(os.path.join(os.path.dirname(__file__), "realdata_partitions.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, status, fragments, formulas = line.rstrip("\n").split("\t")
            expected[name] = (int(status), fragments, formulas)
    names = sorted(n for n in os.listdir(folder) if not n.startswith("LICENSE"))
    for name in set(expected) - set(names):
        fail(name, "listed in realdata_partitions.tsv but not in tests/data/gaussian")
    for name in names:
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(os.path.join(folder, name), work)
            setup(work, {"template.gjf": TEMPLATE})
            code, answers, err = run([ARGS.plan, "suggest", name], work)
            if code == 2:
                # Refused: check names the run error the program ends with.
                answers = f"{name}\n".encode()
            ccode, out, _ = run([ARGS.plan, "check", "--json"], work, answers)
            doc = json.loads(out)
            kinds = kinds_of(doc)
            got = (code, str(doc["fragment_count"]) if code != 2 else "-",
                   " ".join(f["formula"] for f in doc["fragments"]) or "-")
            if name not in expected:
                fail(name, f"no row in realdata_partitions.tsv; found {name}\t{got[0]}\t{got[1]}\t{got[2]}")
            elif got != expected[name]:
                fail(name, f"suggest {got}, expected {expected[name]}")
            if kinds & {"overlap", "unassigned", "broken_molecule", "beyond_atoms"}:
                fail(name, f"check of the suggested answers: {sorted(kinds)}")
            unusable = kinds & UNUSABLE_FILES
            if code != 2 and ccode == 2 and not unusable:
                fail(name, f"check says the suggested run would fail: {out.decode()}")
            if unusable and ccode != 2:
                fail(name, f"check: status {ccode} with {sorted(unusable)}")
            compare_with_program(name, work, copy_of(work), answers.decode(), doc)


# ---------------------------------------------------------------------------
# usage

def group_usage():
    cases = [
        (["--help"], 0, "Usage: quindrelax-plan", ""),
        (["--version"], 0, "quindrelax-plan (quindrelax) ", ""),
        (["--vers"], 0, "quindrelax-plan (quindrelax) ", ""),
        ([], 64, "", "missing command"),
        (["frobnicate"], 64, "", "unknown command"),
        (["--frobnicate", "check"], 64, "", "unrecognized option '--frobnicate'"),
        (["suggest"], 64, "", "one whole-system file"),
        (["suggest", "a.gjf", "b.gjf"], 64, "", "one whole-system file"),
        (["check", "answers.txt"], 64, "", "takes no operand"),
        (["--element", "CA", "check"], 64, "", "invalid --element 'CA'"),
        (["--element", "C\x1bA", "check"], 64, "", "invalid --element \"C\\033A\": LABEL=SYMBOL"),
        (["--element=CA=Zz", "check"], 64, "", "'Zz' is not an element symbol"),
        (["-r", "Na", "check"], 64, "", "invalid --radius 'Na'"),
        (["--radius", "Na=-1", "check"], 64, "", "invalid --radius"),
        (["--radius", "Qq=1", "check"], 64, "", "invalid --radius"),
        (["--element"], 64, "", "requires an argument"),
        (["-e", "O=O", "--rad", "O=0.7", "suggest", "mol.gjf"], 0, "mol.gjf\n3\n", ""),
        (["--json", "suggest", "mol.gjf"], 0, '{"system": "mol.gjf", "atoms": 9, ', ""),
        (["--tolerance", "x", "check"], 64, "", "invalid tolerance 'x'"),
        (["--tolerance=-1", "check"], 64, "", "invalid tolerance"),
        (["--tolerance", "nan", "check"], 64, "", "invalid tolerance"),
        (["-t", "6", "check"], 64, "", "invalid tolerance"),
        # The largest tolerance joins the trimer; the next double above it is refused.
        (["suggest", "--tolerance=5", "mol.gjf"], 0, "mol.gjf\n1\n1-9\n", ""),
        (["-t", "5.000000000000001", "suggest", "mol.gjf"], 64, "",
         "invalid tolerance '5.000000000000001': a number of angstrom from 0 to 5"),
        (["--tolerance"], 64, "", "requires an argument"),
        (["suggest", "--tol", "0.45", "mol.gjf"], 0, "mol.gjf\n3\n", ""),
    ]
    for options, status, out_start, err_part in cases:
        name = " ".join(options) or "(none)"
        err_part = driver.option_parser_words(err_part)
        with tempfile.TemporaryDirectory() as work:
            setup(work, {"mol.gjf": WATER_TRIMER})
            code, out, err = run([ARGS.plan] + options, work)
            if code != status:
                fail(name, f"status {code}, expected {status}")
            if not out.decode().startswith(out_start):
                fail(name, f"standard output {out[:80]!r}")
            if err_part not in err.decode():
                fail(name, f"standard error {err!r} lacks {err_part!r}")
            if status == 64 and "Try 'quindrelax-plan --help'" not in err.decode():
                fail(name, "no hint to --help")
            # Every message names the program alike, however it was started
            # (here by its absolute path): getopt's own messages too.
            for line in err.decode().splitlines():
                if not line.startswith(("quindrelax-plan: ", "Try 'quindrelax-plan --help'")):
                    fail(name, f"message not led by the program's name: {line!r}")
    group_usage_terminal()
    # A report that cannot be written is a failure.
    if os.path.exists("/dev/full"):
        with tempfile.TemporaryDirectory() as work, open("/dev/full", "wb") as full:
            setup(work, {"mol.gjf": WATER_TRIMER})
            code, _, err = run([ARGS.plan, "suggest", "mol.gjf"], work, stdout=full, timeout=60)
            if code != 2 or b"write error" not in err:
                fail("/dev/full", f"status {code}, {err!r}")
    # Nor is a file-size limit an end without a word: the write fails.
    if shutil.which("prlimit"):
        with tempfile.TemporaryDirectory() as work:
            setup(work, {"mol.gjf": WATER_TRIMER})
            with open(os.path.join(work, "answers.txt"), "wb") as out:
                code, _, err = run(["prlimit", "--fsize=8", "--", ARGS.plan, "suggest", "mol.gjf"],
                                   work, stdout=out, timeout=60,
                                   preexec_fn=driver.ignore_sigxfsz_on_windows)
            if code != 2 or b"write error" not in err:
                fail("file-size limit", f"status {code}, {err!r}")


def group_usage_terminal():
    """Answers typed at a terminal: check says so on standard error first,
    and reads them as from a file; from a file it says nothing (group
    check)."""
    if not_under_wine("terminal"):
        return
    import pty
    with tempfile.TemporaryDirectory() as work:
        setup(work, {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE})
        master, slave = pty.openpty()
        p = subprocess.Popen(driver.emulated([ARGS.plan, "check"]), cwd=work, stdin=slave,
                             stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        os.close(slave)
        os.write(master, b"mol.gjf\n3\n1-3\n4-6\n7-9\n\n")
        try:
            out, err = p.communicate(timeout=60)
        finally:
            os.close(master)
        notice = b"quindrelax-plan: reading the answers from the terminal; end with Ctrl-D\n"
        if p.returncode != 0 or err != notice or not out.endswith(b"no problems: the run would succeed.\n"):
            fail("terminal", f"status {p.returncode}, {err!r}, {out[-80:]!r}")


# ---------------------------------------------------------------------------
# catalogue: the kinds of problems, in the table of the code, the manual page
# and the cases

def kinds_table():
    """The rows of src/tool/problem-kinds.tsv, the table the code is built
    from: {name: effect}."""
    rows = {}
    with open(os.path.join(ARGS.source, "src/tool/problem-kinds.tsv")) as table:
        lines = [l.rstrip("\n") for l in table if not l.startswith("#")]
    for line in lines[1:]:
        name, effect, _summary = line.split("\t")
        rows[name] = effect
    return rows


def kinds_in_page():
    page = open(os.path.join(ARGS.source, "man/quindrelax-plan.1")).read()
    section = page.split("\n.SH PROBLEMS\n", 1)[1].split("\n.SH ", 1)[0]
    found = set()
    for tag in re.findall(r"\.TP\n(\.B[R]? [^\n]*)\n", section):
        found.update(re.findall(r"\b[a-z]+(?:_[a-z]+)+\b|\b[a-z]+\b", tag.split(" ", 1)[1]))
    return found


def group_catalogue():
    table = kinds_table()
    code = set(table)
    page = kinds_in_page()
    cases = set()
    for case in check_cases():
        cases |= case["kinds"]
    cases |= {message for *_, message in suggest_cases() if message in code}
    if len(code) < 20:
        fail("catalogue", f"only {sorted(code)} in src/tool/problem-kinds.tsv")
    for name, kinds in [("the manual page", page), ("the cases", cases)]:
        if kinds != code:
            fail("catalogue", f"{name}: without {sorted(code - kinds)}, beyond the code "
                              f"{sorted(kinds - code)}")
    # The page names the kinds after which the fragment files are unusable.
    text = " ".join(open(os.path.join(ARGS.source, "man/quindrelax-plan.1")).read().split())
    said = re.search(r"\.PP After (.*?) the run succeeds, but no fragment file", text)
    unusable = set(re.findall(r"\b[a-z]+(?:_[a-z]+)+\b", said.group(1))) if said else set()
    if unusable != {k for k, effect in table.items() if effect == "unusable"}:
        fail("catalogue", f"the page's unusable kinds {sorted(unusable)} are not the table's")


# ---------------------------------------------------------------------------
# docs: the examples of README.md and of the manual page, run as written

def group_docs():
    readme = open(os.path.join(ARGS.source, "README.md")).read()
    flat_readme = " ".join(readme.split())
    page = open(os.path.join(ARGS.source, "man/quindrelax-plan.1")).read().replace("\\-", "-")
    examples = os.path.join(ARGS.source, "examples")
    with tempfile.TemporaryDirectory() as work:
        for name in ("water_trimer.gjf", "template.gjf"):
            shutil.copy(os.path.join(examples, name), work)
        code, answers, err = run([ARGS.plan, "suggest", "water_trimer.gjf"], work)
        if code != 0 or answers != b"water_trimer.gjf\n3\n1-3\n4-6\n7-9\n\n" or err:
            fail("readme suggest", f"status {code}, {answers!r}, {err!r}")
        code, text, _ = run([ARGS.plan, "check"], work, answers, True)
        # The report README.md shows, as an indented block.
        block = "".join("    " + l + "\n" for l in text.decode().splitlines())
        if code != 0 or block not in readme:
            fail("readme check", f"status {code}; README.md lacks the report:\n{block}")
        # The problem README.md quotes, on answers that type "1 2 3".
        wrong = answers.replace(b"1-3\n", b"1 2 3\n", 1)
        code, text, _ = run([ARGS.plan, "check"], work, wrong, True)
        quoted = [l for l in text.decode().splitlines() if ": dropped_items " in l]
        if code != 1 or len(quoted) != 1 or " ".join(quoted[0].split()) not in flat_readme:
            fail("readme problem", f"status {code}; README.md lacks {quoted!r}")
        # The manual page's report of answers that list atom 3 twice.
        overlap = answers.replace(b"4-6\n", b"3-6\n", 1)
        code, text, _ = run([ARGS.plan, "check"], work, overlap, True)
        # The page breaks the long problem line; the words are compared.
        if code != 1 or " ".join(text.decode().split()) not in " ".join(page.split()):
            fail("manual page example", f"status {code}; the page lacks:\n{text.decode()}")
        code, _, perr = run([ARGS.program], work, answers, True)
        written = sorted(f for f in os.listdir(work) if f.startswith("frag_"))
        if code != 0 or len(written) != 3:
            fail("readme run", f"quindrelax: {code}, {written}, {perr[:200]!r}")
    group_docs_json(page)


def documented_shapes(page):
    """The JSON documents the manual page shows, parsed: its elisions
    (", ..." in a list, a list "[...]") taken out."""
    section = page.split("\n.SH JSON\n", 1)[1].split("\n.SH ", 1)[0]
    shapes = []
    for block in re.findall(r"\n\.nf\n(.*?)\n\.fi\n", section, re.S):
        text = block.replace(", ...]", "]").replace("[...]", "[]")
        try:
            shapes.append(json.loads(text))
        except ValueError as e:
            fail("manual page json", f"the shape does not parse: {e}: {text!r}")
    return shapes


def group_docs_json(page):
    """The fields of the documents the manual page shows are the fields
    the commands write: the whole document, a fragment and each problem kind
    shown, on the answers of the example with an overlap and a cut bond."""
    shapes = documented_shapes(page)
    if len(shapes) != 2:
        fail("manual page json", f"{len(shapes)} documents shown, expected check's and suggest's")
        return
    with tempfile.TemporaryDirectory() as work:
        setup(work, {"mol.gjf": WATER_TRIMER, "template.gjf": TEMPLATE})
        documents = []
        for answers in (b"mol.gjf\n3\n1-3\n3-6\n7-9\n\n", b"mol.gjf\n3\n1-2\n3-5\n6-9\n\n"):
            _, out, _ = run([ARGS.plan, "check", "--json"], work, answers, True)
            documents.append(json.loads(out))
        _, out, _ = run([ARGS.plan, "suggest", "--json", "mol.gjf"], work)
        suggested = json.loads(out)
    problems = {}
    for doc in documents:
        for p in doc["problems"]:
            problems.setdefault(p["kind"], set(p))
    for name, shape, doc in [("check", shapes[0], documents[0]), ("suggest", shapes[1], suggested)]:
        if set(shape) != set(doc):
            fail("manual page json", f"{name}: the page shows {sorted(shape)}, the document "
                                     f"holds {sorted(doc)}")
        if set(shape["fragments"][0]) != set(doc["fragments"][0]):
            fail("manual page json", f"{name}: a fragment shown with {sorted(shape['fragments'][0])}, "
                                     f"written with {sorted(doc['fragments'][0])}")
    for p in shapes[0]["problems"]:
        if set(p) != problems.get(p["kind"], set()):
            fail("manual page json", f"{p['kind']} shown with {sorted(p)}, written with "
                                     f"{sorted(problems.get(p['kind'], set()))}")


GROUPS = {"check": group_check, "suggest": group_suggest, "realdata": group_realdata,
          "usage": group_usage, "docs": group_docs, "catalogue": group_catalogue}


def main():
    global ARGS, WATER_TRIMER, TEMPLATE, WATER_LINES
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    ARGS = driver.parse(parser, programs=["plan", "program"], groups=GROUPS, emulated=True)
    WATER_TRIMER = open(os.path.join(ARGS.source, "examples/water_trimer.gjf")).read()
    TEMPLATE = open(os.path.join(ARGS.source, "examples/template.gjf")).read()
    WATER_LINES = [l for l in WATER_TRIMER.splitlines() if l.startswith(" ")][:3]
    GROUPS[ARGS.group]()
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
