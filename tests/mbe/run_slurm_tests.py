#!/usr/bin/env python3
"""End-to-end tests of quindrelax-mbe slurm and of the script it writes,
run against the real binary in temporary folders.

    run_slurm_tests.py --mbe MBE [--source SOURCE_DIR] GROUP

GROUP is one of:
  command     options, the #SBATCH lines and the share of the tasks, the
              warnings of Link 0 lines, a script that exists, refusals, the
              example of README.md run as written
  shellcheck  bash -n and shellcheck on scripts of every kind of option
              (skipped, status 77, where shellcheck is absent; a failure
              then when QUINDRELAX_REQUIRE_SLURM is set)
  script      the script run by bash as Slurm runs a task: its share of
              the jobs, skipped logs, failures, scratch folders, quoting
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
from driver import fail  # noqa: E402
from slurm_support import FORMCHK_STAND_IN, STAND_IN, make_jobs, read_records, run, sbatch_lines  # noqa: E402

ARGS = None


def slurm(folder, *args):
    return run([ARGS.mbe, "slurm", *args], folder)


def script_of(folder):
    with open(os.path.join(folder, "jobs.sbatch"), encoding="utf-8") as f:
        return f.read()


HINT = b"Try 'quindrelax-mbe slurm --help' for more information.\n"
BASE = ["#SBATCH --job-name=quindrelax-mbe"]


# command

def group_command():
    # name, jobs, Link 0 lines, options, status, standard error, #SBATCH lines
    # after the job name, script lines expected
    more_cpus = "quindrelax-mbe: warning: m/job_0001.gjf:1: %nprocshared=8, but --cpus=4: " \
                "Gaussian would use more processors than Slurm gives it (and 2 more job files alike)\n"
    cases = [
        ("defaults", 25, "", [], 0, b"",
         ["#SBATCH --array=1-25", "#SBATCH --ntasks=1"], ['program=("g16")', "jobs=25",
                                                          "jobs_per_task=1", "width=4"]),
        ("every_option", 25, "%nprocshared=4\n%mem=7GB\n", ["--jobs-per-task", "4", "--max-running=2", "--cpus", "4",
                                  "--mem", "8G", "--time", "1-12:00:00", "--partition",
                                  "short,long", "--account", "chem.lab-1", "--program",
                                  "/opt/g16/g16  -p=4"], 0, b"",
         ["#SBATCH --array=1-7%2", "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=4",
          "#SBATCH --mem=8G", "#SBATCH --time=1-12:00:00", "#SBATCH --partition=short,long",
          "#SBATCH --account=chem.lab-1"],
         ['program=("/opt/g16/g16" "-p=4")', "jobs_per_task=4"]),
        ("just_over_a_thousand", 1001, "", [], 0, b"", ["#SBATCH --array=1-501",
                                                        "#SBATCH --ntasks=1"],
         ["jobs=1001", "jobs_per_task=2"]),
        ("ten_thousand", 10000, "", [], 0, b"", ["#SBATCH --array=1-1000", "#SBATCH --ntasks=1"],
         ["jobs=10000", "jobs_per_task=10", "width=5"]),
        ("more_tasks_than_slurm_allows", 1001, "", ["--jobs-per-task=1"], 0,
         b"quindrelax-mbe: warning: 1001 tasks: Slurm's default MaxArraySize (1001) allows at "
         b"most 1000; sbatch refuses the array unless the cluster allows more (a larger "
         b"--jobs-per-task gives fewer tasks)\n", ["#SBATCH --array=1-1001", "#SBATCH --ntasks=1"],
         []),
        ("more_per_task_than_jobs", 3, "", ["--jobs-per-task=10", "--max-running=5"], 0, b"",
         ["#SBATCH --array=1-1%5", "#SBATCH --ntasks=1"], ["jobs_per_task=10"]),
        ("link0_agrees", 3, "%nprocshared=4\n%mem=8GB\n", ["--cpus=4", "--mem=9g"], 0, b"",
         ["#SBATCH --array=1-3", "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=4",
          "#SBATCH --mem=9g"], []),
        ("link0_words_agree", 3, "%Mem=1GW\n%NProc=2\n", ["--cpus=2", "--mem=9216"], 0, b"",
         None, []),
        ("more_processors", 3, "%nprocshared=8\n", ["--cpus=4"], 0, more_cpus.encode(), None, []),
        ("fewer_processors", 1, "%nprocshared=2\n", ["--cpus=4"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:1: %nprocshared=2, but --cpus=4: Gaussian "
         b"would use fewer processors than Slurm gives it\n", None, []),
        ("processors_without_cpus", 1, "%nprocshared=8\n", [], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:1: %nprocshared=8, but without --cpus Slurm "
         b"gives each task 1 processor: Gaussian would use more processors than Slurm gives it\n",
         None, []),
        ("no_processors_line", 2, "", ["--cpus=8"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf: no %nprocshared line, but --cpus=8: Gaussian "
         b"would use fewer processors than Slurm gives it (and 1 more job file alike)\n", None, []),
        ("more_memory", 1, "%chk=a.chk\n%mem=16GB\n", ["--mem=8G"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:2: %mem=16GB (16 GiB), more than 90% of "
         b"--mem=8G (8 GiB): Gaussian needs memory beyond %mem, and Slurm stops a task that "
         b"uses more than --mem: set %mem=7300MB\n", None, []),
        ("memory_at_the_limit", 1, "%mem=4GB\n", ["--mem=4G"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:1: %mem=4GB (4 GiB), more than 90% of "
         b"--mem=4G (4 GiB): Gaussian needs memory beyond %mem, and Slurm stops a task that "
         b"uses more than --mem: set %mem=3500MB\n", None, []),
        ("memory_just_over_nine_tenths", 2, "%mem=3700MB\n", ["--mem=4096"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:1: %mem=3700MB (3700 MiB), more than 90% of "
         b"--mem=4096 (4 GiB): Gaussian needs memory beyond %mem, and Slurm stops a task that "
         b"uses more than --mem: set %mem=3500MB (and 1 more job file alike)\n", None, []),
        ("memory_nine_tenths", 1, "%mem=3686MB\n", ["--mem=4G"], 0, b"", None, []),
        ("less_memory", 1, "%mem=500MB\n", ["--mem=2000M"], 0, b"", None, []),
        ("memory_words_over", 1, "%mem=512MW\n", ["--mem=4G"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf:1: %mem=512MW (4 GiB), more than 90% of "
         b"--mem=4G (4 GiB): Gaussian needs memory beyond %mem, and Slurm stops a task that "
         b"uses more than --mem: set %mem=3500MB\n", None, []),
        ("no_memory_line", 3, "%nprocshared=1\n", ["--mem=4G"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf: no %mem line, but --mem=4G (4 GiB): "
         b"Gaussian would use its own small default and leave the rest idle: set "
         b"%mem=3500MB (and 2 more job files alike)\n", None, []),
        ("small_mem", 1, "", ["--mem=600M"], 0,
         b"quindrelax-mbe: warning: m/job_0001.gjf: no %mem line, but --mem=600M (600 MiB): "
         b"Gaussian would use its own small default and leave the rest idle: set "
         b"%mem=500MB\n", None, []),
        ("memory_without_mem", 1, "%mem=64GB\n", [], 0, b"", None, []),
    ]
    for name, jobs, link0, options, status, err, lines, script_lines in cases:
        with tempfile.TemporaryDirectory() as work:
            make_jobs(os.path.join(work, "m"), jobs, link0)
            code, out, got_err = slurm(work, *options, "m")
            if code != status:
                fail(name, f"status {code}, expected {status}: {got_err!r}")
                continue
            if out != b"cd m && sbatch jobs.sbatch\n":
                fail(name, f"standard output {out!r}")
            if got_err != err:
                fail(name, f"standard error {got_err!r}, expected {err!r}")
            text = script_of(os.path.join(work, "m"))
            if lines is not None and sbatch_lines(text) != BASE + lines:
                fail(name, f"#SBATCH lines {sbatch_lines(text)}")
            for line in script_lines:
                if not any(l.split("   #")[0] == line for l in text.splitlines()):
                    fail(name, f"no line {line!r} in the script")
            # The script names no folder: it runs where sbatch is run.
            if os.path.realpath(work) in text or work in text or "folder=\"" in text:
                fail(name, "the script names a folder")
    group_refusals()
    group_existing()
    group_names()
    group_docs()


def group_refusals():
    def usage(message):
        return b"quindrelax-mbe: " + message + b"\n" + HINT

    # name, arguments, status, standard error
    cases = [
        ("bad_time", ["--time", "2h"], 64, usage(
            b"invalid --time '2h': MM, HH:MM:SS, D-HH, D-HH:MM:SS (or another form of sbatch)")),
        ("time_of_four_parts", ["--time=1:2:3:4"], 64, None),
        ("bad_mem", ["--mem", "8GB"], 64, usage(
            b"invalid --mem '8GB': a number and an optional unit K, M, G or T (e.g. 8G)")),
        ("partition_with_blank", ["--partition", "a b"], 64, usage(
            b"invalid --partition 'a b': names of letters, digits, '_', '-' and '.', separated "
            b"by commas")),
        ("partition_empty_name", ["--partition", "a,,b"], 64, None),
        ("account_with_semicolon", ["--account", "x;rm -rf ~"], 64, usage(
            b"invalid --account 'x;rm -rf ~': a name of letters, digits, '_', '-' and '.'")),
        ("account_list", ["--account", "a,b"], 64, None),
        ("zero_max_running", ["--max-running", "0"], 64, usage(
            b"invalid --max-running '0': a number of tasks, 1 or more")),
        ("letters_per_task", ["--jobs-per-task", "x"], 64, usage(
            b"invalid --jobs-per-task 'x': a number of jobs, 1 or more")),
        ("negative_cpus", ["--cpus=-1"], 64, usage(
            b"invalid --cpus '-1': a number of processors, 1 or more")),
        ("blank_program", ["--program", "  "], 64, usage(
            b"invalid --program '  ': a command, its words separated by blanks")),
        ("program_with_newline", ["--program", "g16\nrm -rf ~"], 64, None),
        # A value that holds a control character is shown with its C escapes.
        ("program_with_escape", ["--program", "g16\x1b[2J"], 64, usage(
            b"invalid --program \"g16\\033[2J\": a command, its words separated by blanks")),
        ("two_folders", ["m", "n"], 64, usage(b"one folder at most: slurm [OPTION]... [DIR]")),
        ("folder_with_newline", ["m\nx"], 64, usage(
            b"invalid folder name: it may not be empty or hold control characters")),
        ("unknown_option", ["--array=1-3"], 64,
         b"quindrelax-mbe: unrecognized option '--array=1-3'\n" + HINT),
        ("no_manifest", ["n"], 2,
         b"quindrelax-mbe: n/jobs.tsv: cannot be read: No such file or directory\n"),
        ("default_folder_absent", [], 2,
         b"quindrelax-mbe: mbe/jobs.tsv: cannot be read: No such file or directory\n"),
    ]
    for name, args, status, err in cases:
        with tempfile.TemporaryDirectory() as work:
            make_jobs(os.path.join(work, "m"), 2)
            code, out, got_err = slurm(work, *args)
            if code != status:
                fail(name, f"status {code}, expected {status}: {got_err!r}")
            if out:
                fail(name, f"standard output {out!r}")
            if err is not None and got_err != err:
                fail(name, f"standard error {got_err!r}, expected {err!r}")
            if status == 64 and not got_err.endswith(HINT):
                fail(name, f"no hint: {got_err!r}")
            if os.path.exists(os.path.join(work, "m", "jobs.sbatch")):
                fail(name, "a script was written")
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 3)
        os.remove(os.path.join(folder, "job_0002.gjf"))
        code, out, err = slurm(work, "m")
        if (code, out) != (2, b"") or err != (b"quindrelax-mbe: m/job_0002.gjf: cannot be read: "
                                              b"No such file or directory\n"):
            fail("missing_job_file", f"status {code}, {out!r}, {err!r}")
        if os.path.exists(os.path.join(folder, "jobs.sbatch")):
            fail("missing_job_file", "a script was written")
    with tempfile.TemporaryDirectory() as work:
        # A relative program path is the one of the folder the command ran in.
        make_jobs(os.path.join(work, "m"), 1)
        code, _, err = slurm(work, "--program=./bin/g16 -p=2", "m")
        line = 'program=("../bin/g16" "-p=2")'
        if code != 0 or line not in script_of(os.path.join(work, "m")):
            fail("relative_program", f"status {code} {err!r}: no line {line}")
        code, _, err = slurm(work, "--force", "--program=bin", "m")
        if code != 0 or 'program=("bin")' not in script_of(os.path.join(work, "m")):
            fail("program_by_name", f"status {code} {err!r}")
    code, out, err = run([ARGS.mbe, "slurm", "--version"], "/")
    if code != 0 or not out.startswith(b"quindrelax-mbe (quindrelax) ") or err:
        fail("version", f"status {code}, {out[:80]!r}, {err!r}")
    code, out, err = run([ARGS.mbe, "slurm", "--help"], "/")
    if code != 0 or not out.startswith(b"Usage: quindrelax-mbe slurm [OPTION]... [DIR]\n") or err:
        fail("help", f"status {code}, {out[:80]!r}, {err!r}")


def group_existing():
    """An existing script is kept unless --force; a link is replaced, not
    followed."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 3)
        path = os.path.join(folder, "jobs.sbatch")
        with open(path, "w", encoding="utf-8") as f:
            f.write("mine\n")
        code, out, err = slurm(work, "--max-running=2", "m")
        if (code, out, err) != (2, b"", b"quindrelax-mbe: m/jobs.sbatch exists: give --force "
                                        b"to replace it\n"):
            fail("existing_kept", f"status {code}, {out!r}, {err!r}")
        if script_of(folder) != "mine\n":
            fail("existing_kept", "the script was changed")
        code, out, err = slurm(work, "--force", "--max-running=2", "m")
        if code != 0 or "#SBATCH --array=1-3%2\n" not in script_of(folder):
            fail("existing_forced", f"status {code}, {err!r}")
        if sorted(os.listdir(folder)) != ["job_0001.gjf", "job_0002.gjf", "job_0003.gjf",
                                          "jobs.sbatch", "jobs.tsv"]:
            fail("existing_forced", f"files {sorted(os.listdir(folder))}")
        os.remove(path)
        elsewhere = os.path.join(work, "elsewhere.sh")
        with open(elsewhere, "w", encoding="utf-8") as f:
            f.write("kept\n")
        os.symlink(elsewhere, path)
        code, out, err = slurm(work, "m")
        if code != 2 or not os.path.islink(path):
            fail("link_kept", f"status {code}, {err!r}")
        code, out, err = slurm(work, "--force", "m")
        if code != 0 or os.path.islink(path) or open(elsewhere).read() != "kept\n":
            fail("link_replaced", f"status {code}, {err!r}")
        # A file left by an interrupted write is no obstacle.
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write("half")
        code, out, err = slurm(work, "--force", "m")
        if code != 0 or os.path.exists(path + ".new"):
            fail("stale_temporary", f"status {code}, {err!r}")


