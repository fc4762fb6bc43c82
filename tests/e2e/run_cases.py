#!/usr/bin/env python3
"""Runs end-to-end cases against the real binary.

A case is a folder under cases/, or a row of a table (signals.json):
  in/            files placed in a fresh temporary working folder
  stdin          the answers fed to standard input (absent: no input at all)
  case.json      optional settings (see below)
  expect/status  the exit status (absent: 0)
  expect/stdout  standard output; each LF stands for the CR LF the program writes
                 (absent: not compared)
  expect/report  the first line of standard error (empty: nothing on standard
                 error; absent: not compared)
  expect/files/  files the run must leave besides those of in/ (LF stands for CR LF);
                 the folder must hold exactly in/ (unchanged) and these afterwards
  expect/NAME.windows, expect/NAME.posix
                 where present, replaces expect/NAME for that platform
In expected texts, {work} stands for the absolute path of the working folder
as the program sees it (under Wine, in its Windows form: Z:\tmp\...), and
{banner} for the five lines the program starts with (inputs/banner, without
its last line feed).

case.json keys:
  "inputs": {"name": "shared"}       files of the working folder copied from the
                 shared inputs, inputs/<shared>, before the run (as if in in/)
  "args": ["--help"]                 arguments given to the program (none by default)
  "platforms": ["posix"] | ["windows"]  the platforms the case belongs to (all by
                 default); on another platform it is reported as skipped
  "stdin_modes": ["file", "pipe"] by default: the case runs once with the answers
                 redirected from a file and once through a pipe
  "stdout": "devfull" | "closed"     standard output to /dev/full, or closed
  "closed": [0, 2]                   descriptors closed when the program starts
                 (a closed standard error leaves nothing to compare: "report"
                 is then empty)
  "links": {"name": "target"}        symbolic links made before the run (the
                 target may be missing); the folder records a link as its target
  "hard_links": {"name": "existing"} hard links made before the run
  "fifos": ["name"]                  the file of in/ becomes a FIFO, fed once
                 with the file's bytes by a writer that waits a bounded time for
                 the program to open it; the folder records a FIFO as such
  "prefix_of": {"name": "other"}     the file must hold a leading part, in
                 whole lines, of the other file as it was before the run
  "removed": ["name"]                files of in/ that the run must leave gone
  "user": "nobody"                   run as an unprivileged user
  "modes": {"name": "0444", ".": "0555"}  permissions set before the run
  "signal": {"name": "INT", "after": "text"}  send a signal once stdout shows text
                 ("when_exists": "name" instead of "after": once the file exists);
                 the answers go through a pipe that stays open until the end
  "raw_files": true                  expect/files/ compared as raw bytes
  "trace": ["text"]                  texts the call trace after the report line
                 must hold (routine names as a reader writes them: demangled)
  "remove_after": {"after": "text", "path": "template.gjf", "then": "text"}
                 remove a file once stdout shows text, then feed more answers
  "generate": {"name": [["text", count], ...]}  files of the working folder made
                 before the run from pieces, each text repeated count times (its
                 characters are bytes 0 to 255), for inputs too large to keep
  "stdin_file": "name"               standard input opened from that file of the
                 working folder (only the "file" way: the case has no stdin)
  "stdout_file": "name"              standard output into that file of the working
                 folder, created or emptied first as the shell's > does (stdout
                 is then compared in expect/files, not as "stdout")
  "stdout_redirect": ">>" | "<>"     with "stdout_file": the file opened as the
                 shell's >> does (added at its end) or its 1<> does (written from
                 its start over what it holds), nothing emptied
  "stderr_file": "name"              standard error added at the end of that file of
                 the working folder, as the shell's 2>> does; the file must then
                 hold its bytes from before the run followed by what the program
                 wrote there, which is compared as standard error is
  "stdin_pieces": [["text", count], ...]  the answers made from pieces as in
                 "generate", for lines too long to keep in the case (no stdin)
  "fsize": bytes                     the run under prlimit --fsize (a file-size limit)
  "address_space_mb": [mb, ...]      the run once under each prlimit --as limit: each
                 ends as the case expects or, where the limit leaves too little
                 at start-up, with error 41 (its report, nothing on stdout, no
                 file touched); at least one limit must give error 41
  "sanitizer": false                 not run in a sanitizer build (listed as disabled)
  "peak_memory_mb": mb               the peak resident memory of every run (rusage of
                 the finished children) must stay below mb MiB
  "folder_name": "name"              the working folder's own name (its characters are
                 bytes 0 to 255); in expected texts {shown_work} stands for the
                 working folder as a report shows it (codes 0-31 and 127 as ?)
  "binary_folder_name": "name"       the program run from a copy in a folder of that
                 name beside the working folder (bytes 0 to 255 as in
                 "folder_name"); standard error, call trace included, must then
                 hold no control character but the line feeds
  "beside": {"stdin": "text", "then": "text", "status": n, "report": "text",
             "stdout": "text"}      a second run in the same folder at the same time:
                 it gets "stdin" and waits at the next prompt; the case's own
                 run gets all its answers but the last line, and once it shows
                 "Done!" (its files written, the run not ended) the second run
                 gets "then" and must end with that status, report line and
                 (when given) standard output; then the case's run gets its
                 last line. Always through pipes. With "while_writing":
                 {"fifo": "template.gjf", "file": "frag_0001.gjf"} (the FIFO one
                 of "fifos") the second run gets "then" instead while the first
                 is writing: once the first has opened the FIFO and made the
                 file, and before the FIFO gets its bytes.
  "clean_run": "case"  the clean run of the same job: every fragment file the
                 run leaves must be byte-identical to that case's, except the
                 last one written, which may hold a leading part of it that
                 ends at a line end; the ones before it must all be there

signals.json is one table of the console events: every signal of "signals"
at every prompt of "prompts", a case named signal_<signal>_at_<prompt>. A
signal row holds "name" (the signal sent), "platforms" (optional), "status",
"status.windows" (optional) and "report"; a prompt row holds "after" (the
text the signal waits for), optional "inputs", "stdin", "clean_run" and
"files" (name to expected text), and "stdout". Both rows' texts are expected
texts as above.
"""
import argparse
import atexit
import errno
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

