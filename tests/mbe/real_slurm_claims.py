"""The second half of the real-Slurm test: what the claims of the array
script and its folder found at run time do on a real Slurm of one node
(4 CPUs). Each scenario says what it measured; fail(message) records a
failure."""
import os
import shutil
import time

from slurm_support import FORMCHK_STAND_IN, STAND_IN, make_jobs, read_records, run


def submit(cluster, folder, env_extra):
    code, out, err = cluster.run(["sbatch", "--parsable", "jobs.sbatch"], cwd=folder,
                                 env_extra=env_extra)
    if code != 0:
        raise AssertionError(f"sbatch: status {code}: {err.decode()}")
    return int(out.decode().strip().split(";")[0])


def write_script(mbe, work, name, jobs, *options):
    folder = os.path.join(work, name)
    make_jobs(folder, jobs)
    code, out, err = run([mbe, "slurm", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", *options, name], work)
    if code != 0:
        raise AssertionError(f"slurm {options}: status {code}: {err!r}")
    return folder


def outputs(folder):
    """The text of every task output (slurm-*.out) of the folder."""
    texts = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("slurm-") and name.endswith(".out"):
            with open(os.path.join(folder, name), errors="replace") as f:
                texts[name] = f.read()
    return texts


def claims(folder):
    """The jobs whose claim a holder's note is in."""
    held = []
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name.endswith(".claim") and os.path.isdir(path):
            if any(os.path.exists(os.path.join(path, h, "note")) for h in os.listdir(path)
                   if h.startswith("holder.")):
                held.append(name)
    return held


def states(tasks):
    return sorted((t, f.get("JobState"), f.get("ExitCode")) for t, f in tasks.items())


def whole_log(path):
    """A log as the stand-in writes it in one piece: its banner once, one
    step, its normal termination last."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return (len(lines) == 3 and lines[0].startswith(" Entering Gaussian System")
            and lines[2].startswith(" Normal termination of Gaussian"))


def submitted_twice(cluster, mbe, work, fail, mode):
    """The array submitted again while the first runs: 2 tasks of K = 3
    jobs each, 5 s a job, the second array 2 s after the first, all four
    tasks at once on the 4 CPUs. Every job runs once, every log is whole,
    the second array's tasks say which jobs they left to the first."""
    name = f"twice_{mode}"
    folder = write_script(mbe, work, name, 6, "--jobs-per-task=3", "--time=10")
    records = os.path.join(work, f"records_{mode}")
    os.mkdir(records)
    env = {"QX_STAND_IN_RECORDS": records, "QX_STAND_IN_SLEEP": "5", "TMPDIR": work}
    if mode == "mkdir":
        env["QUINDRELAX_MBE_CLAIMS"] = "mkdir"
    start = time.time()
    first = submit(cluster, folder, env)
    # Once the first array's tasks hold their first jobs (Slurm takes a
    # moment to start them), status and the second submission.
    deadline = time.time() + 60
    while time.time() < deadline and len(claims(folder)) < 2:
        time.sleep(0.1)
    code, out, _ = run([mbe, "status", name], work)
    running = [line for line in out.decode().splitlines() if line.startswith("running")]
    second = submit(cluster, folder, env)
    tasks = {**{f"a{t}": f for t, f in cluster.wait_for(first, 240).items()},
             **{f"b{t}": f for t, f in cluster.wait_for(second, 240).items()}}
    took = time.time() - start
    got = read_records(records)
    ran = sorted(int(r["input"][4:8]) for r in got)
    by_array = {}
    for r in got:
        by_array.setdefault(r["array_job"], []).append(int(r["input"][4:8]))
    print(f"submitted twice ({mode} claims): {took:.1f} s; jobs by array {by_array}; "
          f"status while the first ran: {running}")
    if ran != [1, 2, 3, 4, 5, 6]:
        fail(f"{name}: jobs run {ran}, each once expected")
    if states(tasks) != [(t, "COMPLETED", "0:0") for t in ("a1", "a2", "b1", "b2")]:
        fail(f"{name}: tasks {states(tasks)}")
    for job in range(1, 7):
        if not whole_log(os.path.join(folder, f"job_{job:04d}.log")):
            fail(f"{name}: job_{job:04d}.log is not whole")
    texts = outputs(folder)
    said = sum(t.count(": skipped: claimed by Slurm job ") for t in texts.values())
    print(f"submitted twice ({mode} claims): {said} jobs skipped as claimed")
    if said == 0:
        fail(f"{name}: no task skipped a claimed job: {texts}")
    if not running or running[0].split()[1:] != ["2", "1,4"]:
        fail(f"{name}: status while the first tasks held jobs 1 and 4: {out!r}")
    code, out, _ = run([mbe, "status", name], work)
    if code != 0:
        fail(f"{name}: status at the end: {code} {out!r}")
    left = [n for n in os.listdir(folder) if n.endswith(".claim")]
    if left:
        fail(f"{name}: claims left {left}")


def time_limit(cluster, mbe, work, fail):
    """A task stopped by its time limit (--time=1, a job that would take
    200 s): with TERM obeyed its claim is released at once; with a program
    that ignores TERM (killed outright after KillWait, no trap runs,
    mkdir claims) the claim is left and the next task takes it over, as
    squeue no longer runs that job. Then a second submission runs the job."""
    runs = {}
    for mode, ignore in (("flock", False), ("mkdir", True)):
        folder = write_script(mbe, work, f"limit_{mode}", 2, "--jobs-per-task=2", "--time=1")
        records = os.path.join(work, f"records_limit_{mode}")
        os.mkdir(records)
        env = {"QX_STAND_IN_RECORDS": records, "QX_STAND_IN_SLOW": "job_0001.gjf",
               "QX_STAND_IN_SLOW_SLEEP": "200", "TMPDIR": work}
        if mode == "mkdir":
            env["QUINDRELAX_MBE_CLAIMS"] = "mkdir"
        if ignore:
            env["QX_STAND_IN_IGNORE_TERM"] = "1"
        runs[mode] = (folder, records, env, submit(cluster, folder, env), time.time())
    for mode, (folder, records, env, job_id, start) in runs.items():
        ignore = "QX_STAND_IN_IGNORE_TERM" in env
        tasks = cluster.wait_for(job_id, 400)
        print(f"time limit ({mode} claims): the task ended {time.time() - start:.0f} s after "
              f"submission: {states(tasks)}")
        # TERM obeyed: the script's trap ends the task with 143; ignored:
        # Slurm kills it (signal 9).
        if states(tasks) != [("1", "TIMEOUT", "0:9" if ignore else "143:0")]:
            fail(f"limit_{mode}: {states(tasks)}")
        claim = os.path.join(folder, "job_0001.claim")
        if mode == "flock" and os.path.exists(claim):
            fail(f"limit_{mode}: the claim outlived the task: {os.listdir(claim)}")
        if mode == "mkdir" and not os.path.exists(claim):
            fail(f"limit_{mode}: the task killed outright left no claim to take over")
        if read_records(records) or os.path.exists(os.path.join(folder, "job_0001.log")):
            fail(f"limit_{mode}: job 1 ended while it should have been stopped")
        env = dict(env, QX_STAND_IN_SLOW_SLEEP="0.2")
        env.pop("QX_STAND_IN_IGNORE_TERM", None)
        tasks = cluster.wait_for(submit(cluster, folder, env), 120)
        ran = sorted(r["input"] for r in read_records(records))
        if ran != ["job_0001.gjf", "job_0002.gjf"] or states(tasks) != [("1", "COMPLETED",
                                                                          "0:0")]:
            fail(f"limit_{mode}: the resubmission ran {ran}: {states(tasks)}\n"
                 f"{outputs(folder)}")
        if os.path.exists(claim):
            fail(f"limit_{mode}: the claim is left after the resubmission")


def copied_folder(cluster, mbe, work, fail):
    """The folder copied to another path and submitted from there runs
    there; the original is left as it was."""
    folder = write_script(mbe, work, "original", 4, "--jobs-per-task=2")
    before = sorted(os.listdir(folder))
    copy = os.path.join(work, "copies", "moved here")
    shutil.copytree(folder, copy)
    records = os.path.join(work, "records_copy")
    os.mkdir(records)
    tasks = cluster.wait_for(submit(cluster, copy, {"QX_STAND_IN_RECORDS": records,
                                                    "QX_STAND_IN_SLEEP": "0.1"}), 120)
    got = read_records(records)
    if sorted(r["folder"] for r in got) != [os.path.realpath(copy)] * 4:
        fail(f"copied folder: ran in {[r['folder'] for r in got]}")
    if states(tasks) != [("1", "COMPLETED", "0:0"), ("2", "COMPLETED", "0:0")]:
        fail(f"copied folder: {states(tasks)}")
    if sorted(os.listdir(folder)) != before:
        fail(f"copied folder: the original changed: {sorted(os.listdir(folder))}")
    code, out, _ = run([mbe, "status", copy], work)
    if code != 0:
        fail(f"copied folder: status {code}: {out!r}")


def setup_lines(cluster, mbe, work, fail):
    """Setup lines run before the jobs, in the task's shell; a failing one
    fails the task before any job, naming the line."""
    records = os.path.join(work, "records_setup")
    os.mkdir(records)
    folder = write_script(mbe, work, "setup", 2, "--jobs-per-task=2",
                          "--setup=export QX_SETUP_MODULE=gaussian/16",
                          '--setup=export QX_SETUP_WHERE="$PWD"')
    env = {"QX_STAND_IN_RECORDS": records, "QX_STAND_IN_SLEEP": "0.1"}
    tasks = cluster.wait_for(submit(cluster, folder, env), 120)
    got = read_records(records)
    want = {"QX_SETUP_MODULE": "gaussian/16", "QX_SETUP_WHERE": os.path.realpath(folder)}
    if [r["setup"] for r in got] != [want, want] or \
            states(tasks) != [("1", "COMPLETED", "0:0")]:
        fail(f"setup: {[r['setup'] for r in got]} {states(tasks)}")
    shutil.rmtree(records)
    os.mkdir(records)
    failing = write_script(mbe, work, "setup_fails", 2, "--jobs-per-task=2",
                           "--setup=qx-no-such-module load gaussian/16")
    tasks = cluster.wait_for(submit(cluster, failing, env), 120)
    said = "".join(outputs(failing).values())
    if states(tasks) != [("1", "FAILED", "1:0")] or read_records(records) or \
            "setup: failed with status 127: qx-no-such-module load gaussian/16\n" not in said:
        fail(f"setup fails: {states(tasks)}, {said!r}")


def run_all(cluster, mbe, work, fail):
    start = time.time()
    copied_folder(cluster, mbe, work, fail)
    setup_lines(cluster, mbe, work, fail)
    print(f"copied folder and setup lines: {time.time() - start:.1f} s")
    for mode in ("flock", "mkdir"):
        submitted_twice(cluster, mbe, work, fail, mode)
    time_limit(cluster, mbe, work, fail)
    print(f"claims on a real Slurm: {time.time() - start:.1f} s in all")