def group_names():
    """A folder whose name bash would take apart is written so that it is
    not, and shown quoted in the command."""
    with tempfile.TemporaryDirectory() as work:
        name = "it's $(touch PWNED) `x` \"y\" *"
        make_jobs(os.path.join(work, name), 2)
        code, out, err = slurm(work, name)
        if code != 0 or err:
            fail("hostile_folder", f"status {code}, {err!r}")
            return
        if out != b"cd 'it'\\''s $(touch PWNED) `x` \"y\" *' && sbatch jobs.sbatch\n":
            fail("hostile_folder", f"standard output {out!r}")
        # The printed command, run by a shell, reaches the folder and
        # nothing else happens.
        shown = out.decode().replace("sbatch jobs.sbatch", "pwd")
        p = subprocess.run(["bash", "-c", shown], cwd=work, capture_output=True, text=True)
        if p.stdout.strip() != os.path.join(os.path.realpath(work), name):
            fail("hostile_folder", f"the command goes to {p.stdout!r}")
        if os.path.exists(os.path.join(work, "PWNED")):
            fail("hostile_folder", "the command ran what the name holds")


def group_docs():
    """The example of README.md run as written, in a copy of examples/ after
    the write example of the section before it."""
    with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("## Many-body jobs on a Slurm cluster: quindrelax-mbe slurm"):]
    section = section[:section.index("\n## ", 1)]
    prefix = "    ../build/src/mbe/quindrelax-mbe slurm "
    if prefix not in section:
        fail("readme", "no example command in the section")
        return
    options = section[section.index(prefix) + len(prefix):].split("\n")[0].split()
    said = section[section.index("prints `") + len("prints `"):]
    said = said[:said.index("`")]
    with tempfile.TemporaryDirectory() as work:
        for name in ("water_trimer.gjf", "template.gjf", "answers.txt"):
            shutil.copy(os.path.join(ARGS.source, "examples", name), work)
        with open(os.path.join(work, "answers.txt"), "rb") as answers:
            code, _, err = driver.run([ARGS.mbe, "write", "--order", "3", "--bsse", "vmfc"], work,
                                      answers)
        if code != 0:
            fail("readme", f"write: status {code}, {err!r}")
            return
        code, out, err = slurm(work, *options)
        if (code, out, err) != (0, (said + "\n").encode(), b""):
            fail("readme", f"status {code}, {out!r}, {err!r}; the README says {said!r}")


