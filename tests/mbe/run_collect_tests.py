#!/usr/bin/python3
"""End-to-end tests of quindrelax-mbe collect and status, run against the real
binary in temporary folders with real files.

    run_collect_tests.py --mbe MBE --source SOURCE_DIR GROUP

GROUP is one of:
  failures  a folder of jobs whose logs are made from the real Gaussian logs
            of tests/data/gaussian-logs (cut short, ended by an error in
            l301, l9999 or in the second of two steps, of another job, .log
            beside .out, none): the line each gives, from collect and status
  sums      a small expansion from --energies: the table and the JSON
            document byte for byte, and the errors of an energies file
  usage     options and usage errors of collect and status
  docs      the example of README.md run as written
  bounded   logs that are a FIFO, a link to /dev/zero, 300 MiB with a line of
            1 MiB: status and collect at once and in bounded memory; an
            energies file that is a device, a FIFO, or has a long line
  edited    the red team's manifests: 12 waters with cutoffs that grow
            (2.0, 3.5) against model energies; jobs.tsv cut, a formula cut,
            a pair removed or the cutoffs edited with the first line made
            to fit; a vmfc basis dropped
  watching  collect --partial while jobs run, failures grouped by reason,
            status --json, collect's JSON header
  routes    without --energy, the energy the route of the job files asks for
            (real MP2, MP4(SDQ), CCSD(T), CCSD logs), and the routes refused
  checkpoints  energies from formatted checkpoints beside the logs (real
            checkpoints of the same jobs): the entry of the kind asked, the
            count in the table and the JSON; checkpoints of other jobs refused
  cclib     every log of tests/data/gaussian-logs read by collect and by
            Debian's python3-cclib: SCF, MP2 and CCSD(T) energies to 1e-8
            hartree, and the same verdict on how the log ended (skipped,
            status 77, without cclib, unless QUINDRELAX_MBE_REQUIRE_ORACLES=1)
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail  # noqa: E402

ARGS = None
HEADER = "job\tfile\tfragments\tbasis\tatoms\tcharge\tmultiplicity\telectrons\tformula\n"


# The cases that cannot hold under Wine, with why; each is named in the
# output as not run.
NOT_UNDER_WINE = {
    "escaped_folder": "a control character may not stand in a Windows file name, so Wine gives "
                      "the program no way to name the folder",
}


def not_under_wine(name):
    return driver.not_under_wine(NOT_UNDER_WINE, name)


def run(args, folder):
    """quindrelax-mbe run with args in folder: its status, standard output
    and error as text."""
    code, out, err = driver.run([ARGS.mbe] + args, folder)
    return code, out.decode(), err.decode()


def expect(case, got, status, out=None, err=None):
    code, got_out, got_err = got
    if code != status:
        fail(case, f"status {code}, expected {status}; standard error {got_err!r}")
    if out is not None and got_out != out:
        fail(case, f"standard output\n{got_out}\nexpected\n{out}")
    err = driver.option_parser_words(err)
    if err is not None and got_err != err:
        fail(case, f"standard error\n{got_err}\nexpected\n{err}")


def log_text(name):
    with open(os.path.join(ARGS.source, "tests", "data", "gaussian-logs", name), encoding="latin-1") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(text)


def manifest(rows, order=1, bsse="nocp", electrons=None):
    """rows: (fragments, basis, atoms, charge, multiplicity[, real atoms or
    their formula]) per job; the formula has the real atoms (all of them
    unless given); electrons: of each row (10, a water's, unless given)."""
    body = ""
    for n, (fragments, basis, atoms, charge, mult, *real) in enumerate(rows, 1):
        real = real[0] if real else atoms
        formula = real if isinstance(real, str) else "H" + (str(real) if real != 1 else "")
        e = electrons[n - 1] if electrons else 10
        body += f"{n}\tjob_{n:04d}.gjf\t{fragments}\t{basis}\t{atoms}\t{charge}\t{mult}\t{e}\t{formula}\n"
    return (f"# quindrelax-mbe 1.0.0 order={order} bsse={bsse} cutoff=none added=0 "
            f"rows={len(rows)} digest={digest(body)}\n" + HEADER + body)


def digest(rows):
    """The digest of the rows of a manifest, FNV-1a of 64 bits over their
    bytes, as its first line gives it."""
    h = 0xcbf29ce484222325
    for byte in rows.encode("latin-1"):
        h = ((h ^ byte) * 0x100000001b3) % (1 << 64)
    return f"fnv1a64:{h:016x}"


def job_input(steps):
    step = "%chk=job.chk\n#p hf/sto-3g\n\nwater\n\n0 1\nO 0 0 0\nH 0 0 1\nH 0 1 0\n\n"
    return "--Link1--\n".join([step] * steps)


# failures

WATER = "cclib_g16_water_mp2.log"
L301 = (" The combination of multiplicity  1 and  17 electrons is impossible.\n"
        " Error termination via Lnk1e in /opt/g16/l301.exe at Tue Dec 22 10:00:00 2026.\n"
        " Job cpu time:       0 days  0 hours  0 minutes  0.5 seconds.\n")
L9999 = (" Optimization stopped.\n"
         "    -- Number of steps exceeded,  NStep=  20\n"
         "    -- Flag reset to prevent archiving.\n"
         "\n"
         " Error termination request processed by link 9999.\n"
         " Error termination via Lnk1e in /opt/g16/l9999.exe at Tue Dec 22 10:00:00 2026.\n"
         " Job cpu time:       0 days  0 hours  2 minutes  0.5 seconds.\n")
L502 = (" Convergence failure -- run terminated.\n"
        " Error termination via Lnk1e in /opt/g16/l502.exe at Tue Dec 22 10:00:00 2026.\n")
NEXT_STEP = " Link1:  Proceeding to internal job step number  2.\n"


def failure_folder(work):
    """The folder of jobs of the failures group and the lines each job must
    give (None: done)."""
    water = log_text(WATER)
    lines = water.splitlines(keepends=True)
    head = "".join(lines[:120])  # past the echoes of charge and atoms
    d = os.path.join(work, "mbe")
    os.mkdir(d)
    jobs = []  # (rows entry, files {name: text}, why or None, status state)

    electrons = []

    def add(files, why, state, atoms=3, charge=0, steps=1, real=None, electron_count=10, mult=1):
        n = len(jobs) + 1
        jobs.append(((str(n), str(n), atoms, charge, mult, real or atoms), files, why, state,
                     steps))
        electrons.append(electron_count)

    add({"log": water}, None, "done")
    add({"log": "".join(lines[:300])}, "mbe/job_0002.log: ends without a termination line "
        "(still running, or killed)", "running")
    add({"log": head + L301}, "mbe/job_0003.log: Error termination in l301: The combination of "
        "multiplicity  1 and  17 electrons is impossible.", "failed")
    add({"log": head + L9999}, "mbe/job_0004.log: Error termination in l9999: -- Flag reset "
        "to prevent archiving.", "failed")
    add({"log": water + NEXT_STEP + head + L502}, "mbe/job_0005.log: Error termination in l502 "
        "(step 2 of 2): Convergence failure -- run terminated.", "failed", steps=2)
    add({"log": log_text("cclib_g09_Mo4OCl4-sp.log")}, "mbe/job_0006.log: echoes charge -2 "
        "multiplicity 1, jobs.tsv has charge 0 multiplicity 1 (a log of another job?)", "failed")
    add({"log": water}, "mbe/job_0007.log: has 3 atoms, jobs.tsv has 6 (a log of another job?)",
        "failed", atoms=6)
    add({"log": water, "out": water}, "both mbe/job_0008.log and mbe/job_0008.out exist: keep "
        "the one of this job", "failed")
    add({}, "no log: neither mbe/job_0009.log nor mbe/job_0009.out exists", "not started")
    add({"out": water}, None, "done")
    add({"log": water}, "mbe/job_0011.log: ends after job step 1 of 2 (still running, or "
        "killed)", "running", steps=2)
    add({"log": water + NEXT_STEP}, "mbe/job_0012.log: ends without a termination line "
        "(step 2 of 2) (still running, or killed)", "running", steps=2)
    # Ghost atoms are centres to Gaussian, counted in its NAtoms (dummy atoms
    # are not): a job of 3 real atoms and 3 ghosts has 6 in its log, and at
    # most its atom lines, at least its real atoms.
    ghosts = water.replace("NAtoms=      3", "NAtoms=      6", 1)
    add({"log": ghosts}, None, "done", atoms=6, real=3)
    add({"log": water.replace("NAtoms=      3", "NAtoms=      9", 1)}, "mbe/job_0014.log: has 9 "
        "atoms, jobs.tsv has 6, 3 real (a log of another job?)", "failed", atoms=6, real=3)
    # The real atoms are those of the formula: Na one, H4 four, O2 two.
    add({"log": ghosts}, "mbe/job_0015.log: has 6 atoms, jobs.tsv has 10, 7 real (a log of "
        "another job?)", "failed", atoms=10, real="NaH4O2")
    # A compound route ("opt freq") makes more steps than the job file's;
    # the energy is the last step's.
    add({"log": water + NEXT_STEP + water.replace("SCF Done:  E(RHF) =  -74.9643287914",
                                                  "SCF Done:  E(RHF) =  -74.9643287999")},
        None, "done")
    add({"log": water + " Some later line\n"}, "mbe/job_0017.log: ends without a termination "
        "line (step 2 of 2) (still running, or killed)", "running")
    add({"log": head + NEXT_STEP + water}, "mbe/job_0018.log: job step 1 of 2 has no termination "
        "line (killed, and the log written on?)", "failed")
    # A log of a water in the basis of a pair (6 centres, 3 of them ghosts)
    # copied onto the job of the pair: as many centres, but Gaussian counts
    # 5 alpha and 5 beta electrons where the pair has 20.
    add({"log": ghosts}, "mbe/job_0019.log: has 5 alpha and 5 beta electrons, jobs.tsv has 20 "
        "electrons of multiplicity 1 (a log of another job?)", "failed", atoms=6, real="H4O2",
        electron_count=20)
    # The log of the water copied onto jobs that differ from it in one thing
    # each: the multiplicity, the charge, the count of electrons.
    add({"log": water}, "mbe/job_0020.log: echoes charge 0 multiplicity 1, jobs.tsv has charge 0 "
        "multiplicity 3 (a log of another job?)", "failed", mult=3)
    add({"log": water}, "mbe/job_0021.log: echoes charge 0 multiplicity 1, jobs.tsv has charge 2 "
        "multiplicity 1 (a log of another job?)", "failed", charge=2)
    add({"log": water}, "mbe/job_0022.log: has 5 alpha and 5 beta electrons, jobs.tsv has 12 "
        "electrons of multiplicity 1 (a log of another job?)", "failed", electron_count=12)
    write(os.path.join(d, "jobs.tsv"), manifest([j[0] for j in jobs], electrons=electrons))
    for n, (_, files, _, _, steps) in enumerate(jobs, 1):
        write(os.path.join(d, f"job_{n:04d}.gjf"), job_input(steps))
        for suffix, text in files.items():
            write(os.path.join(d, f"job_{n:04d}.{suffix}"), text)
    return jobs


def group_failures():
    with tempfile.TemporaryDirectory() as work:
        jobs = failure_folder(work)
        failed = [(n, why) for n, (_, _, why, _, _) in enumerate(jobs, 1) if why]
        err = "".join(f"quindrelax-mbe: job {n}: {why}\n" for n, why in failed)
        err += f"quindrelax-mbe: {len(failed)} of {len(jobs)} jobs failed: no totals\n"
        expect("collect", run(["collect", "--all-failures"], work), 2, "", err)
        expect("collect_dir", run(["collect", "--all-failures", "mbe/"], work), 2, "",
               err.replace("mbe/job_", "mbe/job_"))
        code, out, got_err = run(["collect", "--json", "--all-failures"], work)
        expect("collect_json", (code, "", got_err), 2, "", err)
        doc = json.loads(out)
        if doc["orders"] != [] or [f["job"] for f in doc["failures"]] != [n for n, _ in failed] \
                or [f["why"] for f in doc["failures"]] != [w for _, w in failed] \
                or [j["job"] for j in doc["jobs"]] != [1, 10, 13, 16] \
                or doc["jobs"][1]["source"] != "mbe/job_0010.out" \
                or doc["jobs"][0]["energy"] != -74.9643287914 \
                or doc["jobs"][3]["energy"] != -74.9643287999:
            fail("collect_json", f"document {out}")

        states = {}
        for n, (_, _, _, state, _) in enumerate(jobs, 1):
            states.setdefault(state, []).append(n)
        status_out = ("done             4  1,10,13,16\n"
                      "failed          13  3-8,14-15,18-22\n"
                      "running          4  2,11-12,17\n"
                      "not started      1  9\n")
        status_out += "".join(f"job {n}: {jobs[n - 1][2]}\n" for n in states["failed"])
        expect("status", run(["status", "--all-failures"], work), 2, status_out, "")

        # A kind of energy the logs do not hold: every finished job fails.
        d = os.path.join(work, "mbe")
        for n in range(2, 13):
            for suffix in ("log", "out"):
                if os.path.exists(os.path.join(d, f"job_{n:04d}.{suffix}")):
                    os.remove(os.path.join(d, f"job_{n:04d}.{suffix}"))
        write(os.path.join(d, "jobs.tsv"), manifest([("1", "1", 3, 0, 1)]))
        expect("no_ccsd_t", run(["collect", "--all-failures", "--energy", "ccsd(t)"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.log: no ccsd(t) energy in the last job step\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        expect("no_archive_key", run(["collect", "--all-failures", "--energy", "CCSD(T)"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.log: no CCSD(T)= entry in the summary "
               "archive of the last job step\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        # The last value printed is the value: asterisks after the EUMP2
        # line leave none, as they do for SCF Done.
        water = log_text(WATER)
        eump2 = " E2 =    -0.3795333610D-01 EUMP2 =    -0.75002282127454D+02\n"
        write(os.path.join(d, "job_0001.log"),
              water.replace(eump2, eump2 + eump2.replace("-0.75002282127454D+02", "*" * 22)))
        expect("mp2_asterisks", run(["collect", "--all-failures", "--energy", "mp2"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.log: no mp2 energy in the last job step\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        # Two EUMP2 lines in one step (an MP2 optimisation's geometries): the
        # last is the step's energy.
        write(os.path.join(d, "job_0001.log"),
              water.replace(eump2, eump2.replace("-0.75002282127454D+02", "-0.74990000000000D+02")
                            + eump2))
        code, out, err = run(["collect", "--energy", "mp2", "--json"], work)
        if code != 0 or json.loads(out)["jobs"][0]["energy"] != -75.002282127454:
            fail("mp2_two_lines", f"status {code}, {err!r}, {out[:300]!r}")
        write(os.path.join(d, "job_0001.log"),
              water.replace(eump2, eump2 + eump2.replace("-0.75002282127454D+02",
                                                         "-0.74990000000000D+02")))
        code, out, err = run(["collect", "--energy", "mp2", "--json"], work)
        if code != 0 or json.loads(out)["jobs"][0]["energy"] != -74.99:
            fail("mp2_two_lines_last", f"status {code}, {err!r}, {out[:300]!r}")
        scf = "SCF Done:  E(RHF) =  -74.9643287914"
        write(os.path.join(d, "job_0001.log"), water.replace(scf, scf.replace("-74.9643287914",
                                                                               "-0.17976931D+310")))
        expect("scf_beyond_a_double", run(["collect", "--all-failures"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.log: the scf energy of the last job step is "
               "beyond the range of a double, not an energy\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        # Two monomers whose logs hold the largest doubles: the sum overflows.
        write(os.path.join(d, "jobs.tsv"), manifest([("1", "1", 3, 0, 1), ("2", "2", 3, 0, 1)]))
        for n in (1, 2):
            write(os.path.join(d, f"job_{n:04d}.log"),
                  water.replace(scf, scf.replace("-74.9643287914", "-0.17976931D+309")))
            write(os.path.join(d, f"job_{n:04d}.gjf"), job_input(1))
        expect("scf_sum_overflows", run(["collect"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv: the sums of order 1 overflow: energies this large "
               "are not energies of jobs\n")
        os.remove(os.path.join(d, "job_0002.log"))
        os.remove(os.path.join(d, "job_0002.gjf"))
        write(os.path.join(d, "job_0001.log"), water)
        write(os.path.join(d, "jobs.tsv"), manifest([("1", "1", 3, 0, 1)]))
        expect("status_done", run(["status"], work), 0,
               "done             1  1\nfailed           0\nrunning          0\nnot started      0\n", "")
        os.remove(os.path.join(d, "job_0001.log"))
        expect("status_not_started", run(["status"], work), 1,
               "done             0\nfailed           0\nrunning          0\nnot started      1  1\n", "")
        # A folder whose name holds a control character is shown with a C
        # escape, so that it cannot move the terminal's cursor.
        odd = os.path.join(work, "odd\x1b[2Jdir")
        os.mkdir(odd)
        write(os.path.join(odd, "jobs.tsv"), manifest([("1", "1", 3, 0, 1)]))
        if not not_under_wine("escaped_folder"):
            write(os.path.join(odd, "job_0001.gjf"), job_input(1))
            expect("escaped_folder", run(["collect", "--all-failures", "odd\x1b[2Jdir"], work), 2, "",
                   'quindrelax-mbe: job 1: no log: neither "odd\\033[2Jdir/job_0001.log" nor '
                   '"odd\\033[2Jdir/job_0001.out" exists\n'
                   "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        expect("no_manifest", run(["status", "elsewhere"], work), 2, "",
               "quindrelax-mbe: elsewhere/jobs.tsv: cannot be read: No such file or directory\n")


# sums

TRIMER = [("1", "1", 3, 0, 1), ("2", "2", 3, 0, 1), ("3", "3", 3, 0, 1),
          ("1,2", "1,2", 6, 0, 1), ("1,3", "1,3", 6, 0, 1), ("2,3", "2,3", 6, 0, 1),
          ("1,2,3", "1,2,3", 9, 0, 1)]
TRIMER_ENERGIES = ["-74.9643287914", "-74.9643287914", "-74.9643287914",
                   "-149.9362011010", "-149.9311023111", "-149.9329541200", "-224.9011923456"]


def group_sums():
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        write(os.path.join(d, "jobs.tsv"), manifest(TRIMER, order=3))
        energies = "# job energy\n" + "".join(
            f"{n}\t{e}\n" for n, e in enumerate(TRIMER_ENERGIES, 1))
        write(os.path.join(work, "e.txt"), energies)
        table = (
            "# quindrelax-mbe collect mbe: 7 jobs, energies of e.txt, bsse=nocp, order=3\n"
            "order    total_hartree  increment_hartree  interaction_hartree  "
            "interaction_kj_per_mol  interaction_kcal_per_mol\n"
            "    1  -224.8929863742    -224.8929863742         0.0000000000"
            "                0.000000                  0.000000\n"
            "    2  -224.9072711579      -0.0142847837        -0.0142847837"
            "              -37.504694                 -8.963837\n"
            "    3  -224.9011923456       0.0060788123        -0.0082059714"
            "              -21.544775                 -5.149325\n")
        expect("table", run(["collect", "--energies", "e.txt"], work), 0, table, "")
        code, out, err = run(["collect", "--energies", "e.txt", "--json"], work)
        expect("json", (code, "", err), 0, "", "")
        doc = json.loads(out)
        totals = [o["total"] for o in doc["orders"]]
        if [o["order"] for o in doc["orders"]] != [1, 2, 3] or \
                [f"{t:.10f}" for t in totals] != ["-224.8929863742", "-224.9072711579", "-224.9011923456"] \
                or doc["failures"] != [] or doc["jobs"][3] != {"job": 4, "energy": -149.936201101,
                                                               "source": "e.txt:5"}:
            fail("json", out)
        if '"total": -224.89298637420001' not in out:
            fail("json_17_digits", out)
        # Every figure of the table, in the JSON document too: the increment
        # and the interaction energy of each order in hartree, kJ/mol and
        # kcal/mol, to the digits the table shows.
        shown = [line.split() for line in table.splitlines()[2:]]
        for o, row in zip(doc["orders"], shown):
            figures = [f"{o['total']:.10f}", f"{o['increment']:.10f}",
                       f"{o['interaction']['hartree']:.10f}",
                       f"{o['interaction']['kj_per_mol']:.6f}",
                       f"{o['interaction']['kcal_per_mol']:.6f}"]
            if figures != row[1:]:
                fail("json_every_figure", f"order {o['order']}: JSON {figures}, table {row[1:]}")
        # The energies file of another system, its lines ended in CR LF.
        write(os.path.join(work, "crlf.txt"), energies.replace("\n", "\r\n"))
        expect("energies_crlf", run(["collect", "--energies", "crlf.txt"], work), 0,
               table.replace("e.txt", "crlf.txt"), "")
        bad = [
            ("twice", energies + "3 -1.0\n", "e.txt:9: job 3 is given twice (first on line 4)"),
            ("unknown_job", energies + "8 -1.0\n", "e.txt:9: job 8 is not in jobs.tsv (jobs 1 to 7)"),
            ("three_columns", "1 -1.0 2\n", "e.txt:1: expected two columns, a job number and its "
             "energy in hartree"),
            ("not_a_number", "1 abc\n", "e.txt:1: \"abc\" is not an energy"),
            ("escape_in_word", "1 \x1b[2J\n", "e.txt:1: \"\\033[2J\" is not an energy"),
            ("not_a_job", "x -1.0\n", "e.txt:1: \"x\" is not a job number"),
            ("job_with_letters", "12abc -76.1\n", "e.txt:1: \"12abc\" is not a job number"),
            ("job_with_a_point", "3.0 -76.1\n", "e.txt:1: \"3.0\" is not a job number"),
            ("two_signs", "1 +-76\n", "e.txt:1: \"+-76\" is not an energy"),
            ("minus_twice", "1 --76\n", "e.txt:1: \"--76\" is not an energy"),
            ("two_points", "1 1..2\n", "e.txt:1: \"1..2\" is not an energy"),
            ("exponent_without_digits", "1 76D\n", "e.txt:1: \"76D\" is not an energy"),
            ("nan", "1 nan\n", "e.txt:1: \"nan\" is not an energy"),
            ("infinity", "1 -inf\n", "e.txt:1: \"-inf\" is not an energy"),
            ("beyond_a_double", "1 -1e999\n", "e.txt:1: \"-1e999\" is beyond the range of a "
             "double, not an energy"),
        ]
        for name, text, message in bad:
            write(os.path.join(work, "e.txt"), text)
            expect(name, run(["collect", "--energies", "e.txt"], work), 2, "",
                   f"quindrelax-mbe: {message}\n")
        write(os.path.join(work, "e.txt"), "".join(energies.splitlines(keepends=True)[:6]))
        expect("missing_jobs", run(["collect", "--all-failures", "--energies", "e.txt"], work), 2, "",
               "quindrelax-mbe: job 6: not in e.txt\nquindrelax-mbe: job 7: not in e.txt\n"
               "quindrelax-mbe: 2 of 7 jobs failed: no totals\n")
        expect("no_energies_file", run(["collect", "--energies", "none.txt"], work), 2, "",
               "quindrelax-mbe: none.txt: cannot be read: No such file or directory\n")

        # Energies that make the sums overflow: refused, the order named, and
        # the JSON document JSON still, with no orders.
        overflow = "quindrelax-mbe: mbe/jobs.tsv: the sums of order 1 overflow: energies this " \
                   "large are not energies of jobs\n"
        for name, values in (("huge", ["1.7e308"] * 7),
                             ("huge_cancelling", ["1e308", "1e308", "-1e308"] + ["-1"] * 4),
                             ("fortran_huge", ["-0.17976931D+309"] * 7)):
            write(os.path.join(work, "e.txt"), "".join(f"{n} {v}\n" for n, v in enumerate(values, 1)))
            expect(name, run(["collect", "--energies", "e.txt"], work), 2, "", overflow)
            code, out, err = run(["collect", "--energies", "e.txt", "--json"], work)
            expect(name + "_json", (code, "", err), 2, "", overflow)
            try:
                doc = json.loads(out)
                if doc["orders"] != [] or "overflow" not in doc["error"] or len(doc["jobs"]) != 7:
                    fail(name + "_json", out)
            except ValueError as e:
                fail(name + "_json", f"not JSON ({e}): {out!r}")


# routes

def route_input(route):
    return f"%chk=job.chk\n{route}\n\nwater\n\n0 1\nO 0 0 0\nH 0 0 1\nH 0 1 0\n\n"


# (route of the job file, real log, the kind the route asks for, the value
# as the log prints it)
ROUTES = [
    ("#P MP2/STO-3G Density Pop=(Full,NaturalOrbitals)", "cclib_g16_water_mp2.log", "mp2",
     -75.002282127454),
    ("#P MP4(SDQ)/STO-3G Density Pop=(Full,NaturalOrbitals)", "cclib_g16_water_mp4sdq.log",
     "mp4(sdq)", -75.016013656),
    ("#P CCSD(T)/STO-3G", "cclib_g16_water_ccsdt.log", "ccsd(t)", -75.017760422),
    ("#P CCSD/STO-3G", "cclib_g09_water_ccsd.log", "CCSD", -75.0176836),
    ("#p hf/sto-3g", "cclib_g16_water_mp2.log", "scf", -74.9643287914),
]


def group_routes():
    """Without --energy, the kind of energy the route of the job files asks
    for: the MP2 of an MP2 route, not its SCF."""
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        write(os.path.join(d, "jobs.tsv"), manifest([("1", "1", 3, 0, 1)]))
        for route, log, kind, value in ROUTES:
            write(os.path.join(d, "job_0001.gjf"), route_input(route))
            write(os.path.join(d, "job_0001.log"), log_text(log))
            code, out, err = run(["collect", "--json"], work)
            try:
                doc = json.loads(out)
            except ValueError:
                doc = {}
            if code != 0 or doc.get("energy") != kind or \
                    [j["energy"] for j in doc.get("jobs", [])] != [value]:
                fail(f"route {route}", f"status {code}, {err!r}, {out[:400]!r}")
            code, out, err = run(["collect"], work)
            method = route.split()[1].split("/")[0]
            if code != 0 or not out.startswith(f"# quindrelax-mbe collect mbe: 1 jobs, {kind} "
                                               f"energies of the logs (the route's {method}), "):
                fail(f"route table {route}", f"status {code}, {err!r}, {out[:300]!r}")
        # --energy says otherwise: the SCF energy of the MP2 log.
        write(os.path.join(d, "job_0001.gjf"), route_input(ROUTES[0][0]))
        write(os.path.join(d, "job_0001.log"), log_text(ROUTES[0][1]))
        code, out, _ = run(["collect", "--json", "--energy", "scf"], work)
        if code != 0 or json.loads(out)["jobs"][0]["energy"] != -74.9643287914:
            fail("energy_given", out)
        # A log without the energy its route asks for: a named failure.
        write(os.path.join(d, "job_0001.log"), log_text("cclib_g16_water_hf_solvent_ipcm.log"))
        expect("route_energy_missing", run(["collect", "--all-failures"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.log: no mp2 energy in the last job step\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        # Routes that do not decide it: refused before a log is read.
        for route, why in (
                ("#p oniom(b3lyp/6-31g(d):pm6)", "ONIOM mixes the energies of its layers"),
                ("#p CBS-QB3", "a composite method's energy is a sum of several computations"),
                ("#p mp2/6-31g ccsd", "the route names two methods, mp2 and ccsd")):
            write(os.path.join(d, "job_0001.gjf"), route_input(route))
            expect(f"refused {route}", run(["collect"], work), 2, "",
                   f"quindrelax-mbe: mbe/job_0001.gjf: the route '{route}' does not decide the "
                   f"energy to read: {why}: say --energy KEY (scf, mp2, ccsd(t), ... or a key of "
                   "the summary archive)\n")
            # Said with --energy, the log is read.
            expect(f"said {route}", run(["collect", "--energy", "scf"], work), 0, None, "")


def group_levels():
    """A folder of levels: each job's energy the one its own level's route
    asks for (the MP2 level's EUMP2, the HF level's SCF Done), summed with
    each order's increment at its level's method."""
    mp2, scf = ROUTES[0][3], ROUTES[-1][3]
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        # Two monomers: alone at MP2, then the pair and its monomers at HF
        # (every job's log the water's, its row a water's).
        rows = [("1", "mp2.gjf"), ("2", "mp2.gjf"), ("1", "hf.gjf"), ("2", "hf.gjf"),
                ("1,2", "hf.gjf")]
        body = "".join(f"{n}\tjob_{n:04d}.gjf\t{m}\t{m}\t3\t0\t1\t10\tH2O\t{level}\n"
                       for n, (m, level) in enumerate(rows, 1))
        write(os.path.join(d, "jobs.tsv"),
              "# quindrelax-mbe 1.0.0 order=2 bsse=nocp cutoff=none added=0 "
              f"levels=1:mp2.gjf,2:hf.gjf rows={len(rows)} digest={digest(body)}\n" +
              HEADER.rstrip("\n") + "\tlevel\n" + body)
        for n, (_, level) in enumerate(rows, 1):
            write(os.path.join(d, f"job_{n:04d}.gjf"),
                  route_input(ROUTES[0][0] if level == "mp2.gjf" else ROUTES[-1][0]))
            write(os.path.join(d, f"job_{n:04d}.log"), log_text(WATER))
        code, out, err = run(["collect", "--json"], work)
        try:
            doc = json.loads(out)
        except ValueError:
            doc = {}
        if code != 0 or doc.get("energy") != "mp2.gjf: mp2, hf.gjf: scf" or \
                [j["energy"] for j in doc.get("jobs", [])] != [mp2, mp2, scf, scf, scf]:
            fail("levels", f"status {code}, {err!r}, {out[:600]!r}")
        else:
            totals = [o["total"] for o in doc["orders"]]
            # Through 1: the monomers at MP2; through 2: and the pair's
            # increment at HF.
            expected = [2 * mp2, 2 * mp2 + (scf - scf - scf)]  # the pair less its two monomers
            if any(abs(a - b) > 1e-9 for a, b in zip(totals, expected)) or len(totals) != 2:
                fail("levels totals", f"{totals}, expected {expected}")
        code, out, err = run(["collect"], work)
        if code != 0 or not out.startswith(
                "# quindrelax-mbe collect mbe: 5 jobs, energies of the logs by each level's route "
                "(mp2.gjf: mp2, hf.gjf: scf), levels=1:mp2.gjf,2:hf.gjf, bsse=nocp, order=2\n"):
            fail("levels table", f"status {code}, {err!r}, {out[:300]!r}")
        expect("levels energy given", run(["collect", "--energy", "scf"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv: holds jobs of 2 methods, whose energies one "
               "--energy cannot name: leave out --energy: each level's route decides its energy\n")
        code, out, err = run(["status"], work)
        if code != 0 or not out.startswith("done             5  1-5\n"):
            fail("levels status", f"status {code}, {err!r}, {out!r}")
        # While the pair runs at HF: order 1 (the monomers at MP2) is there,
        # order 2 waits for it.
        os.remove(os.path.join(d, "job_0005.log"))
        code, out, err = run(["collect", "--partial", "--json"], work)
        doc = json.loads(out) if code == 1 else {}
        if [o["order"] for o in doc.get("orders", [])] != [1] or \
                abs(doc["orders"][0]["total"] - 2 * mp2) > 1e-9 or \
                doc.get("left_out") != [{"order": 2, "count": 1, "jobs": "5"}] or \
                err != "quindrelax-mbe: order 2 left out: 1 job (5) not collected yet\n":
            fail("levels partial", f"status {code}, {err!r}, {out[:600]!r}")
        # An HF monomer still to come holds order 2 back too, an MP2 one
        # both orders.
        os.remove(os.path.join(d, "job_0003.log"))
        code, out, err = run(["collect", "--partial"], work)
        if code != 1 or err != "quindrelax-mbe: order 2 left out: 2 jobs (3,5) not collected yet\n":
            fail("levels partial hf", f"status {code}, {err!r}, {out[:600]!r}")
        os.remove(os.path.join(d, "job_0001.log"))
        expect("levels partial mp2", run(["collect", "--partial"], work), 1, "",
               "quindrelax-mbe: order 1 left out: 1 job (1) not collected yet\n"
               "quindrelax-mbe: order 2 left out: 2 jobs (3,5) not collected yet\n")


# watching

def group_watching():
    """While the jobs run: collect --partial, failures grouped by reason,
    status --json."""
    water = log_text(WATER)
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        sets = ["1", "2", "3", "1,2", "1,3", "2,3", "1,2,3"]
        write(os.path.join(d, "jobs.tsv"), manifest([(m, m, 3, 0, 1) for m in sets], order=3))
        for n in range(1, 8):
            write(os.path.join(d, f"job_{n:04d}.gjf"), job_input(1))

        def logs(jobs):
            for n in range(1, 8):
                path = os.path.join(d, f"job_{n:04d}.log")
                if n in jobs:
                    write(path, water)
                elif os.path.exists(path):
                    os.remove(path)
        logs({1, 2, 3})
        code, out, err = run(["collect", "--partial"], work)
        expect("partial_monomers", (code, "", err), 1, "",
               "quindrelax-mbe: order 2 left out: 3 jobs (4-6) not collected yet\n"
               "quindrelax-mbe: order 3 left out: 1 job (7) not collected yet\n")
        rows = out.splitlines()
        if len(rows) != 3 or not rows[2].startswith("    1  -224.8929863742"):
            fail("partial_monomers_table", out)
        logs({1, 2, 3, 4, 5, 6})
        code, out, err = run(["collect", "--partial"], work)
        expect("partial_pairs", (code, "", err), 1, "",
               "quindrelax-mbe: order 3 left out: 1 job (7) not collected yet\n")
        if [r.split()[0] for r in out.splitlines()[2:]] != ["1", "2"]:
            fail("partial_pairs_table", out)
        code, out, err = run(["collect", "--partial", "--json"], work)
        doc = json.loads(out)
        if code != 1 or [o["order"] for o in doc["orders"]] != [1, 2] or \
                doc["left_out"] != [{"order": 3, "count": 1, "jobs": "7"}]:
            fail("partial_json", out)
        # A monomer still running: no order is whole.
        logs({1, 2, 4, 5, 6, 7})
        write(os.path.join(d, "job_0003.log"), "".join(water.splitlines(keepends=True)[:300]))
        expect("partial_none", run(["collect", "--partial"], work), 1, "",
               "quindrelax-mbe: order 1 left out: 1 job (3) not collected yet\n"
               "quindrelax-mbe: order 2 left out: it needs the orders below it\n"
               "quindrelax-mbe: order 3 left out: it needs the orders below it\n")
        # Without --partial a job still to run fails the totals, as before.
        code, _, _ = run(["collect"], work)
        if code != 2:
            fail("not_partial", f"status {code}")
        logs(set(range(1, 8)))
        code, out, err = run(["collect", "--partial"], work)
        expect("partial_all", (code, "", err), 0, "", "")
        if [r.split()[0] for r in out.splitlines()[2:]] != ["1", "2", "3"]:
            fail("partial_all_table", out)
        # A failure is a failure with --partial too.
        write(os.path.join(d, "job_0002.log"), "".join(water.splitlines(keepends=True)[:120]) + L301)
        code, out, err = run(["collect", "--partial"], work)
        if code != 2 or out or "no totals" not in err:
            fail("partial_failure", f"status {code}, {out!r}, {err!r}")

        # status --json: the counts and ranges of each state, every failure.
        os.remove(os.path.join(d, "job_0005.log"))
        write(os.path.join(d, "job_0006.log"), "".join(water.splitlines(keepends=True)[:300]))
        code, out, err = run(["status", "--json"], work)
        doc = json.loads(out)
        states = {k: (v["count"], v["jobs"]) for k, v in doc["states"].items()}
        if code != 2 or err or states != {"done": (4, "1,3-4,7"), "failed": (1, "2"),
                                          "running": (1, "6"), "not_started": (1, "5")} \
                or doc["jobs"] != 7 or doc["folder"] != "mbe" \
                or [(f["job"], f["reason"]) for f in doc["failures"]] != \
                [(2, "Error termination in l301: The combination of multiplicity  1 and  17 "
                  "electrons is impossible.")] \
                or not doc["failures"][0]["why"].startswith("mbe/job_0002.log: Error"):
            fail("status_json", out)
        # collect's document says what it sums.
        write(os.path.join(d, "job_0002.log"), water)
        write(os.path.join(d, "job_0005.log"), water)
        write(os.path.join(d, "job_0006.log"), water)
        doc = json.loads(run(["collect", "--json"], work)[1])
        if (doc["folder"], doc["bsse"], doc["order"], doc["energy"]) != ("mbe", "nocp", 3, "scf"):
            fail("collect_json_header", str(doc)[:300])

    # 25 jobs failing for one reason: one line for the reason, 20 jobs, a
    # count of the rest; --all-failures every one.
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        write(os.path.join(d, "jobs.tsv"), manifest([(str(n), str(n), 3, 0, 1) for n in range(1, 26)]))
        for n in range(1, 26):
            write(os.path.join(d, f"job_{n:04d}.gjf"), job_input(1))
            write(os.path.join(d, f"job_{n:04d}.log"), "".join(water.splitlines(keepends=True)[:120]) + L301)
        write(os.path.join(d, "job_0025.log"), water.replace("NAtoms=      3", "NAtoms=      9", 1))
        why = "Error termination in l301: The combination of multiplicity  1 and  17 electrons is impossible."
        examples = "".join(f"job {n}: mbe/job_{n:04d}.log: {why}\n" for n in range(1, 21))
        grouped = (f"24 jobs (1-24): {why}\n"
                   "1 job (25): has 9 atoms, jobs.tsv has 3 (a log of another job?)\n" + examples +
                   "and 5 more (--all-failures lists every job)\n")
        expect("grouped_collect", run(["collect"], work), 2, "",
               "".join(f"quindrelax-mbe: {line}\n" for line in grouped.splitlines()) +
               "quindrelax-mbe: 25 of 25 jobs failed: no totals\n")
        expect("grouped_status", run(["status"], work), 2,
               "done             0\nfailed          25  1-25\nrunning          0\n"
               "not started      0\n" + grouped, "")
        code, _, err = run(["collect", "--all-failures"], work)
        if code != 2 or err.count("\n") != 26 or "job 25: mbe/job_0025.log: has 9 atoms" not in err:
            fail("all_failures", err)


# edited

def water_cluster(count, seed):
    """count waters on a cubic lattice of 2.9 A, each turned at random until
    no two atoms of different waters are closer than 1.6 A: (label, x, y,
    z) per atom, three per water."""
    import math
    import random
    rng = random.Random(seed)
    shape = [(0.0, 0.0, 0.0), (0.7572, 0.5865, 0.0), (-0.7572, 0.5865, 0.0)]
    placed = []
    for n in range(count):
        site = (2.9 * (n % 3), 2.9 * ((n // 3) % 2), 2.9 * (n // 6))
        for _ in range(1000):
            a, b = rng.uniform(0, 2 * math.pi), rng.uniform(0, 2 * math.pi)
            turned = [(site[0] + x * math.cos(a) - y * math.sin(a) * math.cos(b),
                       site[1] + x * math.sin(a) + y * math.cos(a) * math.cos(b),
                       site[2] + y * math.sin(b) + z) for x, y, z in shape]
            if all(math.dist(p, q) > 1.6 for other in placed for p in turned for q in other):
                break
        placed.append(turned)
    return placed


def write_waters(work, waters, args):
    """write with the answers that make each water a fragment."""
    lines = ["#p hf/sto-3g", "", "waters", "", "0 1"]
    for water in waters:
        for label, (x, y, z) in zip("OHH", water):
            lines.append(f" {label}  {x:14.8f} {y:14.8f} {z:14.8f}")
    write(os.path.join(work, "system.gjf"), "\n".join(lines) + "\n\n")
    write(os.path.join(work, "template.gjf"), "#p hf/sto-3g\n\nmany-body job\n\n0 1\n[GEOMETRY]\n\n")
    answers = "system.gjf\n" + str(len(waters)) + "\n" + \
        "".join(f"{3 * n + 1}-{3 * n + 3}\n" for n in range(len(waters)))
    write(os.path.join(work, "answers.txt"), answers)
    with open(os.path.join(work, "answers.txt"), "rb") as f:
        code, out, err = driver.run([ARGS.mbe, "write"] + args, work, f)
    return code, out.decode(), err.decode()


def manifest_rows(path):
    with open(path) as f:
        lines = f.read().split("\n")
    return lines[0], [line.split("\t") for line in lines[2:] if line]


def rewritten(path, first, rows):
    """jobs.tsv with other rows, and its first line made to fit them (rows=
    and digest=), as an editor that knows the format would leave it."""
    body = "".join("\t".join(r) + "\n" for r in rows)
    words = [w for w in first.split() if not w.startswith(("rows=", "digest="))]
    write(path, " ".join(words) + f" rows={len(rows)} digest={digest(body)}\n" + HEADER + body)


def group_edited():
    """The red team's manifests: growing cutoffs against model energies, and
    manifests cut or edited."""
    with tempfile.TemporaryDirectory() as work:
        # 12 waters, trimers within 3.5 A, pairs within 2.0 A: the trimers
        # bring their pairs. Each job's energy a sum of model terms over its
        # monomers; the total through 3 must be the terms of the kept sets.
        waters = water_cluster(12, seed=31)
        code, out, err = write_waters(work, waters, ["--order", "3", "--cutoff", "2.0,3.5"])
        if code != 0:
            fail("write_growing", f"status {code}, {err!r}")
            return
        first, rows = manifest_rows(os.path.join(work, "mbe", "jobs.tsv"))
        sets = [tuple(int(m) for m in r[2].split(",")) for r in rows]
        added = int(first.split("added=")[1].split()[0])
        if added == 0 or "added as subsets of kept sets" not in out:
            fail("write_growing_added", f"{first!r} {out!r}")
        import itertools
        import random
        rng = random.Random(5)
        term = {}
        for k in (1, 2, 3):
            for s in itertools.combinations(range(1, 13), k):
                term[s] = -76.0 if k == 1 else (-0.005 if k == 2 else 0.001) * (1 + rng.random())
        energies = "".join(f"{n} {sum(term[u] for k in range(1, len(s) + 1) for u in itertools.combinations(s, k))!r}\n"
                           for n, s in enumerate(sets, 1))
        write(os.path.join(work, "e.txt"), energies)
        code, out, err = run(["collect", "--json", "--energies", "e.txt"], work)
        totals = [o["total"] for o in json.loads(out)["orders"]] if code == 0 else []
        import math
        model = [math.fsum(term[s] for s in set(sets) if len(s) <= n) for n in (1, 2, 3)]
        if code != 0 or len(totals) != 3 or max(abs(a - b) for a, b in zip(totals, model)) > 1e-9:
            fail("growing_cutoffs_model", f"status {code}, {err!r}, totals {totals}, model {model}")
        print(f"12 waters, --cutoff 2.0,3.5: {added} sets added, totals {totals}, model {model}")

        path = os.path.join(work, "mbe", "jobs.tsv")
        with open(path) as f:
            whole = f.read()
        lines = whole.split("\n")
        # The last row cut (head -n -1).
        write(path, "\n".join(lines[:-2]) + "\n")
        expect("cut_by_its_last_line", run(["status"], work), 2, "",
               f"quindrelax-mbe: mbe/jobs.tsv:{len(rows) + 2}: {len(rows) - 1} rows, where the "
               f"first line says rows={len(rows)} (cut short, or edited); write the jobs again, "
               "or restore jobs.tsv as write made it\n")
        # A row's formula cut.
        write(path, whole.replace("\tH2O\n", "\tH2\n", 1))
        code, _, err = run(["collect", "--energies", "e.txt"], work)
        if code != 2 or "the rows are not those of digest=" not in err:
            fail("formula_cut", f"status {code}, {err!r}")
        # A trimer within the cutoff removed (its subsets stay, so the sets
        # are still closed) and the first line made to fit: the geometry of
        # the job files tells.
        trimer = next(i for i, r in enumerate(rows) if len(r[2].split(",")) == 3)
        kept = [list(r) for i, r in enumerate(rows) if i != trimer]
        for n, r in enumerate(kept, 1):
            r[0], r[1] = str(n), f"job_{n:04d}.gjf"
        rewritten(path, first, kept)
        code, _, err = run(["status"], work)
        if code != 2 or "lie within cutoff=2.0,3.5 by the atoms of their job files, but no job " \
                        "holds them" not in err:
            fail("trimer_removed", f"status {code}, {err!r}")
        # The first line's cutoffs edited: the rows hold sets beyond them.
        write(path, whole.replace("cutoff=2.0,3.5", "cutoff=2.0,3.0", 1))
        code, _, err = run(["status"], work)
        if code != 2 or "which are not within cutoff=2.0,3.0 by the atoms of their job files" \
                not in err:
            fail("cutoff_edited", f"status {code}, {err!r}")
        write(path, whole)
        expect("restored", run(["collect", "--energies", "e.txt"], work), 0, None, "")

    with tempfile.TemporaryDirectory() as work:
        # vmfc without cutoffs: the 7 rows of the last basis dropped, the
        # first line made to fit, and cutoff=none says a trimer is missing.
        code, _, err = write_waters(work, water_cluster(3, seed=3), ["--order", "3", "--bsse", "vmfc"])
        path = os.path.join(work, "mbe", "jobs.tsv")
        first, rows = manifest_rows(path)
        write(path, open(path).read().rsplit("\n", 8)[0] + "\n")
        expect("vmfc_last_basis_dropped", run(["status"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv:15: 12 rows, where the first line says rows=19 (cut "
               "short, or edited); write the jobs again, or restore jobs.tsv as write made it\n")
        rewritten(path, first, rows[:12])
        expect("vmfc_last_basis_dropped_and_hidden", run(["status"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv:1: the 3 monomers make 1 set of 3 (cutoff=none "
               "keeps them all), the rows hold 0; write the jobs again, or restore jobs.tsv as "
               "write made it\n")


# bounded

def peak_run(args, folder):
    """Runs the program in a Python of its own, whose children's peak is the
    program's: (status, standard output, standard error, peak KiB)."""
    probe = ("import resource, subprocess, sys\n"
             "p = subprocess.run(sys.argv[1:], capture_output=True, timeout=600)\n"
             "sys.stdout.write(repr((p.returncode, p.stdout.decode('latin-1'), "
             "p.stderr.decode('latin-1'), "
             "resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)))\n")
    p = subprocess.run([sys.executable, "-c", probe] + ARGS.emulator.split() + [ARGS.mbe] + args,
                       cwd=folder, capture_output=True, timeout=900)
    return eval(p.stdout.decode())  # noqa: S307 (the probe's own repr)


LARGE_LOG_BYTES = 300 * 1024 * 1024
PEAK_BOUND_KIB = 64 * 1024


def group_bounded():
    if ARGS.platform == "windows":
        print("not run under Wine: bounded: FIFOs and /dev/zero are POSIX's")
        return
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        write(os.path.join(d, "jobs.tsv"), manifest([(str(n), str(n), 3, 0, 1) for n in (1, 2, 3)],
                                                    order=1))
        for n in (1, 2, 3):
            write(os.path.join(d, f"job_{n:04d}.gjf"), job_input(1))
        os.mkfifo(os.path.join(d, "job_0001.log"))
        os.symlink("/dev/zero", os.path.join(d, "job_0002.log"))
        # A log of 300 MB: the real log with its SCF cycles repeated and a
        # line of 1 MB in it (skipped), its end as it was.
        water = log_text(WATER).splitlines(keepends=True)
        end = next(i for i, line in enumerate(water) if "SCF Done" in line)
        block = "".join(water[end - 40:end])
        with open(os.path.join(d, "job_0003.log"), "w", encoding="latin-1", newline="") as f:
            f.write("".join(water[:end]))
            f.write(" " + "x" * (1 << 20) + "\n")
            written = 0
            while written < LARGE_LOG_BYTES:
                f.write(block * 1000)
                written += len(block) * 1000
            f.write("".join(water[end:]))
        not_regular = ("not a regular file (a FIFO, a device, or a link to one), not a log")
        why = [f"mbe/job_0001.log: {not_regular}", f"mbe/job_0002.log: {not_regular}"]
        status_out = ("done             1  3\nfailed           2  1-2\nrunning          0\n"
                      "not started      0\n" + "".join(f"job {n}: {w}\n" for n, w in enumerate(why, 1)))
        code, out, err, peak = peak_run(["status", "--all-failures"], work)
        expect("status_fifo_zero_large", (code, out, err), 2, status_out, "")
        collect_err = "".join(f"quindrelax-mbe: job {n}: {w}\n" for n, w in enumerate(why, 1)) + \
            "quindrelax-mbe: 2 of 3 jobs failed: no totals\n"
        code, out, err, collect_peak = peak_run(["collect", "--all-failures"], work)
        expect("collect_fifo_zero_large", (code, out, err), 2, "", collect_err)
        print(f"status and collect on a log of {LARGE_LOG_BYTES >> 20} MiB, a FIFO and /dev/zero: "
              f"peaks {peak} KiB and {collect_peak} KiB")
        if max(peak, collect_peak) > PEAK_BOUND_KIB:
            fail("bounded_memory", f"peaks {peak} and {collect_peak} KiB, above {PEAK_BOUND_KIB}")
        # Only the large log: its energy is the real one, read past the
        # skipped line.
        for n in (1, 2):
            os.remove(os.path.join(d, f"job_{n:04d}.log"))
            write(os.path.join(d, f"job_{n:04d}.log"), log_text(WATER))
        code, out, err = run(["collect", "--json"], work)
        if code != 0 or [j["energy"] for j in json.loads(out)["jobs"]] != [-74.9643287914] * 3:
            fail("large_log_energy", f"status {code}, {err!r}, {out[:300]!r}")
        # --energies names a FIFO or a device: refused at once.
        os.mkfifo(os.path.join(work, "energies.fifo"))
        for name in ("/dev/zero", "energies.fifo"):
            expect(f"energies_{name}", run(["collect", "--energies", name], work), 2, "",
                   f"quindrelax-mbe: {name}: cannot be read: not a regular file\n")
        write(os.path.join(work, "long.txt"), "1 -1.0\n2 " + "9" * 5000 + "\n3 -1.0\nx -1.0\n")
        expect("energies_long_line_counted", run(["collect", "--energies", "long.txt"], work), 2, "",
               "quindrelax-mbe: long.txt:4: \"x\" is not a job number\n")
        write(os.path.join(work, "long.txt"), "1 -1.0\n2 " + "9" * 5000 + "\n3 -1.0\n")
        expect("energies_long_line", run(["collect", "--energies", "long.txt"], work), 2, "",
               "quindrelax-mbe: long.txt: 1 line longer than 4096 characters, not lines of a job "
               "number and its energy\n")
        # jobs.tsv itself a FIFO.
        os.remove(os.path.join(d, "jobs.tsv"))
        os.mkfifo(os.path.join(d, "jobs.tsv"))
        expect("manifest_fifo", run(["status"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv: cannot be read: not a regular file\n")


# usage

def group_usage():
    hint = "Try 'quindrelax-mbe collect --help' for more information.\n"
    status_hint = "Try 'quindrelax-mbe status --help' for more information.\n"
    with tempfile.TemporaryDirectory() as work:
        expect("two_folders", run(["collect", "a", "b"], work), 64, "",
               "quindrelax-mbe: collect takes one folder\n" + hint)
        expect("unknown_option", run(["collect", "--bogus"], work), 64, "",
               "quindrelax-mbe: unrecognized option '--bogus'\n" + hint)
        expect("bad_kind", run(["collect", "--energy", "a=b"], work), 64, "",
               "quindrelax-mbe: invalid energy kind 'a=b': scf, mp2, ccsd(t) or a key of the "
               "summary archive\n" + hint)
        expect("energy_and_energies", run(["collect", "--energy", "mp2", "--energies", "e"], work),
               64, "", "quindrelax-mbe: --energy reads the logs; --energies takes the energies "
               "from a file\n" + hint)
        expect("status_two_folders", run(["status", "a", "b"], work), 64, "",
               "quindrelax-mbe: status takes one folder\n" + status_hint)
        for command in ("collect", "status"):
            code, out, err = run([command, "--help"], work)
            if code != 0 or not out.startswith(f"Usage: quindrelax-mbe {command} ") or err:
                fail(f"{command}_help", f"status {code}, {out[:80]!r}, {err!r}")
        expect("no_manifest", run(["collect"], work), 2, "",
               "quindrelax-mbe: mbe/jobs.tsv: cannot be read: No such file or directory\n")


# docs

def indented_block_after(text, marker):
    """The indented lines that follow the paragraph ending in marker."""
    rest = text[text.index(marker) + len(marker):].split("\n")[1:]
    while rest and not rest[0].startswith("    "):
        rest = rest[1:]
    block = []
    for line in rest:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block) + "\n"


def group_docs():
    with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("## Many-body energies: quindrelax-mbe collect"):]
    energies = indented_block_after(section, "energies of HF/STO-3G in `energies.txt`:")
    table = indented_block_after(section, "kJ/mol and\nkcal/mol:")
    with tempfile.TemporaryDirectory() as work:
        examples = os.path.join(ARGS.source, "examples")
        for name in ("water_trimer.gjf", "template.gjf", "answers.txt"):
            with open(os.path.join(examples, name), "rb") as f, \
                    open(os.path.join(work, name), "wb") as g:
                g.write(f.read())
        with open(os.path.join(work, "answers.txt"), "rb") as answers:
            code, _, err = driver.run([ARGS.mbe, "write", "--order", "3"], work, answers)
        if code != 0:
            fail("readme write", f"status {code}, {err!r}")
            return
        write(os.path.join(work, "energies.txt"), energies)
        expect("readme collect", run(["collect", "--energies", "energies.txt"], work), 0, table, "")


# cclib

def cclib_reading(path):
    """SCF, MP2, CCSD(T) energies in hartree (None where cclib has none), its
    verdict on the end of the log, the atom count, charge and multiplicity."""
    import cclib
    from cclib.parser import utils
    data = cclib.io.ccread(path)

    def last(name, column=None):
        values = getattr(data, name, None)
        if values is None or len(values) == 0:
            return None
        value = values[-1] if column is None else values[-1][column]
        return utils.convertor(float(value), "eV", "hartree")
    with open(path, encoding="latin-1") as f:
        has_triples = "CCSD(T)=" in f.read()
    # cclib's ccenergies holds the highest coupled-cluster level of a log:
    # compared where that is CCSD(T).
    return {"scf": last("scfenergies"), "mp2": last("mpenergies", 0),
            "ccsd(t)": last("ccenergies") if has_triples else None,
            "success": bool(data.metadata.get("success", False)),
            "natom": int(data.natom), "charge": int(data.charge), "mult": int(data.mult),
            "electrons": int(sum(data.atomnos)) - int(data.charge)}


def group_cclib():
    try:
        import cclib  # noqa: F401
    except ImportError:
        sys.exit(driver.unavailable("python3-cclib is not installed",
                                    "QUINDRELAX_MBE_REQUIRE_ORACLES"))
    folder = os.path.join(ARGS.source, "tests", "data", "gaussian-logs")
    names = sorted(n for n in os.listdir(folder) if n.endswith((".log", ".out")))
    largest = 0.0
    compared = 0
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            path = os.path.join(folder, name)
            ref = cclib_reading(path)
            d = os.path.join(work, name.replace(".", "_"))
            os.mkdir(d)
            write(os.path.join(d, "jobs.tsv"),
                  manifest([("1", "1", ref["natom"], ref["charge"], ref["mult"])],
                           electrons=[ref["electrons"]]))
            suffix = name.rsplit(".", 1)[1]
            write(os.path.join(d, "job_0001." + suffix), log_text(name))
            for kind in ("scf", "mp2", "ccsd(t)"):
                code, out, err = run(["collect", "--json", "--energy", kind, d], work)
                doc = json.loads(out)
                if ref[kind] is None:
                    if code != 2 or doc["jobs"]:
                        fail(f"{name} {kind}", f"cclib has none, collect: status {code}, {err!r}")
                    continue
                if code != 0:
                    fail(f"{name} {kind}", f"cclib {ref[kind]!r}, collect: status {code}, {err!r}")
                    continue
                ours = doc["jobs"][0]["energy"]
                diff = abs(ours - ref[kind])
                largest = max(largest, diff)
                compared += 1
                if diff > 1e-8:
                    fail(f"{name} {kind}", f"collect {ours!r}, cclib {ref[kind]!r}")
            if not ref["success"]:
                fail(name, "cclib finds no normal termination in a log that has one")
            # The log cut short: neither counts it as ended normally.
            lines = log_text(name).splitlines(keepends=True)
            cut = "".join(lines[:len(lines) * 2 // 3])
            write(os.path.join(d, "job_0001." + suffix), cut)
            write(os.path.join(work, "cut.log"), cut)
            try:
                cut_success = cclib_reading(os.path.join(work, "cut.log"))["success"]
            except Exception:  # cclib gives up on some cut logs: no success either
                cut_success = False
            code, _, _ = run(["status", d], work)
            if cut_success or code != 1:
                fail(f"{name} cut", f"cclib success {cut_success}, status exit {code}")
    # The logs of the failures group that end otherwise than normally: cclib
    # sees no success in those of one step either (a log with a line after
    # its normal termination, or with a step begun before the one before it
    # ended, is left out: cclib keeps the success of the last termination).
    with tempfile.TemporaryDirectory() as work:
        jobs = failure_folder(work)
        for n, (_, files, why, state, steps) in enumerate(jobs, 1):
            if state in ("running", "failed") and steps == 1 and "log" in files \
                    and "another job" not in why and "out" not in files \
                    and "(step " not in why and "job step " not in why:
                try:
                    success = cclib_reading(os.path.join(work, "mbe", f"job_{n:04d}.log"))["success"]
                except Exception:
                    success = False
                if success:
                    fail(f"made log {n}", f"cclib sees success where collect says: {why}")
    print(f"{compared} energies of {len(names)} logs compared with cclib; "
          f"largest difference {largest:.3e} hartree")


# checkpoints

def fchk_bytes(name):
    with open(os.path.join(ARGS.source, "tests", "data", "gaussian-fchk", name), "rb") as f:
        return f.read()


def fchk_entry(name, entry):
    """The value of a scalar real entry of a formatted checkpoint, read here
    from its text: the name in columns 1 to 40, the value after "R"."""
    for line in fchk_bytes(name).decode("latin-1").splitlines():
        if line[:40].rstrip() == entry and line[43] == "R":
            return float(line[44:])
    raise KeyError(entry)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def group_checkpoints():
    """Energies at full precision from formatted checkpoints beside the logs:
    taken where a job has one (the entry of the kind asked), checked against
    the log to its printed digits; a checkpoint of another job refused."""
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        # Three waters of order 1: jobs 1 and 2 with checkpoints, job 3 without.
        write(os.path.join(d, "jobs.tsv"), manifest([("1", "1", 3, 0, 1), ("2", "2", 3, 0, 1),
                                                     ("3", "3", 3, 0, 1)]))
        jobs = [("cclib_g16_water_mp2", True), ("cclib_g16_water_mp3", True),
                ("cclib_g16_water_ccsdt", False)]
        for n, (name, with_fchk) in enumerate(jobs, 1):
            write(os.path.join(d, f"job_{n:04d}.gjf"), route_input("#P MP2/STO-3G"))
            write(os.path.join(d, f"job_{n:04d}.log"), log_text(name + ".log"))
            if with_fchk:
                write_bytes(os.path.join(d, f"job_{n:04d}.fchk"), fchk_bytes(name + ".fchk"))
        expected = [fchk_entry("cclib_g16_water_mp2.fchk", "MP2 Energy"),
                    fchk_entry("cclib_g16_water_mp3.fchk", "MP2 Energy"),
                    -75.002282127453]  # the log's EUMP2, 14 digits
        code, out, err = run(["collect", "--json"], work)
        expect("json", (code, "", err), 0, "", "")
        doc = json.loads(out)
        if doc.get("from_checkpoints") != 2 or \
                [j["energy"] for j in doc["jobs"]] != expected or \
                [j["source"] for j in doc["jobs"]] != ["mbe/job_0001.fchk", "mbe/job_0002.fchk",
                                                       "mbe/job_0003.log"]:
            fail("json", out)
        if doc["orders"][0]["total"] != sum(expected) and \
                abs(doc["orders"][0]["total"] - math.fsum(expected)) > 1e-12:
            fail("json_total", out)
        if not out.startswith('{"folder": "mbe", "bsse": "nocp", "order": 1, "energy": "mp2", '
                              '"from_checkpoints": 2,\n'):
            fail("json_header", out)
        code, out, err = run(["collect"], work)
        expect("table", (code, out.splitlines()[0] if out else "", err), 0,
               "# quindrelax-mbe collect mbe: 3 jobs, mp2 energies of the logs (the route's MP2), "
               "2 of them from formatted checkpoints, bsse=nocp, order=1", "")
        # Another kind asked: the checkpoints' entry of that kind.
        code, out, err = run(["collect", "--json", "--energy", "scf"], work)
        doc = json.loads(out)
        if code != 0 or [j["energy"] for j in doc["jobs"]] != [
                fchk_entry("cclib_g16_water_mp2.fchk", "SCF Energy"),
                fchk_entry("cclib_g16_water_mp3.fchk", "SCF Energy"), -74.9643287914]:
            fail("scf", out)
        # The CCSD(T) job's MP3 from its checkpoint, with --energy mp3 (the
        # MP2 job has none: a failure).
        write_bytes(os.path.join(d, "job_0003.fchk"), fchk_bytes("cclib_g16_water_ccsdt.fchk"))
        code, out, err = run(["collect", "--json", "--energy", "mp3"], work)
        doc = json.loads(out)
        if code != 2 or doc.get("from_checkpoints") != 2 or \
                [f["job"] for f in doc["failures"]] != [1] or \
                [j["energy"] for j in doc["jobs"]] != [
                    fchk_entry("cclib_g16_water_mp3.fchk", "MP3 Energy"),
                    fchk_entry("cclib_g16_water_ccsdt.fchk", "MP3 Energy")]:
            fail("mp3", out)
        # An archive key: the checkpoint's entry of the same energy.
        code, out, err = run(["collect", "--json", "--energy", "CCSD(T)", "--all-failures"], work)
        doc = json.loads(out)
        if code != 2 or doc.get("from_checkpoints") != 1 or [j["energy"] for j in doc["jobs"]] != [
                fchk_entry("cclib_g16_water_ccsdt.fchk", "Cluster Energy with triples")]:
            fail("ccsd_t_key", out)
        # The same jobs without checkpoints: the report of the logs alone,
        # no word of checkpoints.
        for n in (1, 2, 3):
            os.rename(os.path.join(d, f"job_{n:04d}.fchk"), os.path.join(work, f"{n}.fchk"))
        code, out, _ = run(["collect", "--json"], work)
        if code != 0 or "checkpoint" in out or "fchk" in out:
            fail("no_checkpoints", out)
        code, out, _ = run(["collect"], work)
        if code != 0 or "checkpoint" in out:
            fail("no_checkpoints_table", out)
        for n in (1, 2, 3):
            os.rename(os.path.join(work, f"{n}.fchk"), os.path.join(d, f"job_{n:04d}.fchk"))

        # Checkpoints of other jobs: Gaussian 09's MP2 of the same water
        # (its MP2 3.3e-10 from the log's, whose unit is 1e-12); a checkpoint
        # of divinylbenzene; one cut short. Each a named failure.
        write_bytes(os.path.join(d, "job_0001.fchk"), fchk_bytes("cclib_g09_water_mp2.fchk"))
        write_bytes(os.path.join(d, "job_0002.fchk"), fchk_bytes("cclib_g16_dvb_sp.fchk"))
        cut = fchk_bytes("cclib_g16_water_ccsdt.fchk")
        write_bytes(os.path.join(d, "job_0003.fchk"), cut[:cut.index(b"Cartesian Gradient") + 100])
        expect("another_job", run(["collect", "--all-failures"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.fchk:116: \"MP2 Energy\" -7.500228212778517E+01 "
               "is not the mp2 energy of mbe/job_0001.log, -75.002282127454 to its last digit "
               "1e-12 (a checkpoint of another job?)\n"
               "quindrelax-mbe: job 2: mbe/job_0002.fchk: has 20 atoms, the log 3 (a checkpoint "
               "of another job?)\n"
               "quindrelax-mbe: job 3: mbe/job_0003.fchk:226: ends inside entry \"Cartesian "
               "Gradient\", 6 of its values missing\n"
               "quindrelax-mbe: 3 of 3 jobs failed: no totals\n")
        code, out, _ = run(["collect", "--json"], work)
        doc = json.loads(out)
        if code != 2 or [f["job"] for f in doc["failures"]] != [1, 2, 3] or doc["orders"]:
            fail("another_job_json", out)
        # Grouped by reason without --all-failures.
        code, _, err = run(["collect"], work)
        if code != 2 or "a formatted checkpoint whose energy is not the log's" not in err:
            fail("another_job_grouped", err)
        # A checkpoint of another charge (the job's own, its charge line
        # edited here to 1): named before its energies are looked at.
        own = fchk_bytes("cclib_g16_water_mp2.fchk")
        line = b"Charge                                     I                0\n"
        if line not in own:
            fail("charge_line", "the checkpoint has no charge line of that form")
        write_bytes(os.path.join(d, "job_0001.fchk"),
                    own.replace(line, line.replace(b"0\n", b"1\n")))
        code, _, err = run(["collect", "--all-failures"], work)
        if code != 2 or not err.startswith(
                "quindrelax-mbe: job 1: mbe/job_0001.fchk: has charge 1 multiplicity 1, jobs.tsv "
                "has charge 0 multiplicity 1 (a checkpoint of another job?)\n"):
            fail("another_charge", err)

    # A real checkpoint of another run of the job: Gaussian 09's
    # divinylbenzene checkpoint, made at a geometry 5e-6 angstrom from the
    # log's, its SCF energy 1.1e-9 from the log's, whose unit is 1e-9.
    with tempfile.TemporaryDirectory() as work:
        d = os.path.join(work, "mbe")
        os.mkdir(d)
        write(os.path.join(d, "jobs.tsv"),
              manifest([("1", "1", 20, 0, 1, "C10H10")], electrons=[70]))
        write(os.path.join(d, "job_0001.gjf"), route_input("#p b3lyp/sto-3g"))
        write(os.path.join(d, "job_0001.log"), log_text("cclib_g09_dvb_sp.out"))
        write_bytes(os.path.join(d, "job_0001.fchk"), fchk_bytes("cclib_g09_dvb_sp.fchk"))
        expect("another_run", run(["collect", "--all-failures"], work), 2, "",
               "quindrelax-mbe: job 1: mbe/job_0001.fchk:268: \"SCF Energy\" -3.823082665788634E+02 "
               "is not the scf energy of mbe/job_0001.log, -382.30826658 to its last digit 1e-09 "
               "(a checkpoint of another job?)\n"
               "quindrelax-mbe: 1 of 1 jobs failed: no totals\n")
        # Gaussian 16's, of the same run as its log, is taken.
        write(os.path.join(d, "job_0001.log"), log_text("cclib_g16_dvb_sp.out"))
        write_bytes(os.path.join(d, "job_0001.fchk"), fchk_bytes("cclib_g16_dvb_sp.fchk"))
        code, out, err = run(["collect", "--json"], work)
        doc = json.loads(out) if out else {}
        if code != 0 or doc.get("from_checkpoints") != 1 or \
                doc["jobs"][0]["energy"] != fchk_entry("cclib_g16_dvb_sp.fchk", "SCF Energy"):
            fail("same_run", f"{code} {err} {out}")


GROUPS = {"failures": group_failures, "sums": group_sums, "usage": group_usage,
          "docs": group_docs, "cclib": group_cclib, "bounded": group_bounded, "routes": group_routes,
          "watching": group_watching, "edited": group_edited, "checkpoints": group_checkpoints,
          "levels": group_levels}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", required=True)
    ARGS = driver.parse(parser, programs=["mbe"], groups=GROUPS, emulated=True)
    GROUPS[ARGS.group]()
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
