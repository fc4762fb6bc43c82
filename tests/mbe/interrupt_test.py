#!/usr/bin/env python3
"""quindrelax-mbe write interrupted by a signal while it writes the job files.

    interrupt_test.py --mbe MBE

write makes the 11,325 jobs of 150 helium atoms; as soon as its first job
file is there the test stops it (SIGSTOP), sends the signal and lets it go
on. Whatever was written must then be taken away, and the process end by the
signal; a signal that was ignored when write started (nohup) stays ignored,
and the folder is written whole. A run that ended before the signal reached
it is tried again.
"""
import argparse
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402

JOBS = 11325
TEMPLATE = b"%chk=he.chk\n#p hf\n\nheliums\n\n0 1\n[GEOMETRY]\n\n"
SYSTEM = ("#p hf\n\nheliums\n\n0 1\n" +
          "".join(f"He {3.5 * i:.3f} 0.0 0.0\n" for i in range(150)) + "\n").encode()
ANSWERS = b"he.gjf\n150\na 1\n\n"
WHOLE = "mbe: 11325 jobs for 150 monomers and 11175 dimers (nocp), listed in mbe/jobs.tsv\n"

# name, signal, ignored before write starts, status (negative: ended by that
# signal), standard output and error, whether mbe/ is left whole (else: no
# mbe at all)
CASES = [
    ("ctrl_c", signal.SIGINT, False, -signal.SIGINT,
     "", "quindrelax-mbe: interrupted by SIGINT: nothing is left of mbe\n", False),
    ("terminated", signal.SIGTERM, False, -signal.SIGTERM,
     "", "quindrelax-mbe: interrupted by SIGTERM: nothing is left of mbe\n", False),
    ("hang_up", signal.SIGHUP, False, -signal.SIGHUP,
     "", "quindrelax-mbe: interrupted by SIGHUP: nothing is left of mbe\n", False),
    ("hang_up_under_nohup", signal.SIGHUP, True, 0, WHOLE, "", True),
]
# Every other signal whose default action ends the process and that can be
# caught: from a terminal (SIGQUIT), a scheduler (Slurm's SIGUSR1, SIGXCPU),
# timers, a closed pipe, power and I/O events, the real-time signals.
# (SIGXFSZ the program ignores, so that a file-size limit is a failed write.)
for _name in ("SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU",
              "SIGPIPE", "SIGPOLL", "SIGPWR", "SIGSTKFLT"):
    if hasattr(signal, _name):
        _sig = getattr(signal, _name)
        CASES.append((_name.lower(), _sig, False, -_sig, "",
                      f"quindrelax-mbe: interrupted by {_name}: nothing is left of mbe\n", False))
for _sig, _name in ((signal.SIGRTMIN, "SIGRTMIN"),
                    (signal.SIGRTMAX, f"SIGRTMIN+{signal.SIGRTMAX - signal.SIGRTMIN}")):
    CASES.append((_name.lower(), _sig, False, -_sig, "",
                  f"quindrelax-mbe: interrupted by {_name}: nothing is left of mbe\n", False))


def interrupted_run(mbe, work, sig, ignored):
    """Runs write, signalled once its first job file is there; None when it
    ended before that."""
    def before():
        # No core file of SIGQUIT or SIGXCPU in the working folder.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if ignored:
            signal.signal(sig, signal.SIG_IGN)

    first = os.path.join(work, "mbe", "job_00001.gjf")
    with open(os.path.join(work, "answers.txt"), "rb") as answers:
        p = subprocess.Popen([mbe, "write"], cwd=work, stdin=answers, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=before)
    sent = False
    while p.poll() is None:
        if os.path.exists(first):
            p.send_signal(signal.SIGSTOP)
            p.send_signal(sig)
            p.send_signal(signal.SIGCONT)
            sent = True
            break
        time.sleep(0.0005)
    out, err = p.communicate(timeout=120)
    return (p.returncode, out.decode(), err.decode()) if sent else None