# shellcheck

def group_shellcheck():
    if shutil.which("shellcheck") is None:
        sys.exit(driver.unavailable("shellcheck is not installed", "QUINDRELAX_REQUIRE_SLURM"))
    variants = [
        ("defaults", []),
        ("every_option", ["--jobs-per-task=4", "--max-running=2", "--cpus=4", "--mem=8G",
                          "--time=2:00:00", "--partition=short", "--account=lab",
                          "--program=/opt/g16/g16 -p=4"]),
        ("hostile_words", ["--program=it's $(touch PWNED) `x` \"y\" *"]),
        ("formchk_words", ["--formchk=/opt/g16/formchk -3 it's $(touch PWNED) `x`"]),
        ("no_formchk", ["--no-formchk"]),
        ("setup_and_scratch", ["--time=30", "--setup=module load gaussian/16",
                               "--setup=source $g16root/g16/bsd/g16.profile",
                               "--setup=it's \"$(x)\" `y` \\ *", "--scratch=${TMPDIR}/g16 $USER"]),
    ]
    for name, options in variants:
        with tempfile.TemporaryDirectory() as work:
            folder = os.path.join(work, "it's $HOME")
            make_jobs(folder, 5)
            code, _, err = slurm(work, *options, folder)
            if code != 0:
                fail(name, f"status {code}: {err!r}")
                continue
            path = os.path.join(folder, "jobs.sbatch")
            for check in (["bash", "-n", path], ["shellcheck", "--shell=bash", path]):
                p = subprocess.run(check, capture_output=True, text=True)
                if p.returncode != 0 or p.stdout or p.stderr:
                    fail(name, f"{check[0]}: {p.returncode} {p.stdout}{p.stderr}")


# script

