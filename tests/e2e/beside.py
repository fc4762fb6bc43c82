"""Two runs of the program in one folder at the same time, made to meet in
a fixed order by what each gets on its standard input (the "beside" key of
run_cases.py)."""
import errno
import os
import signal
import subprocess
import threading
import time


class DidNotEnd(Exception):
    pass


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class Watched:
    """A running program whose standard output is collected as it comes."""

    def __init__(self, proc, wait_seconds):
        self.proc = proc
        self.seen = b""
        self.wait_seconds = wait_seconds
        os.set_blocking(proc.stdout.fileno(), False)

    def wait_for(self, text, what):
        deadline = time.time() + min(30, self.wait_seconds)
        while text.encode() not in self.seen:
            if self.proc.poll() is not None and not self.take():
                raise DidNotEnd("%s ended before showing %r" % (what, text))
            if time.time() > deadline:
                raise DidNotEnd("%s never showed %r" % (what, text))
            if not self.take():
                time.sleep(0.01)

    def take(self):
        try:
            chunk = self.proc.stdout.read()
        except BlockingIOError:
            chunk = None
        if chunk:
            self.seen += chunk
        return bool(chunk)

    def finish(self, last=b""):
        """Feeds the last answers, closes the input; standard output and error."""
        try:
            if last:
                self.proc.stdin.write(last)
            self.proc.stdin.close()
        except BrokenPipeError:
            pass  # the program has ended without reading them
        os.set_blocking(self.proc.stdout.fileno(), True)
        # A report and its call trace fit in the pipe of standard error, so
        # standard output can be read to its end first; a run that does not
        # end is killed with its group, which ends the reads.
        timer = threading.Timer(self.wait_seconds, os.killpg, (self.proc.pid, signal.SIGKILL))
        timer.start()
        try:
            rest = self.proc.stdout.read()
            stderr = self.proc.stderr.read()
            self.proc.wait()
        finally:
            timer.cancel()
        return self.seen + (rest or b""), stderr


def writer_of(path, deadline):
    """Opens the FIFO for writing once a reader has it open: the open of a
    reader that waits for a writer then returns."""
    while True:
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO or time.time() > deadline:
                raise DidNotEnd("the first run never opened %s" % path)
            time.sleep(0.01)


def wait_until_exists(path, deadline):
    while not os.path.exists(path):
        if time.time() > deadline:
            raise DidNotEnd("the first run never made %s" % path)
        time.sleep(0.01)


def run_beside(cmd, env, work, answers, second, wait_seconds, held=None):
    """The first run gets all its answers but the last line; once it shows
    "Done!" (its files written, the run not ended) the second run, which
    got second["stdin"] at the start and waits at the next prompt, gets
    second["then"] and is let run to its end; then the first gets its last
    line. With `held` (a FIFO, its bytes, a file) the second run is let go
    while the first is writing instead: the first has opened the FIFO and
    made the file and waits for the FIFO's bytes, which come once the
    second has ended. Returns the first run's status, stdout and stderr,
    and the second run's (status, stdout, stderr)."""
    body = answers[:-1] if answers.endswith(b"\n") else answers
    cut = body.rfind(b"\n") + 1
    head, last = answers[:cut], answers[cut:]

    def start():
        proc = subprocess.Popen(cmd, cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env, start_new_session=True)
        return Watched(proc, wait_seconds)

    other = start()
    first = start()
    try:
        other.proc.stdin.write(second["stdin"].encode())
        other.proc.stdin.flush()
        first.proc.stdin.write(head)
        first.proc.stdin.flush()
        then = second.get("then", "").encode()
        if held:
            fifo, data, made = held
            deadline = time.time() + min(30, wait_seconds)
            writer = writer_of(fifo, deadline)
            try:
                wait_until_exists(made, deadline)
                other_out, other_err = other.finish(then)
                os.set_blocking(writer, True)
                os.write(writer, data)
            finally:
                os.close(writer)
            first.wait_for("Done!", "the first run")
        else:
            first.wait_for("Done!", "the first run")
            other.take()
            other_out, other_err = other.finish(then)
        stdout, stderr = first.finish(last)
    finally:
        for w in (other, first):
            if w.proc.poll() is None:
                kill_group(w.proc)
    return (first.proc.returncode, stdout, stderr,
            (other.proc.returncode, other_out, other_err))
