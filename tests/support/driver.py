"""What the Python drivers of the companions' tests share (tests/plan,
tests/mbe): the failures and the closing line, the arguments that name the
programs, running a program in a folder, under an emulator (Wine, for the
Windows build) and as an unprivileged user, and what a folder holds.

A driver puts this folder on its path and imports the module:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    "..", "support"))
    import driver

then names its programs and groups with parse(), records what is wrong with
fail(), and ends with sys.exit(driver.finish()).
"""
import atexit
import os
import re
import shutil
import signal
import subprocess
import tempfile

SKIPPED = 77  # the status CTest reads as a skipped test (SKIP_RETURN_CODE)

FAILURES = []
EMULATOR = []  # the command that runs the programs (cmake/wine-run), from --emulator
PLATFORM = "posix"  # the platform the programs were built for, from --platform
PROGRAMS = []  # the programs under test: the words the emulator goes before

# The command prefix that runs a program as an unprivileged user.
UNPRIVILEGED = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


# ---------------------------------------------------------------------------
# Failures and the end of a run

def fail(case, message):
    FAILURES.append(f"{case}: {message}")
    print(f"FAIL {case}: {message}")


def finish():
    """The closing line, and the exit status: 1 when anything failed."""
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all passed")
    return 0


def unavailable(why, required_by):
    """The exit status of a test whose tool cannot be had (why: "psi4 is not
    installed"): skipped, or a failure where the environment variable
    required_by is set (the CI step that installs the tool sets it)."""
    if os.environ.get(required_by):
        fail("unavailable", f"{why}, and {required_by} requires it")
        return finish()
    print(f"{why}: skipped")
    return SKIPPED


# ---------------------------------------------------------------------------
# Arguments

def parse(parser, programs=(), groups=None, emulated=False):
    """The arguments of a driver. programs: the names of parser's options
    that give program files, made absolute; groups: the driver's groups of
    cases, one of which the last argument names; emulated: the programs may
    be a cross build's, run under --emulator and built for --platform."""
    global EMULATOR, PLATFORM
    if emulated:
        parser.add_argument("--emulator", default="",
                            help="command prefix that runs the programs")
        parser.add_argument("--platform", default="posix", choices=["posix", "windows"],
                            help="the platform the programs were built for")
    if groups is not None:
        parser.add_argument("group", choices=list(groups))
    args = parser.parse_args()
    for name in programs:
        setattr(args, name, os.path.abspath(getattr(args, name)))
        PROGRAMS.append(getattr(args, name))
    if emulated:
        EMULATOR = args.emulator.split()
        PLATFORM = args.platform
    return args


def on_windows():
    return PLATFORM == "windows"


# ---------------------------------------------------------------------------
# What differs on the Windows build

def not_under_wine(reasons, name):
    """Whether the case `name` is left out: reasons holds the cases that
    cannot hold under Wine, with why; each left out is named in the output."""
    if on_windows() and name in reasons:
        print(f"not run under Wine: {name}: {reasons[name]}")
        return True
    return False


def lf(data, what):
    """Standard output or error of a Windows program as LF text: it ends its
    lines with CR LF, which must hold for every line (a failure of `what`
    otherwise). Other platforms' text is taken as it is."""
    if not on_windows():
        return data
    if data.replace(b"\r\n", b"").count(b"\n"):
        fail(what, f"a line ends without CR LF: {data[:200]!r}")
    return data.replace(b"\r\n", b"\n")


def shown(path):
    """A path of this system as the programs show it: Wine shows / as Z:\\."""
    return "Z:" + path.replace("/", "\\") if on_windows() else path


def option_parser_words(expected):
    """An expected standard error (bytes or text) as the platform's option
    parser words it: MinGW-w64's says "unknown option -- X" where glibc's
    says "unrecognized option '--X'"."""
    if not on_windows() or expected is None:
        return expected
    if isinstance(expected, bytes):
        return re.sub(rb"unrecognized option '--([^']*)'", rb"unknown option -- \1", expected)
    return re.sub(r"unrecognized option '--([^']*)'", r"unknown option -- \1", expected)