def run_task(folder, task, env_extra=None, unset=()):
    env = dict(os.environ)
    # sbatch, run in the folder, gives the script SLURM_SUBMIT_DIR.
    env.update({"SLURM_ARRAY_TASK_ID": str(task), "QX_STAND_IN_SLEEP": "0",
                "SLURM_SUBMIT_DIR": folder})
    env.update(env_extra or {})
    for name in unset:
        env.pop(name, None)
    # Started beside the folder, as sbatch would be: what a word wrongly
    # run would make lands in the test's own temporary folder, where the
    # tests look for it, and never where another test runs.
    beside = os.path.dirname(folder)
    p = subprocess.run(["bash", os.path.join(folder, "jobs.sbatch")], cwd=beside,
                       capture_output=True, env=env, timeout=120, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def normal_log(steps):
    return "".join(f" Step {s}\n Normal termination of Gaussian 16 at Tue Dec 22.\n"
                   for s in range(1, steps + 1))


def group_script():
    # name, jobs, jobs per task, task, logs there before (job: text),
    # failing jobs (loud, quiet), jobs expected to run, task status
    error_last = normal_log(1) + " Error termination via Lnk1e in l502.exe.\n"
    cases = [
        ("first_task", 10, 4, 1, {}, (), (), [1, 2, 3, 4], 0),
        ("middle_task", 10, 4, 2, {}, (), (), [5, 6, 7, 8], 0),
        ("last_task_short", 10, 4, 3, {}, (), (), [9, 10], 0),
        ("one_per_task", 10, 1, 7, {}, (), (), [7], 0),
        ("done_skipped", 4, 4, 1, {2: normal_log(1), 4: normal_log(1) + "\n  \n"}, (), (),
         [1, 3], 0),
        ("compound_route_done", 2, 2, 1, {1: normal_log(2)}, (), (), [2], 0),
        ("error_after_normal_reruns", 2, 2, 1, {1: error_last}, (), (), [1, 2], 0),
        ("normal_not_last_reruns", 2, 2, 1, {1: normal_log(1) + " Some later line\n"}, (), (),
         [1, 2], 0),
        ("second_step_missing_reruns", 3, 3, 1, {3: normal_log(1)}, (), (), [1, 2, 3], 0),
        # Job 3 names a checkpoint: done with its formatted checkpoint too.
        ("both_steps_done", 3, 3, 1, {3: normal_log(2), "3.fchk": "formatted\n"}, (), (),
         [1, 2], 0),
        ("empty_log_reruns", 1, 1, 1, {1: ""}, (), (), [1], 0),
        ("out_file_done", 2, 2, 1, {"1.out": normal_log(1)}, (), (), [2], 0),
        ("log_and_out_not_run", 2, 2, 1, {1: "", "1.out": normal_log(1)}, (), (), [2], 1),
        ("failure_shows", 4, 4, 1, {}, ("job_0002.gjf",), (), [1, 2, 3, 4], 1),
        ("quiet_failure_shows", 4, 4, 1, {}, (), ("job_0003.gjf",), [1, 2, 3, 4], 1),
        ("failure_in_other_task", 8, 4, 2, {}, ("job_0002.gjf",), (), [5, 6, 7, 8], 0),
    ]
    for name, jobs, per_task, task, logs, loud, quiet, expected, status in cases:
        with tempfile.TemporaryDirectory() as work:
            folder = os.path.join(work, "m")
            make_jobs(folder, jobs, two_steps={3})
            for job, text in logs.items():
                # A job number alone names its .log; "N.out" its .out.
                number, _, suffix = str(job).partition(".")
                with open(os.path.join(folder, f"job_{int(number):04d}.{suffix or 'log'}"),
                          "w") as f:
                    f.write(text)
            records, tmp = os.path.join(work, "records"), os.path.join(work, "tmp")
            os.mkdir(records)
            os.mkdir(tmp)
            code, _, err = slurm(work, f"--jobs-per-task={per_task}",
                                 f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
            if code != 0:
                fail(name, f"slurm: status {code}: {err!r}")
                continue
            code, out, err = run_task(folder, task, {
                "QX_STAND_IN_RECORDS": records, "TMPDIR": tmp,
                "QX_STAND_IN_FAIL": ",".join(loud), "QX_STAND_IN_FAIL_QUIETLY": ",".join(quiet)})
            ran = [int(r["input"][4:8]) for r in read_records(records)]
            if ran != expected:
                fail(name, f"ran jobs {ran}, expected {expected}\n{out}{err}")
            if code != status:
                fail(name, f"task status {code}, expected {status}\n{out}{err}")
            done = {int(str(job).partition(".")[0]) for job in logs}
            for job in set(range(1, jobs + 1)) & done - set(expected):
                if f"job_{job:04d}: skipped: its log ends normally\n" not in out and \
                        f"job_{job:04d}: failed: both job_{job:04d}.log and" not in err:
                    fail(name, f"job {job} not said to be skipped or refused: {out!r}{err!r}")
            for failed in loud + quiet:
                stem = failed[:-4]
                if int(stem[4:]) in expected and f"{stem}: failed: " not in err:
                    fail(name, f"{stem} not said to fail: {err!r}")
            if os.listdir(tmp):
                fail(name, f"scratch left in TMPDIR: {os.listdir(tmp)}")
    group_scratch()
    group_quoting()
    group_same_reading()
    group_checkpoints()
    group_folder_found()
    group_claims()
    group_setup()
    group_scratch_option()


def group_same_reading():
    """The script skips a job exactly when status says it is done: one
    table of logs, read by both."""
    banner = " Entering Gaussian System, Link 0=g16\n"
    proceeding = " Link1:  Proceeding to internal job step number  2.\n"
    normal = " Normal termination of Gaussian 16 at Tue Dec 22 10:00:00 2026.\n"
    error = " Error termination via Lnk1e in /opt/g16/l502.exe at Tue Dec 22.\n"
    # name, steps of the job file, files {suffix: text}, done
    cases = [
        ("one_step", 1, {"log": banner + normal}, True),
        ("blank_lines_after", 1, {"log": banner + normal + "\n \t\n"}, True),
        ("crlf", 1, {"log": (banner + normal + "\n").replace("\n", "\r\n")}, True),
        ("indented_by_a_tab", 1, {"log": "\tNormal termination of Gaussian 16\n"}, True),
        ("out_alone", 1, {"out": banner + normal}, True),
        ("compound_route", 1, {"log": banner + normal + proceeding + normal}, True),
        ("two_steps", 2, {"log": banner + normal + proceeding + normal}, True),
        ("two_steps_by_banner", 2, {"log": banner + normal + banner + normal}, True),
        ("second_step_missing", 2, {"log": banner + normal}, False),
        ("second_step_cut", 2, {"log": banner + normal + proceeding}, False),
        ("written_on_after_the_end", 1, {"log": banner + normal + " more\n"}, False),
        ("step_without_an_end", 1, {"log": banner + proceeding + normal}, False),
        ("error", 1, {"log": banner + error}, False),
        ("error_then_normal", 1, {"log": banner + error + banner + normal}, False),
        ("normal_inside_a_line", 1, {"log": banner + " see Normal termination of Gaussian\n"},
         False),
        ("empty", 1, {"log": ""}, False),
        ("both_log_and_out", 1, {"log": banner + normal, "out": banner + normal}, False),
    ]
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        jobs = len(cases)
        make_jobs(folder, jobs, two_steps={n for n, c in enumerate(cases, 1) if c[1] == 2})
        for n, (_, _, files, _) in enumerate(cases, 1):
            for suffix, text in files.items():
                with open(os.path.join(folder, f"job_{n:04d}.{suffix}"), "w", newline="") as f:
                    f.write(text)
        code, out, _ = run([ARGS.mbe, "status", "m"], work)
        done_line = [line for line in out.decode().splitlines() if line.startswith("done")]
        said_done = set()
        for part in (done_line[0].split()[2:3] if done_line else []):
            for item in part.split(","):
                low, _, high = item.partition("-")
                said_done.update(range(int(low), int(high or low) + 1))
        records = os.path.join(work, "records")
        os.mkdir(records)
        # The reading of the logs alone: no formatted checkpoints asked for.
        slurm(work, f"--jobs-per-task={jobs}", f"--program={STAND_IN}", "--no-formchk", "m")
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records,
                                              "TMPDIR": work})
        ran = {int(r["input"][4:8]) for r in read_records(records)}
        for n, (name, _, files, done) in enumerate(cases, 1):
            skipped = f"job_{n:04d}: skipped: its log ends normally\n" in out
            if (n in said_done) != done:
                fail(name, f"status says done {n in said_done}, expected {done}")
            if skipped != done or ((n in ran) == done and "out" not in files):
                fail(name, f"the script skipped {skipped}, ran {n in ran}, expected done {done}")
        both = len(cases)
        if both in ran or f"job_{both:04d}: failed: both job_{both:04d}.log and " \
                f"job_{both:04d}.out exist: keep the one of this job\n" not in err:
            fail("both_log_and_out", f"ran {both in ran}: {err!r}")


def fchk_title(path):
    with open(path, encoding="utf-8") as f:
        return f.readline().rstrip()


def chk_line(path):
    with open(path, encoding="utf-8") as f:
        return f.readline().rstrip()