import beside

# Seconds a run may take; a program still running then is killed with every
# process it started, and its case fails.
WAIT_SECONDS = 60


class RunDidNotEnd(Exception):
    pass


HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
INPUTS = os.path.join(HERE, "inputs")


def crlf(data: bytes) -> bytes:
    return data.replace(b"\n", b"\r\n")


def read_file(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


# Files larger than this are recorded by their digest, not their bytes.
LARGEST_KEPT = 1 << 26


def snapshot(folder):
    files = {}
    for root, _dirs, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            rel = os.path.relpath(full, folder)
            if os.path.islink(full):
                files[rel] = b"(symbolic link to " + os.fsencode(os.readlink(full)) + b")"
            elif stat.S_ISFIFO(os.lstat(full).st_mode):
                files[rel] = b"(FIFO)"
            elif os.path.getsize(full) > LARGEST_KEPT:
                digest = hashlib.sha256()
                with open(full, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
                files[rel] = b"(%d bytes, sha256 %s)" % (os.path.getsize(full),
                                                       digest.hexdigest().encode())
            else:
                with open(full, "rb") as f:
                    files[rel] = f.read()
    return files


class Case:
    """One case as the runner sees it, whether from a folder or a table row."""

    def __init__(self, name, settings, in_dir=None, stdin=None, expect=None, files=None):
        self.name = name
        self.settings = settings
        self.in_dir = in_dir          # folder copied into the working folder, or None
        self.stdin = stdin            # the answers, or None for no input at all
        self.expect = expect or {}    # "status", "stdout", "report" (and .PLATFORM) texts
        self.files = files or {}      # expect/files: name to expected text


def load_folder_case(folder):
    settings = json.loads(read_file(os.path.join(folder, "case.json"), b"{}"))
    expect_dir = os.path.join(folder, "expect")
    expect = {}
    if os.path.isdir(expect_dir):
        for name in os.listdir(expect_dir):
            path = os.path.join(expect_dir, name)
            if os.path.isfile(path):
                expect[name] = read_file(path)
    files_dir = os.path.join(expect_dir, "files")
    in_dir = os.path.join(folder, "in")
    return Case(os.path.basename(folder.rstrip("/")), settings,
                in_dir if os.path.isdir(in_dir) else None,
                read_file(os.path.join(folder, "stdin")), expect,
                snapshot(files_dir) if os.path.isdir(files_dir) else {})


def load_table_case(table_path, name):
    """The row signal_<signal>_at_<prompt> of the signal table."""
    with open(table_path, "rb") as f:
        table = json.load(f)
    for signal_key, sig in table["signals"].items():
        for prompt_key, prompt in table["prompts"].items():
            if name != "signal_%s_at_%s" % (signal_key, prompt_key):
                continue
            settings = {"signal": {"name": sig["name"], "after": prompt["after"]}}
            for key in ("platforms",):
                if key in sig:
                    settings[key] = sig[key]
            for key in ("inputs", "clean_run"):
                if key in prompt:
                    settings[key] = prompt[key]
            expect = {"stdout": prompt["stdout"].encode(), "report": sig["report"].encode(),
                      "status": str(sig["status"]).encode()}
            if "status.windows" in sig:
                expect["status.windows"] = str(sig["status.windows"]).encode()
            stdin = prompt["stdin"].encode() if "stdin" in prompt else None
            files = {n: t.encode() for n, t in prompt.get("files", {}).items()}
            return Case(name, settings, None, stdin, expect, files)
    raise SystemExit("no case %s in %s" % (name, table_path))


def load_case(case_ref):
    """A case folder, or TABLE#NAME for a row of a table."""
    if "#" in case_ref:
        table, name = case_ref.split("#", 1)
        return load_table_case(table, name)
    return load_folder_case(case_ref)


def copy_inputs(case, work):
    """in/ and the shared inputs of "inputs" into the working folder."""
    if case.in_dir:
        shutil.copytree(case.in_dir, work, dirs_exist_ok=True)
    for name, shared in case.settings.get("inputs", {}).items():
        shutil.copyfile(os.path.join(INPUTS, shared), os.path.join(work, name))


def make_special_files(settings, work):
    """Links and FIFOs of case.json, made in the working folder."""
    for name, target in settings.get("links", {}).items():
        os.symlink(target, os.path.join(work, name))
    for name, existing in settings.get("hard_links", {}).items():
        os.link(os.path.join(work, existing), os.path.join(work, name))
    feeders = []
    held = settings.get("beside", {}).get("while_writing", {})
    for name in settings.get("fifos", []):
        path = os.path.join(work, name)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        os.mkfifo(path)
        if name == held.get("fifo"):
            # Fed by the side-by-side runs when their order calls for it.
            settings["_held"] = (path, data, os.path.join(work, held["file"]))
            continue
        feeder = threading.Thread(target=feed_fifo, args=(path, data), daemon=True)
        feeder.start()
        feeders.append(feeder)
    return feeders


def feed_fifo(path, data, wait=30):
    """Writes data into the FIFO once the program opens it for reading, then
    closes it; gives up after `wait` seconds without a reader."""
    deadline = time.time() + wait
    while True:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO or time.time() > deadline:
                return
            time.sleep(0.01)
    os.set_blocking(fd, True)
    try:
        os.write(fd, data)
    except OSError:
        pass
    os.close(fd)


_reachable = {}
atexit.register(lambda: [shutil.rmtree(os.path.dirname(c), ignore_errors=True)
                         for c in _reachable.values()])


def reachable_copy(path):
    """A copy of a program file that any user can reach: the checkout may lie
    in a folder that only its owner may enter."""
    if path not in _reachable:
        folder = tempfile.mkdtemp(prefix="quindrelax-e2e-bin-")
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(path))
        shutil.copy2(path, copy)
        os.chmod(copy, 0o755)
        _reachable[path] = copy
    return _reachable[path]


def answers_file(case, settings, work):
    """The answers as a file: the case's "stdin_file" in the working folder,
    or a temporary file holding "stdin_pieces" or the stdin text."""
    if settings.get("stdin_file"):
        return open(os.path.join(work, settings["stdin_file"]), "rb")
    f = tempfile.TemporaryFile()
    if "stdin_pieces" in settings:
        write_pieces(f, settings["stdin_pieces"])
    else:
        f.write(case.stdin)
    f.seek(0)
    return f


def run_once(binary, emulator, case, settings, stdin_mode, work, prefix=()):
    answers = case.stdin
    for name, mode in settings.get("modes", {}).items():
        os.chmod(os.path.join(work, name), int(mode, 8))
    cmd = list(prefix) + list(emulator) + [binary] + list(settings.get("args", []))
    if "fsize" in settings:
        cmd = ["prlimit", "--fsize=%d" % settings["fsize"], "--"] + cmd
    env = dict(os.environ)
    if settings.get("user"):
        if "." not in settings.get("modes", {}):
            os.chmod(work, 0o777)  # the unprivileged user must reach its folder
        programs = [reachable_copy(p) if os.path.isfile(p) else p for p in cmd]
        cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + programs
        # Wine serves each user from a prefix of its own; the emulator picks it.
        env.pop("WINEPREFIX", None)
    if "beside" in settings:
        try:
            status, stdout, stderr, settings["_beside"] = beside.run_beside(
                cmd, env, work, case.stdin or b"", settings["beside"], WAIT_SECONDS,
                settings.pop("_held", None))
        except beside.DidNotEnd as hang:
            raise RunDidNotEnd(str(hang))
        return status, stdout, stderr

    stdout_target = settings.get("stdout")
    out_file = None
    if stdout_target == "devfull":
        out_file = open("/dev/full", "wb")
        stdout_arg = out_file
    elif stdout_target == "closed":
        stdout_arg = None
    elif settings.get("stdout_file"):
        mode = {">": "wb", ">>": "ab", "<>": "r+b"}[settings.get("stdout_redirect", ">")]
        out_file = open(os.path.join(work, settings["stdout_file"]), mode)
        stdout_arg = out_file
    else:
        stdout_arg = subprocess.PIPE

    stdin_file = None
    feeder = None
    interactive = "signal" in settings or "remove_after" in settings
    made_answers = settings.get("stdin_file") or "stdin_pieces" in settings
    if interactive:
        stdin_arg = subprocess.PIPE
    elif answers is None and not made_answers:
        stdin_arg = subprocess.DEVNULL
    elif stdin_mode == "file":
        stdin_file = answers_file(case, settings, work)
        stdin_arg = stdin_file
    elif made_answers:
        # Through a pipe, fed by cat from the answers as a file.
        stdin_file = answers_file(case, settings, work)
        feeder = subprocess.Popen(["cat"], stdin=stdin_file, stdout=subprocess.PIPE)
        stdin_arg = feeder.stdout
    else:
        stdin_arg = subprocess.PIPE

    closed = list(settings.get("closed", [])) + ([1] if stdout_target == "closed" else [])
    err_file = None
    stderr_arg = subprocess.PIPE
    if settings.get("stderr_file"):
        err_file = open(os.path.join(work, settings["stderr_file"]), "ab")
        stderr_arg = err_file

    def close_descriptors():
        for fd in closed:
            os.close(fd)

    kwargs = {}
    if closed:
        # The child starts with these descriptors closed.
        kwargs["preexec_fn"] = close_descriptors
    # A process group of its own, so that a run that does not end can be
    # ended with everything it started (an emulator starts several).
    proc = subprocess.Popen(cmd, cwd=work, stdin=stdin_arg, stdout=stdout_arg,
                            stderr=stderr_arg, env=env, start_new_session=True,
                            **kwargs)
    if feeder:
        feeder.stdout.close()  # the program's end of the pipe is its own now
    stdout = b""
    try:
        if "signal" in settings or "remove_after" in settings:
            stdout = interact(proc, answers or b"", settings)
            rest_out, stderr = proc.communicate(timeout=WAIT_SECONDS)
            stdout += rest_out or b""
        else:
            feed = answers if stdin_arg is subprocess.PIPE else None
            stdout, stderr = proc.communicate(input=feed, timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        kill_group(proc)
        raise RunDidNotEnd("no end within %g s: the program and every process of its group "
                           "were killed" % WAIT_SECONDS)
    finally:
        if proc.poll() is None:
            kill_group(proc)
        if feeder:
            feeder.kill()
            feeder.wait()
    status = proc.returncode
    for f in (out_file, stdin_file, err_file):
        if f:
            f.close()
    return status, stdout or b"", stderr or b""


def check_beside(settings, label):
    """The second run of "beside": its status, report line and output."""
    second = settings["beside"]
    status, stdout, stderr = settings.pop("_beside")
    problems = []
    if status != second["status"] % 256:
        problems.append("the second run: status %d, expected %d; standard error: %r"
                        % (status, second["status"], stderr[:400]))
    want = with_work(second["report"].encode(), settings)
    got = stderr.split(b"\n", 1)[0] if stderr else b""
    if got != want:
        problems.append("the second run: report line %r, expected %r" % (got, want))
    if "stdout" in second and stdout != crlf(with_work(second["stdout"].encode(), settings)):
        problems.append("the second run: stdout %r" % stdout)
    return ["[%s] %s" % (label, p) for p in problems]


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.communicate()  # reaps the program and closes its pipes


def interact(proc, answers, settings):
    """Feeds the answers, waits for a text on stdout, then acts."""
    action = settings.get("signal") or settings.get("remove_after")
    wanted = action.get("after", "").encode()
    if answers:
        proc.stdin.write(answers)
        proc.stdin.flush()
    seen = b""
    os.set_blocking(proc.stdout.fileno(), False)
    deadline = time.time() + min(30, WAIT_SECONDS)
    when_exists = action.get("when_exists")
    while not (os.path.exists(os.path.join(settings["_work"], when_exists)) if when_exists
               else wanted in seen):
        if time.time() > deadline:
            os.set_blocking(proc.stdout.fileno(), True)
            raise RunDidNotEnd("prompt never appeared: %r" % wanted)
        try:
            chunk = proc.stdout.read()
        except BlockingIOError:
            chunk = None
        if chunk:
            seen += chunk
        else:
            time.sleep(0.01)
    os.set_blocking(proc.stdout.fileno(), True)
    if "signal" in settings:
        time.sleep(0.05)  # the program is waiting in its read by now
        proc.send_signal(getattr(signal, "SIG" + action["name"]))
        # Standard input stays open until the process has ended, so that the
        # signal, not the end of input, ends it.
        proc.wait(timeout=WAIT_SECONDS)
    else:
        os.remove(os.path.join(settings["_work"], action["path"]))
        more = action.get("then", "").encode()
        if more:
            proc.stdin.write(more)
            proc.stdin.flush()
    return seen


def banner():
    """The five lines the program starts with, without the last line feed."""
    text = read_file(os.path.join(INPUTS, "banner"))
    return text[:-1] if text.endswith(b"\n") else text


def shown(path):
    """A path as a report shows it: codes 0-31 and 127 as "?"."""
    return bytes(b if 32 <= b != 127 else ord("?") for b in path)


def with_work(data, settings):
    """Puts the banner for {banner}, the working folder for {work} and the
    folder as a report shows it for {shown_work}; on Windows the "/" after
    the folder, up to the end of the line, become "\\" as in the paths the
    program shows."""
    data = data.replace(b"{banner}", banner())
    work = os.fsencode(settings["_shown_work"])
    data = data.replace(b"{shown_work}", shown(work))
    if settings["_platform"] != "windows":
        return data.replace(b"{work}", work)
    return re.sub(rb"\{work\}([^\n]*)",
                  lambda m: work + m.group(1).replace(b"/", b"\\"), data)


def check(case, settings, status, stdout, stderr, before, after, label):
    problems = []

    def read(name, default=None):
        # expect/NAME.PLATFORM, when there is one, holds for that platform.
        specific = case.expect.get(name + "." + settings["_platform"])
        data = specific if specific is not None else case.expect.get(name, default)
        return with_work(data, settings) if data is not None else None

    want_status = int(read("status", b"0").strip())
    if status != want_status % 256 and status != want_status:
        problems.append("status %d, expected %d; standard error: %r" %
                        (status, want_status, stderr[:400]))
    want_stdout = read("stdout")
    if want_stdout is not None and settings.get("stdout") is None and stdout != crlf(want_stdout):
        problems.append("stdout differs:\n--- got\n%r\n--- expected\n%r" %
                        (stdout, crlf(want_stdout)))
    want_report = read("report")
    if want_report is not None:
        want_report = want_report.rstrip(b"\n")
        got_report = stderr.split(b"\n", 1)[0] if stderr else b""
        if got_report != want_report:
            problems.append("report line %r, expected %r" % (got_report, want_report))
        if want_report and b"\nCall trace (innermost first):\n" not in stderr:
            problems.append("no call trace after the report line: %r" % stderr)
    trace = stderr.split(b"\nCall trace (innermost first):\n", 1)[-1]
    for text in settings.get("trace", []):
        if text.encode() not in trace:
            problems.append("the call trace lacks %r: %r" % (text, trace[:600]))
    expected_files = dict(before)
    raw = settings.get("raw_files", False)
    for name, data in case.files.items():
        data = with_work(data, settings)
        expected_files[name] = data if raw else crlf(data)
    for name in settings.get("removed", []):
        expected_files.pop(name, None)
    for name, other in settings.get("prefix_of", {}).items():
        data, whole = after.get(name), before.get(other, b"")
        if data is None or not whole.startswith(data) or not (data == b"" or data.endswith(b"\n")):
            problems.append("file %s is not a leading part of %s in whole lines" % (name, other))
        expected_files[name] = data
    if after != expected_files:
        for name in sorted(set(after) | set(expected_files)):
            if after.get(name) != expected_files.get(name):
                problems.append("file %s: got %r, expected %r" %
                                (name, after.get(name), expected_files.get(name)))
    problems += check_against_clean_run(settings, before, after)
    return ["[%s] %s" % (label, p) for p in problems]


def program_path(work, platform):
    """The working folder as the program names it: Wine shows / as drive Z:."""
    if platform == "windows":
        return "Z:" + work.replace("/", "\\")
    return work


def write_pieces(f, pieces):
    """Each text repeated count times; a long run of NUL bytes is left as a
    hole of the file, which reads as NUL bytes and takes no room."""
    for text, count in pieces:
        data = text.encode("latin-1")
        if data == b"\0" and count >= 1 << 20:
            f.seek(count, os.SEEK_CUR)
            f.truncate()
            continue
        while count > 0:
            times = min(count, max(1, (1 << 20) // max(1, len(data))))
            f.write(data * times)
            count -= times


def generate_files(settings, work):
    for name, pieces in settings.get("generate", {}).items():
        with open(os.path.join(work, name), "wb") as f:
            write_pieces(f, pieces)


def check_against_clean_run(settings, before, after):
    clean = settings.get("clean_run")
    if not clean:
        return []
    clean_case = os.path.join(CASES, clean)
    clean_settings = json.loads(read_file(os.path.join(clean_case, "case.json"), b"{}"))
    convert = (lambda d: d) if clean_settings.get("raw_files") else crlf
    clean_files = {name: convert(data)
                   for name, data in snapshot(os.path.join(clean_case, "expect", "files")).items()}
    written = sorted(name for name in after if after[name] != before.get(name))
    problems = []
    for name in written:
        data, want = after[name], clean_files.get(name)
        if want is None:
            problems.append("file %s is not one the clean run %s writes" % (name, clean))
        elif data != want:
            whole_lines = data == b"" or data.endswith(b"\r\n")
            if name != written[-1] or not want.startswith(data) or not whole_lines:
                problems.append("file %s is neither the clean run's nor, as the last one "
                                "written, its leading lines" % name)
    if written:
        for name in sorted(clean_files):
            if name < written[-1] and after.get(name) != clean_files[name]:
                problems.append("file %s, finished before %s, differs from the clean run's"
                                % (name, written[-1]))
    return problems


def split_stderr_file(name, before, after):
    """The file that standard error was added to: a problem when it does not
    begin with its bytes from before the run, and what the run added, which
    is taken out of the file's record so that the file compares as before."""
    old, now = before.get(name, b""), after.get(name, b"")
    if not now.startswith(old):
        return ("file %s, standard error, lost bytes it held before the run: %r"
                % (name, now[:200])), b""
    after[name] = old
    return None, now[len(old):]


START_UP_41 = b"quindrelax: severe (41): insufficient virtual memory"


def check_start_up_stop(status, stdout, stderr, before, after, label):
    """A run that a memory limit stopped at start-up: error 41 reported,
    nothing printed, no file touched."""
    problems = []
    if stderr.split(b"\n", 1)[0] != START_UP_41:
        problems.append("report %r, expected %r" % (stderr[:200], START_UP_41))
    elif b"\nCall trace (innermost first):\n" not in stderr:
        problems.append("no call trace after the report line: %r" % stderr[:400])
    if stdout:
        problems.append("stdout %r, expected nothing" % stdout[:200])
    if after != before:
        problems.append("the files changed")
    return ["[%s] %s" % (label, p) for p in problems]


def run_case(binary, emulator, platform, case):
    settings = case.settings
    if platform not in settings.get("platforms", [platform]):
        return None
    modes = settings.get("stdin_modes", ["file", "pipe"])
    if "signal" in settings or "remove_after" in settings or "beside" in settings:
        modes = ["pipe"]
    if settings.get("stdin_file"):
        modes = ["file"]
    # One run per way of feeding the answers, or per memory limit.
    limits = settings.get("address_space_mb")
    runs = [(mode, ()) for mode in modes] if not limits else [
        (modes[0], ("prlimit", "--as=%d" % (mb << 20), "--")) for mb in limits]
    problems = []
    stopped_at_start_up = 0
    for mode, prefix in runs:
        label = mode if not prefix else "%s, %s" % (mode, prefix[1])
        top = tempfile.mkdtemp(prefix="quindrelax-e2e-")
        work = top
        if "folder_name" in settings:
            work = os.path.join(top, os.fsdecode(settings["folder_name"].encode("latin-1")))
            os.mkdir(work)
        program = binary
        if "binary_folder_name" in settings:
            folder = os.path.join(
                os.path.dirname(top), os.path.basename(top) + "-" +
                os.fsdecode(settings["binary_folder_name"].encode("latin-1")))
            os.mkdir(folder)
            program = shutil.copy2(binary, folder)
        try:
            copy_inputs(case, work)
            generate_files(settings, work)
            feeders = make_special_files(settings, work)
            before = snapshot(work)
            settings["_work"] = work
            settings["_shown_work"] = program_path(work, platform)
            settings["_platform"] = platform
            try:
                status, stdout, stderr = run_once(program, emulator, case, settings, mode, work,
                                                  prefix)
            except RunDidNotEnd as hang:
                problems.append("[%s] %s" % (label, hang))
                continue
            finally:
                for feeder in feeders:
                    feeder.join(timeout=30)
            os.chmod(work, 0o755)
            after = snapshot(work)
            if settings.get("stderr_file"):
                problem, stderr = split_stderr_file(settings["stderr_file"], before, after)
                if problem:
                    problems.append("[%s] %s" % (label, problem))
            if prefix and status == 41 and not stdout:
                stopped_at_start_up += 1
                problems += check_start_up_stop(status, stdout, stderr, before, after, label)
            else:
                problems += check(case, settings, status, stdout, stderr, before, after, label)
            if "beside" in settings:
                problems += check_beside(settings, label)
            if "binary_folder_name" in settings:
                raw = sorted({b for b in stderr if (b < 32 and b != 10) or b == 127})
                if raw:
                    problems.append("[%s] standard error holds the control characters %s: %r"
                                    % (label, raw, stderr[:600]))
            if "peak_memory_mb" in settings:
                peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
                if peak >= settings["peak_memory_mb"]:
                    problems.append("[%s] peak resident memory %.1f MiB, expected below %d MiB"
                                    % (label, peak, settings["peak_memory_mb"]))
        finally:
            if program != binary:
                shutil.rmtree(os.path.dirname(program), ignore_errors=True)
            os.chmod(work, 0o755)
            for root, dirs, names in os.walk(top):
                for n in dirs + names:
                    try:
                        os.chmod(os.path.join(root, n), 0o755)
                    except OSError:
                        pass
            shutil.rmtree(top, ignore_errors=True)
    if limits and stopped_at_start_up == 0:
        problems.append("no memory limit of %s MiB stopped the run at start-up with error 41"
                        % limits)
    return problems


def main():
    global WAIT_SECONDS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--emulator", default="", help="command prefix, e.g. wine")
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"],
                        help="the platform the binary was built for")
    parser.add_argument("--wait", type=float, default=WAIT_SECONDS,
                        help="seconds a run may take before it is killed")
    parser.add_argument("cases", nargs="+", help="case folders, or TABLE#NAME for a table row")
    args = parser.parse_args()
    WAIT_SECONDS = args.wait
    emulator = args.emulator.split() if args.emulator else []
    failed = 0
    for case_ref in args.cases:
        case = load_case(case_ref)
        problems = run_case(os.path.abspath(args.binary), emulator, args.platform, case)
        name = case.name
        if problems is None:
            print("skip %s (not a case of the %s program)" % (name, args.platform))
        elif problems:
            failed += 1
            print("FAIL %s" % name)
            for p in problems:
                print("  " + p)
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
