"""A Slurm cluster of one node on the loopback, for one test: its own MUNGE
daemon and key, its own slurm.conf with ports that no other run holds, its
own state, spool, logs; every daemon started in the foreground as a child
of the test and stopped by its process id."""
import os
import socket
import subprocess
import time

MUNGED = "/usr/sbin/munged"
SLURMCTLD = "/usr/sbin/slurmctld"
SLURMD = "/usr/sbin/slurmd"
CLIENTS = ("sbatch", "squeue", "scontrol", "sinfo", "scancel")


class CannotStart(Exception):
    """The daemons cannot run here (not root, not installed, no start)."""


def free_ports(count):
    """Ports the kernel gives out as free just now; two tests that start at
    once get different ones."""
    sockets = [socket.socket(socket.AF_INET, socket.SOCK_STREAM) for _ in range(count)]
    try:
        for s in sockets:
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


# The timeouts are long so that a machine under load (a step that takes half
# a minute to start, as seen beside parallel builds) delays the tasks
# instead of having Slurm requeue them.
SLURM_CONF = """ClusterName=qx
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={root}/munge/socket
CredType=cred/munge
StateSaveLocation={root}/state
SlurmdSpoolDir={root}/spool
SlurmctldPidFile={root}/slurmctld.pid
SlurmdPidFile={root}/slurmd.pid
SlurmctldLogFile={root}/slurmctld.log
SlurmdLogFile={root}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmctldPort={ctld_port}
SlurmdPort={d_port}
MpiDefault=none
MinJobAge=600
MessageTimeout=100
BatchStartTimeout=120
NodeName=localhost CPUs={cpus} RealMemory=2000 State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
"""


class Cluster:
    def __init__(self, root, cpus=4):
        self.root = os.path.realpath(root)
        self.cpus = cpus
        self.daemons = []  # (name, Popen), in the order started
        self.env = dict(os.environ, SLURM_CONF=os.path.join(self.root, "slurm.conf"))
        for name in list(self.env):
            if name.startswith("SLURM_") and name != "SLURM_CONF":
                del self.env[name]

    def _start(self, name, argv):
        log = open(os.path.join(self.root, name + ".out"), "wb")
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env=self.env)
        self.daemons.append((name, process))
        return process

    def _log(self, name):
        path = os.path.join(self.root, name)
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()[-3000:]

    def _wait(self, ready, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for name, process in self.daemons:
                if process.poll() is not None:
                    raise CannotStart(f"{name} ended with status {process.returncode}:\n"
                                      + self._log(name + ".out") + self._log(name + ".log"))
            if ready():
                return
            time.sleep(0.2)
        raise CannotStart(f"{what} not ready after {seconds} s:\n" + self._log("slurmctld.log")
                          + self._log("slurmd.log"))

    def start(self):
        if os.geteuid() != 0:
            raise CannotStart("the daemons run as root; this test is not")
        for program in (MUNGED, SLURMCTLD, SLURMD):
            if not os.access(program, os.X_OK):
                raise CannotStart(f"{program} is not installed")
        from shutil import which
        for client in CLIENTS:
            if which(client) is None:
                raise CannotStart(f"{client} is not installed")
        munge = os.path.join(self.root, "munge")
        os.makedirs(munge)
        os.chmod(self.root, 0o755)
        os.chmod(munge, 0o755)
        key = os.path.join(munge, "munge.key")
        with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
            f.write(os.urandom(1024))
        socket_path = os.path.join(munge, "socket")
        self._start("munged", [MUNGED, "--foreground", "--force", f"--socket={socket_path}",
                               f"--key-file={key}", f"--pid-file={munge}/munged.pid",
                               f"--log-file={munge}/munged.log",
                               f"--seed-file={munge}/munged.seed"])
        self._wait(lambda: os.path.exists(socket_path), 10, "munged")
        ctld_port, d_port = free_ports(2)
        for folder in ("state", "spool"):
            os.makedirs(os.path.join(self.root, folder))
        with open(self.env["SLURM_CONF"], "w", encoding="utf-8") as f:
            f.write(SLURM_CONF.format(root=self.root, ctld_port=ctld_port, d_port=d_port,
                                      cpus=self.cpus))
        self._start("slurmctld", [SLURMCTLD, "-D", "-f", self.env["SLURM_CONF"]])
        self._wait(lambda: self.run(["scontrol", "ping"])[0] == 0 and
                   b"UP" in self.run(["scontrol", "ping"])[1], 60, "slurmctld")
        self._start("slurmd", [SLURMD, "-D", "-f", self.env["SLURM_CONF"], "-N", "localhost"])
        self._wait(lambda: self.run(["sinfo", "-h", "-o", "%T"])[1].strip() == b"idle", 60,
                   "the node")

    def run(self, argv, cwd=None, env_extra=None):
        env = dict(self.env, **(env_extra or {}))
        p = subprocess.run(argv, cwd=cwd or self.root, env=env, capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def job_records(self, job_id):
        """scontrol's record of each task of an array job: ArrayTaskId to a
        dict of its fields."""
        code, out, _ = self.run(["scontrol", "-o", "show", "job", str(job_id)])
        tasks = {}
        if code != 0:
            return tasks
        for line in out.decode().splitlines():
            fields = dict(word.split("=", 1) for word in line.split() if "=" in word)
            tasks[fields.get("ArrayTaskId", "")] = fields
        return tasks

    def wait_for(self, job_id, seconds):
        """Waits until no task of the job is pending or running; returns
        the tasks' records."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            tasks = self.job_records(job_id)
            if tasks and all(t.get("JobState") in ("COMPLETED", "FAILED", "CANCELLED", "TIMEOUT",
                                                   "NODE_FAIL", "OUT_OF_MEMORY")
                             for t in tasks.values()):
                return tasks
            time.sleep(0.5)
        raise AssertionError(f"job {job_id} not done after {seconds} s: {self.job_records(job_id)}")

    def stop(self):
        """Cancels what still runs, then stops each daemon by its process
        id, the last started first."""
        if any(name == "slurmctld" and p.poll() is None for name, p in self.daemons):
            try:
                self.run(["scancel", "--user=root"])
                time.sleep(1)
            except (OSError, subprocess.SubprocessError):
                pass
        for name, process in reversed(self.daemons):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.daemons = []