def group_checkpoints():
    """Formatted checkpoints: after each job whose file names a checkpoint,
    FORMCHK CHK job_NNNN.fchk (the stand-in of formchk, of the stand-in of
    g16's checkpoint); a job is done only with both, as status says; made of
    the checkpoint alone where only it is missing, the job run again where
    the checkpoint is gone too; a formchk that fails leaves none."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        # Jobs 2 and 4 name a checkpoint (two steps, %chk=job_000N.chk).
        make_jobs(folder, 4, two_steps={2, 4})
        records, calls = os.path.join(work, "records"), os.path.join(work, "calls")
        os.mkdir(records)
        os.mkdir(calls)
        code, _, err = slurm(work, "--jobs-per-task=4", f"--program={STAND_IN}",
                             f"--formchk={FORMCHK_STAND_IN}", "m")
        if code != 0 or f'formchk=("{FORMCHK_STAND_IN}")' not in script_of(folder):
            fail("formchk_line", f"status {code}: {err!r}")
        env = {"QX_STAND_IN_RECORDS": records, "TMPDIR": work, "QX_FORMCHK_RECORDS": calls}
        code, out, err = run_task(folder, 1, env)
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if code != 0 or ran != [1, 2, 3, 4]:
            fail("first_run", f"status {code}, ran {ran}\n{out}{err}")
        with open(os.path.join(calls, "calls"), encoding="utf-8") as f:
            made = f.read().splitlines()
        if made != ["job_0002.chk job_0002.new.fchk", "job_0004.chk job_0004.new.fchk"]:
            fail("formchk_calls", f"{made}")
        for job in (2, 4):
            fchk = os.path.join(folder, f"job_{job:04d}.fchk")
            if not os.path.exists(fchk) or \
                    fchk_title(fchk) != chk_line(os.path.join(folder, f"job_{job:04d}.chk")):
                fail("made_of_its_checkpoint", f"job {job}: {os.listdir(folder)}")
        for job in (1, 3):
            if os.path.exists(os.path.join(folder, f"job_{job:04d}.fchk")):
                fail("no_checkpoint_named", f"job {job} has a .fchk")
        if any(n.endswith(".new.fchk") for n in os.listdir(folder)):
            fail("nothing_left_beside", f"{os.listdir(folder)}")
        code, out, _ = run([ARGS.mbe, "status", "m"], work)
        if code != 0 or not out.decode().startswith("done             4  1-4\n"):
            fail("status_done", out.decode())

        # Job 2's .fchk lost: made again of its checkpoint, the job not run.
        # Job 4's .fchk and .chk lost: the job is run again. status says
        # both are not done, and why.
        os.remove(os.path.join(folder, "job_0002.fchk"))
        os.remove(os.path.join(folder, "job_0004.fchk"))
        os.remove(os.path.join(folder, "job_0004.chk"))
        code, out, _ = run([ARGS.mbe, "status", "--all-failures", "m"], work)
        expected = ("done             2  1,3\n"
                    "failed           2  2,4\n"
                    "running          0\n"
                    "not started      0\n"
                    "job 2: m/job_0002.fchk: missing, which jobs.sbatch makes of "
                    "the job's %chk with formchk (submit jobs.sbatch again to make it)\n"
                    "job 4: m/job_0004.fchk: missing, which jobs.sbatch makes of "
                    "the job's %chk with formchk (submit jobs.sbatch again to make it)\n")
        if code != 2 or out.decode() != expected:
            fail("status_missing", f"status {code}\n{out.decode()}expected\n{expected}")
        old_run = chk_line(os.path.join(folder, "job_0002.chk"))
        shutil.rmtree(records)
        os.mkdir(records)
        code, out, err = run_task(folder, 1, env)
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if code != 0 or ran != [4] or "job_0002: done: job_0002.fchk made of its checkpoint\n" \
                not in out or "job_0001: skipped: its log ends normally\n" not in out:
            fail("made_again", f"status {code}, ran {ran}\n{out}{err}")
        if fchk_title(os.path.join(folder, "job_0002.fchk")) != old_run:
            fail("made_again_of_the_old_run", fchk_title(os.path.join(folder, "job_0002.fchk")))
        code, _, _ = run([ARGS.mbe, "status", "m"], work)
        if code != 0:
            fail("status_after", f"status {code}")

        # A job run again loses the .fchk of its earlier run first: with
        # formchk failing (half a file written), none is left.
        with open(os.path.join(folder, "job_0004.log"), "a", encoding="utf-8") as f:
            f.write(" Error termination via Lnk1e in /stand-in/l9999.exe.\n")
        code, out, err = run_task(folder, 1, dict(env, QX_FORMCHK_FAIL="job_0004.chk"))
        if code != 1 or os.path.exists(os.path.join(folder, "job_0004.fchk")) or \
                f"job_0004: failed: {FORMCHK_STAND_IN} job_0004.chk ended with status 1 and " \
                "made no job_0004.fchk\n" not in err:
            fail("formchk_fails", f"status {code}\n{out}{err}\n{os.listdir(folder)}")
        if any(n.endswith(".new.fchk") for n in os.listdir(folder)):
            fail("formchk_fails_nothing_left", f"{os.listdir(folder)}")
        code, out, _ = run([ARGS.mbe, "status", "m"], work)
        if code != 2 or "failed           1  4\n" not in out.decode():
            fail("status_formchk_failed", out.decode())

        # --no-formchk: the logs alone, as before.
        code, _, _ = slurm(work, "--force", "--jobs-per-task=4", f"--program={STAND_IN}",
                           "--no-formchk", "m")
        if code != 0 or 'formchk=()' not in script_of(folder):
            fail("no_formchk_line", script_of(folder)[-400:])
        shutil.rmtree(records)
        os.mkdir(records)
        code, out, err = run_task(folder, 1, env)
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if code != 0 or ran != [] or os.path.exists(os.path.join(folder, "job_0004.fchk")):
            fail("no_formchk", f"status {code}, ran {ran}\n{out}{err}")
        code, _, _ = run([ARGS.mbe, "status", "m"], work)
        if code != 0:
            fail("no_formchk_status", f"status {code}")
    expect_usage = [
        (["--formchk=", "m"], b"quindrelax-mbe: invalid --formchk '': a command, its "
                              b"words separated by blanks\n"),
        (["--formchk=x", "--no-formchk", "m"], b"quindrelax-mbe: --formchk and "
                                                b"--no-formchk: give one of them\n"),
    ]
    with tempfile.TemporaryDirectory() as work:
        make_jobs(os.path.join(work, "m"), 1)
        for args, message in expect_usage:
            code, _, err = slurm(work, *args)
            if code != 64 or not err.startswith(message):
                fail(f"usage {args}", f"status {code}: {err!r}")


def group_scratch():
    """Each job its own scratch folder, under TMPDIR or the folder of jobs,
    removed afterwards; one that cannot be made fails the job."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 3)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, "--jobs-per-task=3", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records}, unset=["TMPDIR"])
        scratches = [r["scratch"] for r in read_records(records)]
        if code != 0 or len(set(scratches)) != 3:
            fail("scratch_in_folder", f"status {code}, scratch {scratches}\n{out}{err}")
        for r in read_records(records):
            if os.path.dirname(r["scratch"]) != os.path.realpath(folder) or \
                    not r["scratch_was_empty"] or os.path.exists(r["scratch"]):
                fail("scratch_in_folder", f"scratch {r['scratch']}, empty {r['scratch_was_empty']}")
            if r["folder"] != os.path.realpath(folder):
                fail("scratch_in_folder", f"ran in {r['folder']}")
        left = sorted(os.listdir(folder))
        if left != ["job_0001.gjf", "job_0001.log", "job_0002.gjf", "job_0002.log",
                    "job_0003.gjf", "job_0003.log", "jobs.sbatch", "jobs.tsv"]:
            fail("scratch_in_folder", f"left {left}")
        for log in ("job_0001.log", "job_0002.log", "job_0003.log"):
            os.remove(os.path.join(folder, log))
        code, out, err = run_task(folder, 1, {"TMPDIR": os.path.join(work, "absent")})
        if code != 1 or err.count("failed: no scratch folder could be made in") != 3:
            fail("scratch_cannot_be_made", f"status {code}\n{out}{err}")
    with tempfile.TemporaryDirectory() as work:
        # scancel and the time limit send TERM to every process of the task.
        folder, tmp = os.path.join(work, "m"), os.path.join(work, "tmp")
        make_jobs(folder, 2)
        os.mkdir(tmp)
        slurm(work, "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="1", QX_STAND_IN_SLEEP="30", TMPDIR=tmp,
                   SLURM_SUBMIT_DIR=folder)
        task = subprocess.Popen(["bash", os.path.join(folder, "jobs.sbatch")], env=env, cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        deadline = time.time() + 20
        while time.time() < deadline and not os.listdir(tmp):
            time.sleep(0.05)
        time.sleep(0.3)
        os.killpg(task.pid, signal.SIGTERM)
        out, err = task.communicate(timeout=30)
        if task.returncode != 143 or os.listdir(tmp):
            fail("scratch_removed_on_term", f"status {task.returncode}, left {os.listdir(tmp)}")
        if os.path.exists(os.path.join(folder, "job_0002.log")):
            fail("scratch_removed_on_term", "the task went on to the next job")
        if [n for n in os.listdir(folder) if n.endswith(".claim")]:
            fail("scratch_removed_on_term", f"claims left: {sorted(os.listdir(folder))}")
    with tempfile.TemporaryDirectory() as work:
        make_jobs(os.path.join(work, "m"), 1)
        slurm(work, "m")
        code, out, err = run_task(os.path.join(work, "m"), 1, unset=["SLURM_ARRAY_TASK_ID"])
        if code == 0 or "SLURM_ARRAY_TASK_ID: not set: submit this script with sbatch" not in err:
            fail("outside_slurm", f"status {code}: {err!r}")


def group_quoting():
    """Words of --program and the folder's name reach the job as they are
    and do nothing else."""
    with tempfile.TemporaryDirectory() as work:
        name = "it's $(touch PWNED) `touch PWNED2` \"y\" *"
        folder = os.path.join(work, name)
        make_jobs(folder, 2)
        records = os.path.join(work, "records")
        os.mkdir(records)
        words = ["--tag=it's", "$(touch", "PWNED3)", "*", "\"q\"", "$HOME"]
        code, _, err = slurm(work, "--jobs-per-task=2", "--program=" + " ".join([STAND_IN] + words),
                             name)
        if code != 0:
            fail("quoting", f"slurm: status {code}: {err!r}")
            return
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records, "TMPDIR": work})
        got = read_records(records)
        if code != 0 or [r["arguments"] for r in got] != [words + ["job_0001.gjf"],
                                                         words + ["job_0002.gjf"]]:
            fail("quoting", f"status {code}, arguments {[r['arguments'] for r in got]}\n{err}")
        if any(r["folder"] != os.path.realpath(folder) for r in got):
            fail("quoting", f"ran in {[r['folder'] for r in got]}")
        for dirpath, _, files in os.walk(work):
            for bad in ("PWNED", "PWNED2", "PWNED3"):
                if bad in files:
                    fail("quoting", f"{bad} made in {dirpath}")