def whole_folder(folder):
    names = sorted(os.listdir(folder))
    if names != sorted([f"job_{j:05d}.gjf" for j in range(1, JOBS + 1)] + ["jobs.tsv", "monomers.tsv"]):
        return f"mbe/ holds {len(names)} files"
    with open(os.path.join(folder, "jobs.tsv"), "rb") as f:
        rows = f.read().count(b"\n")
    return None if rows == JOBS + 2 else f"jobs.tsv has {rows} lines"


def run_case(mbe, name, sig, ignored, status, said, told, whole):
    """What is wrong with the case's run: a list of texts."""
    for attempt in range(5):
        with tempfile.TemporaryDirectory() as work:
            for file, data in (("he.gjf", SYSTEM), ("template.gjf", TEMPLATE),
                               ("answers.txt", ANSWERS)):
                with open(os.path.join(work, file), "wb") as f:
                    f.write(data)
            result = interrupted_run(mbe, work, sig, ignored)
            if result is None:
                continue
            code, out, err = result
            failures = []
            if code != status or out != said or err != told:
                failures.append(f"status {code}, standard output {out!r}, standard error "
                                f"{err!r}; expected {status}, {said!r}, {told!r}")
            left = sorted(os.listdir(work))
            if left != sorted(["answers.txt", "he.gjf", "template.gjf"] + (["mbe"] if whole else [])):
                failures.append(f"the working folder holds {left}"
                                + (f", mbe/ {len(os.listdir(os.path.join(work, 'mbe')))} files"
                                   if "mbe" in left else ""))
            elif whole and (wrong := whole_folder(os.path.join(work, "mbe"))):
                failures.append(wrong)
            return failures
    return ["write ended five times before the signal reached it"]


