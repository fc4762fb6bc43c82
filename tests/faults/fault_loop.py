#!/usr/bin/env python3
"""System-call fault loop over one whole job.

The job is an end-to-end case (its in/ folder and its stdin answers; the case
must be a clean run). A shim loaded with LD_PRELOAD counts the program's calls
of open, read, write, lseek, ftruncate and close; a first run counts them (K).
Then the job runs once for every N from 1 to K in each fault mode, with the
answers on standard input both as a regular file and through a pipe:

  interrupt, short  the N-th call is interrupted (EINTR) or moves only half its
                    bytes; the program continues such calls, so every run must
                    end exactly as the clean run: status, stdout, no report,
                    the same files.
  eio, enospc       the N-th call fails, and so does every later call of the
                    same function on the same descriptor. The run must end with
                    the error number that failure is given, its report line
                    and status; stdout must hold what was written before the
                    failure; the folder must hold the input files unchanged,
                    the fragment files completed before it byte-identical to
                    the clean run's, and the file being written exactly the
                    lines written to it before the failure.
  partial_eio,      the N-th call, a write, moves only half of its bytes, and
  partial_enospc,   every later write on the same descriptor fails: a disk
  partial_efbig     that fills or fails, or a file-size limit reached, in
                    the middle of a record. The run
                    must end as for eio and enospc on that write, with the
                    record cut back out of the file being written, so every
                    file ends on a whole line; standard output, which cannot
                    be cut back, holds the half that went out. These modes
                    run only for the N that are writes.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The end-to-end runner knows what a case's working folder holds (in/ and the
# shared inputs it names).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_cases  # noqa: E402

MESSAGES = {
    20: "REWIND error",
    28: "CLOSE error",
    30: "open failure",
    38: "error during write",
    39: "error during read",
}
CONSOLE = {0: (-4, "CONIN$"), 1: (-1, "CONOUT$")}


def snapshot(folder):
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def case_inputs(case):
    """The files the case's working folder starts with."""
    work = tempfile.mkdtemp(prefix="quindrelax-faults-inputs-")
    try:
        run_cases.copy_inputs(run_cases.load_folder_case(case), work)
        return snapshot(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def parse_log(text):
    calls = []
    for line in text.splitlines():
        n, call, target, argument, result = line.split(" ")
        calls.append({"n": int(n), "call": call, "target": target,
                      "argument": int(argument), "result": int(result)})
    return calls


class RunDidNotEnd(Exception):
    pass


class Job:
    def __init__(self, binary, shim, case, stdin_kind, timeout):
        self.binary = binary
        self.shim = shim
        self.case = case
        self.stdin_kind = stdin_kind
        # Seconds a faulted run may take before it counts as one that never
        # ends; raised once the clean run has been timed (see main).
        self.timeout = timeout
        with open(os.path.join(case, "stdin"), "rb") as f:
            self.answers = f.read()

    def run(self, mode=None, at=0):
        work = tempfile.mkdtemp(prefix="quindrelax-faults-")
        try:
            run_cases.copy_inputs(run_cases.load_folder_case(self.case), work)
            log = os.path.join(tempfile.gettempdir(), os.path.basename(work) + ".log")
            env = dict(os.environ)
            env["LD_PRELOAD"] = self.shim
            env["QUINDRELAX_FAULT_LOG"] = log
            env["QUINDRELAX_FAULT_AT"] = str(at)
            env["QUINDRELAX_FAULT_MODE"] = mode or "none"
            # The shim comes before the sanitizer runtime in a sanitizer build.
            env["ASAN_OPTIONS"] = ":".join(
                filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
            stdin_file = None
            if self.stdin_kind == "file":
                stdin_file = tempfile.TemporaryFile()
                stdin_file.write(self.answers)
                stdin_file.seek(0)
                stdin_arg, feed = stdin_file, None
            else:
                stdin_arg, feed = subprocess.PIPE, self.answers
            started = time.monotonic()
            proc = subprocess.Popen([self.binary], cwd=work, env=env, stdin=stdin_arg,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                stdout, stderr = proc.communicate(input=feed, timeout=self.timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                stdout, stderr = proc.communicate()
                raise RunDidNotEnd("did not end within %.0f s; stdout ends %r, stderr %r" % (
                    self.timeout, stdout[-80:], stderr[:300]))
            finally:
                if stdin_file:
                    stdin_file.close()
            with open(log) as f:
                calls = parse_log(f.read())
            os.remove(log)
            return {"status": proc.returncode, "stdout": stdout, "stderr": stderr,
                    "files": snapshot(work), "calls": calls, "work": work,
                    "seconds": time.monotonic() - started}
        finally:
            shutil.rmtree(work, ignore_errors=True)


def units_before(calls, n):
    """Descriptor -> (unit, name) as the program had them open at call n."""
    units = dict(CONSOLE)
    for c in calls[:n - 1]:
        if c["call"] == "open" and c["result"] >= 0:
            name = c["target"]
            base = os.path.basename(name)
            units[c["result"]] = (11 if base.startswith("frag_") else 10, name)
    return units


def expected_failure(calls, n, work):
    """(error number, unit, name) for a persistent failure of call n, or None
    when the program has a sound way round it and ends as the clean run."""
    c = calls[n - 1]
    call = c["call"]
    if call == "open" and c["target"] == ".":
        return None  # the folder's lock: where it cannot be had, the run goes on unlocked
    if call == "open":
        base = os.path.basename(c["target"])
        return 30, 11 if base.startswith("frag_") else 10, c["target"]
    units = units_before(calls, n)
    if call == "read" and int(c["target"]) not in units:
        return None  # the look-ahead copy of a pipe: it is then read byte by byte
    unit, name = units[int(c["target"])]
    if call == "read":
        return 39, unit, name
    if call == "write":
        return 38, unit, name
    if call == "ftruncate":
        return 38, unit, name
    if call == "close":
        return 28, unit, name
    if call == "lseek_cur" and unit == -4:
        return 39, unit, name  # what was read past the line cannot be given back
    if call == "lseek_set":
        return 20, unit, name
    raise AssertionError("unexpected call %r" % c)


def written_before(calls, n, fd_target):
    """Bytes written by the calls before n to the file or descriptor."""
    total = 0
    units = {}
    for c in calls[:n - 1]:
        if c["call"] == "open" and c["result"] >= 0:
            units[c["result"]] = c["target"]
        if c["call"] == "write" and c["result"] > 0:
            fd = int(c["target"])
            if fd == fd_target or units.get(fd) == fd_target:
                total += c["result"]
    return total


def check_clean(run, clean, label):
    problems = []
    for key in ("status", "stdout", "stderr", "files"):
        if run[key] != clean[key]:
            problems.append("%s: %s differs from the clean run" % (label, key))
    return problems


def check_failure(run, clean, n, label, inputs, partial=False):
    calls = clean["calls"]
    work = run["work"]
    want = expected_failure(calls, n, work)
    if want is None:
        return check_clean(run, clean, label)
    problems = []
    number, unit, name = want
    name = name.replace(clean["work"], work)
    report = "quindrelax: severe (%d): %s, unit %d, file %s" % (
        number, MESSAGES[number], unit, name)
    got_report = run["stderr"].split(b"\n", 1)[0].decode("utf-8", "replace")
    if got_report != report:
        problems.append("%s: report %r, expected %r" % (label, got_report, report))
    if b"\nCall trace (innermost first):\n" not in run["stderr"]:
        problems.append("%s: no call trace" % label)
    if run["status"] != number % 256:
        problems.append("%s: status %d, expected %d" % (label, run["status"], number))
    want_stdout = clean["stdout"][:written_before(calls, n, 1)]
    if partial and calls[n - 1]["target"] == "1":
        want_stdout = clean["stdout"][:len(want_stdout) + calls[n - 1]["argument"] // 2]
    if run["stdout"] != want_stdout:
        problems.append("%s: stdout %r, expected %r" % (label, run["stdout"][-80:],
                                                        want_stdout[-80:]))
    # The files: the inputs unchanged; each fragment file opened before the
    # failure holds the clean run's bytes written to it before the failure.
    expected = dict(inputs)
    for c in calls[:n - 1]:
        if c["call"] == "open" and c["result"] >= 0:
            base = os.path.basename(c["target"])
            if base.startswith("frag_"):
                size = written_before(calls, n, c["target"])
                expected[base] = clean["files"][base][:size]
    if run["files"] != expected:
        for name_ in sorted(set(run["files"]) | set(expected)):
            if run["files"].get(name_) != expected.get(name_):
                problems.append("%s: file %s holds %r, expected %r" % (
                    label, name_, run["files"].get(name_, b"(absent)")[-60:],
                    expected.get(name_, b"(absent)")[-60:]))
    for base, data in run["files"].items():
        if base.startswith("frag_") and data and not data.endswith(b"\r\n"):
            problems.append("%s: %s ends inside a line" % (label, base))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--run-timeout", type=float, default=60,
                        help="seconds a run may take at least before it counts as never "
                             "ending (a sanitizer build is given more)")
    parser.add_argument("case")
    args = parser.parse_args()
    inputs = case_inputs(args.case)
    problems = []
    runs = 0
    for stdin_kind in ("file", "pipe"):
        job = Job(os.path.abspath(args.binary), os.path.abspath(args.shim), args.case, stdin_kind,
                  args.run_timeout)
        clean = job.run()
        if clean["status"] != 0 or clean["stderr"]:
            print("FAIL the job is not a clean run with the answers as a %s" % stdin_kind)
            return 1
        # A faulted run does no more than the clean one; one that takes a
        # hundred times as long on this machine, as loaded as it is now, and
        # at least the given time, never ends.
        job.timeout = max(args.run_timeout, 100 * clean["seconds"])
        total = len(clean["calls"])
        kinds = sorted({c["call"] for c in clean["calls"]})
        print("stdin as a %s: the clean job makes %d calls (%s)" % (
            stdin_kind, total, ", ".join(kinds)))
        for mode in ("interrupt", "short", "eio", "enospc", "partial_eio", "partial_enospc",
                     "partial_efbig"):
            before = len(problems)
            partial = mode.startswith("partial")
            points = [c["n"] for c in clean["calls"]
                      if not partial or (c["call"] == "write" and c["argument"] > 1)]
            for n in points:
                label = "stdin %s, %s at call %d (%s)" % (
                    stdin_kind, mode, n, clean["calls"][n - 1]["call"])
                runs += 1
                try:
                    run = job.run(mode, n)
                except RunDidNotEnd as hang:
                    problems.append("%s: %s" % (label, hang))
                    continue
                if mode in ("interrupt", "short"):
                    problems += check_clean(run, clean, label)
                else:
                    problems += check_failure(run, clean, n, label, inputs, partial)
            print("  %-14s %4d runs (N = 1..%d%s): %s" % (
                mode, len(points), total, ", the writes" if partial else "",
                "as expected" if len(problems) == before
                else "%d problems" % (len(problems) - before)))
    for p in problems:
        print("  " + p)
    print("%d runs, %d with lost or wrong data or a wrong ending" % (
        runs, len({p.split(":")[0] for p in problems})))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