def group_folder_found():
    """The script names no folder: it runs the jobs of the folder sbatch
    was run in, once it has found there jobs.tsv with its jobs."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 3)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, "--jobs-per-task=3", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        # Copied elsewhere (under a name bash would take apart), run there.
        copy = os.path.join(work, "elsewhere $(touch PWNED) it's")
        shutil.copytree(folder, copy)
        code, out, err = run_task(copy, 1, {"QX_STAND_IN_RECORDS": records, "TMPDIR": work})
        got = read_records(records)
        if code != 0 or [r["folder"] for r in got] != [os.path.realpath(copy)] * 3:
            fail("copied_folder", f"status {code}, ran in {[r['folder'] for r in got]}\n{err}")
        if sorted(os.listdir(folder)) != ["job_0001.gjf", "job_0002.gjf", "job_0003.gjf",
                                          "jobs.sbatch", "jobs.tsv"]:
            fail("copied_folder", f"the original changed: {sorted(os.listdir(folder))}")
        if os.path.exists(os.path.join(work, "PWNED")):
            fail("copied_folder", "the folder's name was run")
        # Submitted from the folder above: nothing runs, and the task says
        # where it looked.
        shutil.rmtree(records)
        os.mkdir(records)
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records,
                                              "SLURM_SUBMIT_DIR": work})
        said = (f"jobs.sbatch: no jobs.tsv in {work}, the folder sbatch was run in: submit the "
                f"script from the folder of jobs.tsv (cd FOLDER && sbatch jobs.sbatch)\n")
        if code != 1 or err != said or os.listdir(records):
            fail("submitted_from_above", f"status {code}, {err!r}, ran {os.listdir(records)}")
        # A folder whose jobs.tsv is not the one the script was written for.
        with open(os.path.join(folder, "jobs.tsv"), encoding="utf-8") as f:
            rows = f.read().splitlines()
        with open(os.path.join(folder, "jobs.tsv"), "w", encoding="utf-8") as f:
            f.write("\n".join(rows[:-1]) + "\n")
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records})
        said = (f"jobs.sbatch: {folder}/jobs.tsv lists 2 jobs, but this script was written for "
                f"3: write it again (quindrelax-mbe slurm --force) in this folder\n")
        if code != 1 or err != said or os.listdir(records):
            fail("other_manifest", f"status {code}, {err!r}, ran {os.listdir(records)}")
        os.remove(os.path.join(folder, "jobs.tsv"))
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records})
        if code != 1 or f"no jobs.tsv in {folder}" not in err:
            fail("no_manifest", f"status {code}, {err!r}")
        code, out, err = run_task(folder, 1, unset=["SLURM_SUBMIT_DIR"])
        if code == 0 or "SLURM_SUBMIT_DIR: not set: submit this script with sbatch" not in err:
            fail("no_submit_dir", f"status {code}, {err!r}")
        # A control character in the folder's name is shown escaped.
        odd = os.path.join(work, "odd\033[2Jdir")
        os.mkdir(odd)
        code, out, err = run_task(folder, 1, {"SLURM_SUBMIT_DIR": odd})
        if code != 1 or "\033" in err or "odd\\E[2Jdir" not in err:
            fail("odd_submit_dir", f"status {code}, {err!r}")


def group_setup():
    """Setup lines run in order, as written, in the task's shell before the
    first job; the first that fails ends the task before any job."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 2)
        records = os.path.join(work, "records")
        os.mkdir(records)
        lines = ["export QX_SETUP_ORDER=first",
                 'QX_SETUP_ORDER="$QX_SETUP_ORDER,second"; export QX_SETUP_ORDER',
                 "[ -z \"$QX_NEVER_SET\" ] && export QX_SETUP_UNSET=\"${QX_NEVER_SET}ok\"",
                 "printf '%s\\n' \"it's $(echo said)\" > setup_said.txt",
                 "qx_module() { export QX_SETUP_MODULE=\"$1\"; }; qx_module gaussian/16"]
        code, _, err = slurm(work, "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}",
                             *[f"--setup={line}" for line in lines], "m")
        if code != 0:
            fail("setup", f"slurm: status {code}: {err!r}")
            return
        code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records, "TMPDIR": work})
        got = read_records(records)
        want = {"QX_SETUP_ORDER": "first,second", "QX_SETUP_UNSET": "ok",
                "QX_SETUP_MODULE": "gaussian/16"}
        if code != 0 or [r["setup"] for r in got] != [want, want]:
            fail("setup", f"status {code}, {[r['setup'] for r in got]}\n{out}{err}")
        said = "".join(f"setup: {line}\n" for line in lines)
        if not out.startswith(said) or out.index("job_0001: started") < len(said):
            fail("setup", f"output {out!r}")
        with open(os.path.join(folder, "setup_said.txt"), encoding="utf-8") as f:
            if f.read() != "it's said\n":
                fail("setup", "the line did not run as written")
        # The first line that fails ends the task before any job; the lines
        # after it do not run.
        for name, failing, status in (("false", "false", 1),
                                      ("unknown_command", "qx-no-such-module load g16", 127),
                                      ("exit_in_a_subshell", "(exit 3)", 3)):
            shutil.rmtree(records)
            os.mkdir(records)
            for log in ("job_0001.log", "job_0002.log"):
                if os.path.exists(os.path.join(folder, log)):
                    os.remove(os.path.join(folder, log))
            slurm(work, "--force", "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}",
                  "--setup=export QX_SETUP_A=1", f"--setup={failing}",
                  "--setup=touch after_the_failure", "m")
            code, out, err = run_task(folder, 1, {"QX_STAND_IN_RECORDS": records})
            if code != 1 or not err.endswith(f"setup: failed with status {status}: {failing}\n"):
                fail(f"setup_fails_{name}", f"status {code}, {err!r}")
            if os.listdir(records) or os.path.exists(os.path.join(folder, "after_the_failure")):
                fail(f"setup_fails_{name}", "a job or a later line ran")
            if [n for n in os.listdir(folder) if n.endswith(".claim")]:
                fail(f"setup_fails_{name}", "a claim was left")
    for name, line in (("newline", "module load g16\nrm -rf ~"), ("tab", "a\tb"),
                       ("blank", "  "), ("empty", ""), ("escape", "echo \033[2J")):
        with tempfile.TemporaryDirectory() as work:
            make_jobs(os.path.join(work, "m"), 1)
            code, out, err = slurm(work, f"--setup={line}", "m")
            if code != 64 or not err.startswith(b"quindrelax-mbe: invalid --setup '") or \
                    os.path.exists(os.path.join(work, "m", "jobs.sbatch")):
                fail(f"setup_refused_{name}", f"status {code}, {err!r}")