def ignore_sigxfsz():
    """A run's preexec_fn: SIGXFSZ ignored, so that a write beyond a
    file-size limit fails instead of ending the program."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def ignore_sigxfsz_on_windows():
    """A run's preexec_fn: Windows has no SIGXFSZ, so its programs cannot
    ignore it as the Linux ones do; under Wine it is ignored before Wine
    starts (an ignored signal stays ignored across exec), and the write
    beyond the limit must fail."""
    if on_windows():
        ignore_sigxfsz()


# ---------------------------------------------------------------------------
# Running a program

def emulated(cmd):
    """cmd with the emulator put before the program it runs, wherever that
    stands in it (after setpriv, prlimit)."""
    at = next((i for i, word in enumerate(cmd) if word in PROGRAMS), None)
    return cmd if at is None else cmd[:at] + EMULATOR + cmd[at:]


_reachable = {}
atexit.register(lambda: [shutil.rmtree(os.path.dirname(c), ignore_errors=True)
                         for c in _reachable.values()])


def reachable(cmd):
    """cmd run as an unprivileged user (setpriv) with copies of its program
    files (the programs, the emulator's script) that any user can reach: the
    checkout may lie in a folder that only its owner may enter."""
    if not cmd or cmd[0] != "setpriv":
        return cmd
    out = []
    for word in cmd[1:]:
        if os.path.isabs(word) and os.path.isfile(word):
            if word not in _reachable:
                folder = tempfile.mkdtemp(prefix="quindrelax-test-bin-")
                os.chmod(folder, 0o755)
                copy = os.path.join(folder, os.path.basename(word))
                shutil.copy2(word, copy)
                os.chmod(copy, 0o755)
                _reachable[word] = copy
            word = _reachable[word]
        out.append(word)
    return cmd[:1] + out


def unprivileged_prefix():
    """The command prefix that runs a program as an unprivileged user, or
    None where that cannot be done (not root, no setpriv)."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return None
    return list(UNPRIVILEGED)


def environment(cmd):
    """The environment of a run: Wine serves an unprivileged user from a
    prefix of its own, which the emulator picks when none is given."""
    env = dict(os.environ)
    if EMULATOR and cmd and cmd[0] == "setpriv":
        env.pop("WINEPREFIX", None)
    return env


def run(cmd, folder, stdin=b"", from_file=False, stdout=None, env=None, timeout=120,
        preexec_fn=None, stderr_lines=True):
    """Runs cmd in folder, under the emulator and, after setpriv, from
    reachable copies; its status, standard output and error (bytes, as LF
    text: see lf). stdin: bytes through a pipe, or redirected from a
    temporary file with from_file (as `check < answers.txt` has them); or
    what subprocess takes (an open file, subprocess.DEVNULL). stdout: a file
    that standard output goes to instead (b"" is returned for it). env: the
    run's whole environment (see environment). stderr_lines: standard error
    is lines of text, ended with CR LF by a Windows program; without it, as
    for quindrelax's report, it is taken as it is."""
    env = environment(cmd) if env is None else env
    cmd = reachable(emulated(cmd))
    streams = dict(cwd=folder, stdout=subprocess.PIPE if stdout is None else stdout,
                   stderr=subprocess.PIPE, timeout=timeout, env=env, preexec_fn=preexec_fn)
    if isinstance(stdin, bytes) and from_file:
        with tempfile.TemporaryFile() as f:
            f.write(stdin)
            f.seek(0)
            p = subprocess.run(cmd, stdin=f, **streams)
    elif isinstance(stdin, bytes):
        p = subprocess.run(cmd, input=stdin, **streams)
    else:
        p = subprocess.run(cmd, stdin=stdin, **streams)
    what = " ".join(cmd)
    out = lf(p.stdout, what + " (standard output)") if stdout is None else b""
    err = lf(p.stderr, what + " (standard error)") if stderr_lines else p.stderr
    return p.returncode, out, err


# ---------------------------------------------------------------------------
# Folders

def setup(folder, files):
    """Writes files ({name: text or bytes}) into folder; None writes nothing."""
    for name, content in files.items():
        if content is None:
            continue
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())


def tree(folder):
    """Everything under folder: relative path -> its bytes, ("folder",), or
    ("link", target) for a symbolic link, which is not followed."""
    found = {}
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[rel] = ("folder",)
            else:
                with open(path, "rb") as f:
                    found[rel] = f.read()
    return found