def template_changed_meanwhile(mbe):
    """write stopped once its first job file is there, the template's method
    changed, write let go on: every job is made from the template as it was
    when write read it."""
    with tempfile.TemporaryDirectory() as work:
        for file, data in (("he.gjf", SYSTEM), ("template.gjf", TEMPLATE),
                           ("answers.txt", ANSWERS)):
            with open(os.path.join(work, file), "wb") as f:
                f.write(data)
        first = os.path.join(work, "mbe", "job_00001.gjf")
        with open(os.path.join(work, "answers.txt"), "rb") as answers:
            p = subprocess.Popen([mbe, "write"], cwd=work, stdin=answers,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stopped = False
        while p.poll() is None:
            if os.path.exists(first):
                p.send_signal(signal.SIGSTOP)
                stopped = True
                break
            time.sleep(0.0005)
        if stopped:
            with open(os.path.join(work, "template.gjf"), "wb") as f:
                f.write(TEMPLATE.replace(b"#p hf", b"#p mp2/6-31g").replace(b"[GEOMETRY]\n",
                                                                             b"\n[GEOMETRY]\n"))
            p.send_signal(signal.SIGCONT)
        out, err = p.communicate(timeout=120)
        if p.returncode != 0 or out.decode() != WHOLE:
            return [f"status {p.returncode}, {out!r}, {err!r}"]
        if not stopped:
            return ["write ended before its first job file was seen"]
        folder = os.path.join(work, "mbe")
        methods = set()
        for name in os.listdir(folder):
            if name.endswith(".gjf"):
                with open(os.path.join(folder, name), "rb") as f:
                    methods.add(f.read().split(b"\n")[1])
        return [] if methods == {b"#p hf"} else [f"routes {methods}"]


def another_process_file_meanwhile(mbe):
    """write stopped once its first job file is there, a file of another
    process put in the new folder under the name of a later job, write let go
    on: write stops there with status 2 and takes away what it made, but that
    file is not its own: it stays, and so does the folder that holds it."""
    taken = "job_11000.gjf"
    theirs = b"another process's file\n"
    for attempt in range(5):
        with tempfile.TemporaryDirectory() as work:
            for file, data in (("he.gjf", SYSTEM), ("template.gjf", TEMPLATE),
                               ("answers.txt", ANSWERS)):
                with open(os.path.join(work, file), "wb") as f:
                    f.write(data)
            first = os.path.join(work, "mbe", "job_00001.gjf")
            with open(os.path.join(work, "answers.txt"), "rb") as answers:
                p = subprocess.Popen([mbe, "write"], cwd=work, stdin=answers,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            put = False
            while p.poll() is None:
                if os.path.exists(first):
                    p.send_signal(signal.SIGSTOP)
                    try:
                        fd = os.open(os.path.join(work, "mbe", taken),
                                     os.O_WRONLY | os.O_CREAT | os.O_EXCL)
                        os.write(fd, theirs)
                        os.close(fd)
                        put = True
                    except FileExistsError:  # write was there already: again
                        pass
                    p.send_signal(signal.SIGCONT)
                    break
                time.sleep(0.0005)
            out, err = p.communicate(timeout=120)
            if not put:
                continue
            failures = []
            told = (f"quindrelax-mbe: mbe/{taken}: cannot be written: File exists; nothing this "
                    "write made is left, but mbe stays with the files another process put in "
                    "it\n")
            if p.returncode != 2 or out != b"" or err.decode() != told:
                failures.append(f"status {p.returncode}, {out!r}, {err!r}; expected 2, {told!r}")
            folder = os.path.join(work, "mbe")
            left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            if left != [taken]:
                failures.append(f"mbe/ holds {left[:5]} ({len(left)} files)")
            else:
                with open(os.path.join(folder, taken), "rb") as f:
                    if f.read() != theirs:
                        failures.append("the other process's file was written over")
            return failures
    return ["write got past its job 11000 five times before the file was put there"]


def progress_on_a_terminal(mbe):
    """write of 11,325 jobs with its standard error on a terminal (a pseudo
    terminal here) shows its progress on one line rewritten in place, from 0%
    to 100%, and takes the line away at the end; with standard error a pipe
    it says nothing (as every case of mbe.write holds)."""
    import pty
    with tempfile.TemporaryDirectory() as work:
        for file, data in (("he.gjf", SYSTEM), ("template.gjf", TEMPLATE),
                           ("answers.txt", ANSWERS)):
            with open(os.path.join(work, file), "wb") as f:
                f.write(data)
        master, slave = pty.openpty()
        with open(os.path.join(work, "answers.txt"), "rb") as answers:
            p = subprocess.Popen([mbe, "write"], cwd=work, stdin=answers, stdout=subprocess.PIPE,
                                 stderr=slave)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's last holder is gone
                break
            if not chunk:
                break
            shown += chunk
        out = p.communicate(timeout=120)[0]
        os.close(master)
        failures = []
        if p.returncode != 0 or out.decode() != WHOLE:
            failures.append(f"status {p.returncode}, {out!r}")
        lines = shown.split(b"\r")
        if not shown.startswith(b"\rwriting the job files: 0 of 11325 (0%)") or \
                b"\rwriting the job files: 11325 of 11325 (100%)" not in shown:
            failures.append(f"the terminal shows {shown[:120]!r} ... {shown[-120:]!r}")
        percents = [int(line.rsplit(b"(", 1)[1].rstrip(b"%)")) for line in lines
                    if line.startswith(b"writing")]
        if percents != list(range(101)):
            failures.append(f"percentages {percents[:5]} ... {percents[-5:]}")
        if not shown.endswith(b"\r" + b" " * len(b"writing the job files: 11325 of 11325 (100%)")
                              + b"\r"):
            failures.append(f"the line is not taken away at the end: {shown[-80:]!r}")
        if b"\n" in shown:
            failures.append("more than one line")
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    args = driver.parse(parser, programs=["mbe"])
    for case in CASES:
        for failure in run_case(args.mbe, *case):
            driver.fail(case[0], failure)
    for failure in template_changed_meanwhile(args.mbe):
        driver.fail("template_changed", failure)
    for failure in another_process_file_meanwhile(args.mbe):
        driver.fail("another_process_file", failure)
    for failure in progress_on_a_terminal(args.mbe):
        driver.fail("progress_on_a_terminal", failure)
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