def group_scratch_option():
    """--scratch: each job's GAUSS_SCRDIR under the folder named, its
    variables read when the task runs."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 2)
        shm = os.path.join(work, "node local")
        os.mkdir(shm)
        os.mkdir(os.path.join(folder, "scr"))
        os.mkdir(os.path.join(shm, "sub"))
        env_root = os.path.join(work, "from env")
        os.mkdir(env_root)
        # option, environment, where the scratch folders go
        cases = [(shm, {}, shm), ("scr", {}, os.path.join(os.path.realpath(folder), "scr")),
                 ("$QX_SCRATCH", {"QX_SCRATCH": env_root}, env_root),
                 ("${QX_SCRATCH}/sub", {"QX_SCRATCH": shm}, os.path.join(shm, "sub"))]
        for option, env, root in cases:
            records = os.path.join(work, "records")
            os.mkdir(records)
            code, _, err = slurm(work, "--force", "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}",
                                 f"--scratch={option}", "m")
            code, out, err = run_task(folder, 1, dict(env, QX_STAND_IN_RECORDS=records,
                                                      TMPDIR=work))
            got = read_records(records)
            if code != 0 or [os.path.dirname(r["scratch"]) for r in got] != [root, root] or \
                    not all(r["scratch_was_empty"] for r in got) or os.listdir(root) not in \
                    ([], ["sub"]):
                fail(f"scratch_option {option}", f"status {code}, "
                     f"{[r['scratch'] for r in got]}, left {os.listdir(root)}\n{err}")
            for job in (1, 2):
                os.remove(os.path.join(folder, f"job_{job:04d}.log"))
            shutil.rmtree(records)
        # A variable not set ends the task before any job.
        slurm(work, "--force", "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}",
              "--scratch=$QX_NOT_SET/x", "m")
        code, out, err = run_task(folder, 1, unset=["QX_NOT_SET"])
        if code == 0 or "QX_NOT_SET: not set, and --scratch names it" not in err or \
                "started" in out:
            fail("scratch_variable_not_set", f"status {code}, {out!r} {err!r}")
    for bad in ("", "$", "$(touch x)", "${x", "a$1", "/a\nb", "`x`$"):
        with tempfile.TemporaryDirectory() as work:
            make_jobs(os.path.join(work, "m"), 1)
            code, out, err = slurm(work, f"--scratch={bad}", "m")
            if code != 64 or not err.startswith(b"quindrelax-mbe: invalid --scratch '"):
                fail(f"scratch_refused {bad!r}", f"status {code}, {err!r}")


# A stand-in for squeue: what Slurm says of a job the claims name.
FAKE_SQUEUE = """#!/bin/sh
# squeue -h -j ID -o %T, as Slurm would answer it.
case ",$QX_SQUEUE_RUNNING," in *",$3,"*) echo RUNNING; exit 0 ;; esac
case ",$QX_SQUEUE_DONE," in *",$3,"*) echo COMPLETED; exit 0 ;; esac
case ",$QX_SQUEUE_GONE," in
  *",$3,"*) echo "slurm_load_jobs error: Invalid job id specified" >&2; exit 1 ;;
esac
echo "slurm_load_jobs error: Unable to contact slurm controller (connect failure)" >&2
exit 1
"""


def claim_env(work, mode, job_id, records, **extra):
    """The environment of a task of Slurm job job_id (array 900, task 1),
    the claims made as mode says, squeue the stand-in."""
    bin_dir = os.path.join(work, "bin")
    if not os.path.exists(bin_dir):
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "squeue"), "w", encoding="utf-8") as f:
            f.write(FAKE_SQUEUE)
        os.chmod(os.path.join(bin_dir, "squeue"), 0o755)
    env = {"SLURM_JOB_ID": str(job_id), "SLURM_ARRAY_JOB_ID": "900",
           "QX_STAND_IN_RECORDS": records, "TMPDIR": work,
           "PATH": bin_dir + os.pathsep + os.environ["PATH"]}
    if mode == "mkdir":
        env["QUINDRELAX_MBE_CLAIMS"] = "mkdir"
    env.update(extra)
    return env


def start_task(folder, env_extra):
    env = dict(os.environ, SLURM_ARRAY_TASK_ID="1", SLURM_SUBMIT_DIR=folder, **env_extra)
    return subprocess.Popen(["bash", os.path.join(folder, "jobs.sbatch")], env=env,
                            cwd=os.path.dirname(folder), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True, text=True)


def wait_for(path, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline and not os.path.exists(path):
        time.sleep(0.02)
    return os.path.exists(path)


def status_states(work):
    """status's job numbers of each state: {"done": "1-2", ...}."""
    code, out, _ = run([ARGS.mbe, "status", "m"], work)
    states = {}
    for line in out.decode().splitlines():
        for state in ("done", "failed", "running", "not started"):
            if line.startswith(state + " "):
                rest = line[len(state):].split()
                states[state] = rest[1] if len(rest) > 1 else ""
    return code, states


def group_claims():
    """A job another task runs is skipped, not run twice at once, with
    flock claims and with the lock-free ones (QUINDRELAX_MBE_CLAIMS=mkdir);
    a claim whose task is gone is taken over; status sees a claim held."""
    for mode in ("flock", "mkdir"):
        with tempfile.TemporaryDirectory() as work:
            folder = os.path.join(work, "m")
            make_jobs(folder, 3)
            records = os.path.join(work, "records")
            os.mkdir(records)
            slurm(work, "--jobs-per-task=3", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
            first = start_task(folder, claim_env(work, mode, 501, records, QX_STAND_IN_SLEEP="3",
                                                 QX_SQUEUE_RUNNING="501"))
            note = os.path.join(folder, "job_0001.claim", "holder.1", "note")
            if not wait_for(note):
                fail(f"claims_{mode}", "no claim of job 1 seen")
            code, states = status_states(work)
            if (code, states.get("running")) != (1, "1"):
                fail(f"claims_{mode}", f"status while job 1 runs: {code} {states}")
            code, _, err = run([ARGS.mbe, "collect", "m"], work)
            said = (b"quindrelax-mbe: job 1: m/job_0001.claim: claimed by Slurm job 501 "
                    b"(task 900_1) on ")
            if code != 2 or said not in err or b" (running there)\n" not in err:
                fail(f"claims_{mode}", f"collect while job 1 runs: {code} {err!r}")
            code, out, err = run_task(folder, 1, claim_env(work, mode, 601, records,
                                                           QX_SQUEUE_RUNNING="501"))
            out_first, err_first = first.communicate(timeout=60)
            ran = sorted(int(r["input"][4:8]) for r in read_records(records))
            if ran != [1, 2, 3]:
                fail(f"claims_{mode}", f"jobs run {ran}\n{out}{err}\n{out_first}{err_first}")
            skipped = "job_0001: skipped: claimed by Slurm job 501 (task 900_1) on "
            if code != 0 or first.returncode != 0 or skipped not in out:
                fail(f"claims_{mode}", f"status {code} and {first.returncode}: {out!r}{err!r}")
            for job in (2, 3):
                if f"job_000{job}: skipped: its log ends normally\n" not in out_first:
                    fail(f"claims_{mode}", f"the first task on job {job}: {out_first!r}")
            left = [n for n in os.listdir(folder) if n.endswith(".claim")]
            if left:
                fail(f"claims_{mode}", f"claims left: {left}")
            code, states = status_states(work)
            if (code, states.get("done")) != (0, "1-3"):
                fail(f"claims_{mode}", f"status after: {code} {states}")
    for mode in ("flock", "mkdir"):
        group_killed_holder(mode)
        group_many_at_once(mode)
        group_claim_released_meanwhile(mode)
    group_stale_notes()


def group_killed_holder(mode):
    """A task killed outright (no trap runs) leaves its claim: with flock
    the lock went with its processes and the claim is taken over at once;
    without, when Slurm says the job is gone, or by the same Slurm job run
    again."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 1)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        task = start_task(folder, claim_env(work, mode, 501, records, QX_STAND_IN_SLEEP="30"))
        note = os.path.join(folder, "job_0001.claim", "holder.1", "note")
        wait_for(note)
        time.sleep(0.3)
        os.killpg(task.pid, signal.SIGKILL)
        task.communicate(timeout=30)
        if not os.path.exists(note):
            fail(f"killed_{mode}", "no claim left by the killed task")
            return
        code, states = status_states(work)
        expected = "not started" if mode == "flock" else "running"
        if states.get(expected) != "1":
            fail(f"killed_{mode}", f"status: {code} {states}, expected {expected}")
        # (what Slurm says, the Slurm job of the task) and whether job 1 runs
        if mode == "flock":
            tries = [({}, 601, True)]
        else:
            tries = [({}, 601, False), ({"QX_SQUEUE_RUNNING": "501"}, 601, False),
                     ({"QX_SQUEUE_GONE": "501"}, 601, True), ({"QX_SQUEUE_DONE": "501"}, 601, True),
                     ({}, 501, True)]
        for squeue, job_id, runs in tries:
            shutil.rmtree(records)
            os.mkdir(records)
            if not os.path.exists(note):
                # The claim as the killed task left it, for the next try.
                os.makedirs(os.path.dirname(note))
                with open(note, "w", encoding="utf-8") as f:
                    f.write(left_note)
            with open(note, encoding="utf-8") as f:
                left_note = f.read()
            log = os.path.join(folder, "job_0001.log")
            if os.path.exists(log):
                os.remove(log)
            code, out, err = run_task(folder, 1, claim_env(work, mode, job_id, records, **squeue))
            ran = bool(read_records(records))
            case = f"killed_{mode} {squeue} job {job_id}"
            if ran != runs or code != 0:
                fail(case, f"ran {ran}, expected {runs}, status {code}\n{out}{err}")
            if not runs and "job_0001: skipped: claimed by Slurm job 501 (task 900_1)" not in out:
                fail(case, f"not said: {out!r}")
            if runs and os.path.exists(os.path.join(folder, "job_0001.claim")):
                fail(case, "the claim taken over was not released")


def group_many_at_once(mode):
    """Eight tasks of eight submissions started together on the same 12
    jobs: each job runs once, whichever task wins it."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 12)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, "--jobs-per-task=12", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        tasks = [start_task(folder, claim_env(work, mode, 700 + n, records,
                                              QX_STAND_IN_SLEEP="0.05"))
                 for n in range(8)]
        results = [task.communicate(timeout=120) for task in tasks]
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if ran != list(range(1, 13)) or any(task.returncode != 0 for task in tasks):
            fail(f"many_at_once_{mode}", f"jobs run {ran}, statuses "
                 f"{[task.returncode for task in tasks]}\n{results}")
        left = [n for n in os.listdir(folder) if n.endswith(".claim")]
        if left:
            fail(f"many_at_once_{mode}", f"claims left: {left}")


RELEASE_BETWEEN_STEPS = """#!/bin/bash
# mkdir, but the first folder of a new holder finds the claim's folder taken
# away just before, as a task that releases the claim takes it, and made
# anew at once, as a third task starting its claim makes it.
for arg in "$@"; do
  if [[ $arg == *.claim/new.* && ! -e $QX_RELEASED ]]; then
    : > "$QX_RELEASED"
    rm -rf -- "${arg%/*}"
    /bin/mkdir -- "${arg%/*}"
    exit 1
  fi
done
exec /bin/mkdir "$@"
"""


def group_claim_released_meanwhile(mode):
    """Another task releases a job's claim (its folder removed) between the
    steps of this task's claim: the claim is made again and the job runs,
    not a failure of the task."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 1)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, "--jobs-per-task=1", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}",
              "m")
        env = claim_env(work, mode, 701, records, QX_RELEASED=os.path.join(work, "released"))
        with open(os.path.join(work, "bin", "mkdir"), "w", encoding="utf-8") as f:
            f.write(RELEASE_BETWEEN_STEPS)
        os.chmod(os.path.join(work, "bin", "mkdir"), 0o755)
        task = start_task(folder, env)
        out, err = task.communicate(timeout=60)
        ran = [int(r["input"][4:8]) for r in read_records(records)]
        case = f"claim_released_meanwhile_{mode}"
        if not os.path.exists(os.path.join(work, "released")):
            fail(case, "the claim's folder was never taken away: the case shows nothing")
        if task.returncode != 0 or ran != [1] or "cannot be claimed" in err:
            fail(case, f"status {task.returncode}, jobs run {ran}\n{out}{err}")
        left = [n for n in os.listdir(folder) if n.endswith(".claim")]
        if left:
            fail(case, f"claims left: {left}")


def group_stale_notes():
    """Claims as a task left them: one past its time limit is taken over;
    holders other than the highest are superseded; status agrees."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "m")
        make_jobs(folder, 3)
        records = os.path.join(work, "records")
        os.mkdir(records)
        slurm(work, "--jobs-per-task=3", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "m")
        now = int(time.time())
        notes = {  # job: (holder number, until)
            1: (4, now - 10),      # past its time limit: taken over
            2: (2, now + 3600),    # within it, Slurm cannot say: held
            3: (7, 0),             # no limit, Slurm cannot say: held
        }
        for job, (number, until) in notes.items():
            holder = os.path.join(folder, f"job_{job:04d}.claim", f"holder.{number}")
            os.makedirs(holder)
            if number > 1:
                os.makedirs(os.path.join(os.path.dirname(holder), "holder.1"))
            with open(os.path.join(holder, "note"), "w", encoding="utf-8") as f:
                f.write(f"slurm_job=77\narray_task=70_{job}\nhost=elsewhere\npid=1\n"
                        f"since={now - 100}\nuntil={until}\nlock=none\n")
        code, states = status_states(work)
        if states.get("running") != "2-3" or states.get("not started") != "1":
            fail("stale_notes", f"status before: {states}")
        code, out, err = run_task(folder, 1, claim_env(work, "flock", 601, records))
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if ran != [1] or code != 0:
            fail("stale_notes", f"ran {ran}, status {code}\n{out}{err}")
        for job in (2, 3):
            if f"job_000{job}: skipped: claimed by Slurm job 77 (task 70_{job}) on elsewhere" \
                    not in out:
                fail("stale_notes", f"job {job} not said to be claimed: {out!r}")
        if os.path.exists(os.path.join(folder, "job_0001.claim")):
            fail("stale_notes", "the claim taken over is left")


GROUPS = {"command": group_command, "shellcheck": group_shellcheck, "script": group_script}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "..", ".."))
    ARGS = driver.parse(parser, programs=["mbe"], groups=GROUPS)
    GROUPS[ARGS.group]()
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
