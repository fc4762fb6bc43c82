#!/usr/bin/env python3
"""The script of quindrelax-mbe slurm on a real Slurm: a cluster of one
node started for this test (slurm_cluster.py), the stand-in for Gaussian as
the program, a folder of 25 jobs.

    real_slurm_test.py --mbe MBE

Checks that every job runs exactly once, in its own scratch folder, never
more than M at once, with K = 4 tasks 1 to 7 covering jobs 1 to 25; that a
second submission after two logs are deleted and one job is made to fail
runs only those three and that the failed task's status shows in scontrol;
that sbatch --test-only accepts the script, that a folder made by write
runs whole, and not again once done, and that jobs naming a checkpoint get
their formatted checkpoints (the stand-in of formchk), made again of the
checkpoint alone when one is lost. Status 77 (skipped) where
the daemons cannot start; a failure then when QUINDRELAX_REQUIRE_SLURM is
set (CI, which installs them).
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402
import real_slurm_claims  # noqa: E402
from slurm_cluster import CannotStart, Cluster  # noqa: E402
from slurm_support import FORMCHK_STAND_IN, STAND_IN, make_jobs, most_at_once, read_records, run  # noqa: E402

JOBS, PER_TASK, MAX_RUNNING = 25, 4, 2


def fail(message):
    driver.fail("cluster", message)


def submit(cluster, folder, env_extra):
    """Submits as the command printed says: sbatch jobs.sbatch in the folder."""
    code, out, err = cluster.run(["sbatch", "--parsable", "jobs.sbatch"], cwd=folder,
                                 env_extra=env_extra)
    if code != 0:
        raise AssertionError(f"sbatch: status {code}: {err.decode()}")
    return int(out.decode().strip().split(";")[0])


def task_of(job):
    return (job - 1) // PER_TASK + 1


def check_first_run(records, tasks, folder, scratch_root):
    inputs = sorted(r["input"] for r in records)
    if inputs != [f"job_{j:04d}.gjf" for j in range(1, JOBS + 1)]:
        fail(f"first run: the jobs that ran are {inputs}")
    scratches = [r["scratch"] for r in records]
    if len(set(scratches)) != len(scratches):
        fail(f"first run: scratch folders shared: {scratches}")
    for r in records:
        job = int(r["input"][4:8])
        if os.path.dirname(r["scratch"]) != scratch_root or not r["scratch_was_empty"]:
            fail(f"job {job}: scratch {r['scratch']} (empty: {r['scratch_was_empty']})")
        if r["folder"] != folder:
            fail(f"job {job} ran in {r['folder']}")
        if r["task"] != str(task_of(job)):
            fail(f"job {job} ran in task {r['task']}, not {task_of(job)}")
    if os.listdir(scratch_root):
        fail(f"scratch left behind: {os.listdir(scratch_root)}")
    most = most_at_once(records)
    print(f"first run: at most {most} jobs at once (M = {MAX_RUNNING})")
    if most > MAX_RUNNING:
        fail(f"{most} jobs ran at once, more than {MAX_RUNNING}")
    expected = [str(t) for t in range(1, task_of(JOBS) + 1)]
    if sorted(tasks, key=int) != expected:
        fail(f"first run: tasks {sorted(tasks)}, expected {expected}")
    for task, fields in tasks.items():
        if fields.get("JobState") != "COMPLETED" or fields.get("ExitCode") != "0:0":
            fail(f"first run: task {task} {fields.get('JobState')} {fields.get('ExitCode')}")
        if fields.get("ArrayTaskThrottle") != str(MAX_RUNNING):
            fail(f"first run: task {task} throttle {fields.get('ArrayTaskThrottle')}")


def check_second_run(records, tasks, folder):
    ran = sorted(int(r["input"][4:8]) for r in records)
    if ran != [5, 10, 17]:
        fail(f"second run: jobs {ran} ran, expected 5, 10 and 17")
    for task, fields in tasks.items():
        failed = task == str(task_of(10))
        state = ("FAILED", "1:0") if failed else ("COMPLETED", "0:0")
        if (fields.get("JobState"), fields.get("ExitCode")) != state:
            fail(f"second run: task {task} {fields.get('JobState')} {fields.get('ExitCode')}, "
                 f"expected {state}")
    outputs = [n for n in os.listdir(folder) if n.startswith("slurm-")]
    if len(outputs) != 2 * task_of(JOBS):
        fail(f"task outputs {sorted(outputs)}")
    failed_output = [n for n in outputs if n.endswith(f"_{task_of(10)}.out")]
    texts = []
    for name in failed_output:
        with open(os.path.join(folder, name), errors="replace") as f:
            texts.append(f.read())
    if not any("job_0010: failed: exit status 1, its log does not end normally" in t
               for t in texts):
        fail(f"the failed task's output does not say so: {texts}")


def check_array_limit(cluster, mbe, work):
    """The default share keeps 2000 jobs within Slurm's default MaxArraySize
    (1001): 1000 tasks, which sbatch takes, as it takes every #SBATCH line
    the options write; 2000 tasks of one job it refuses."""
    folder = os.path.join(work, "many")
    make_jobs(folder, 2000)
    every_option = ["--force", "--partition=debug", "--time=1-00:00:00", "--cpus=2", "--mem=1G",
                    "--account=lab", "--max-running=3", "--jobs-per-task=5"]
    for options, accepted in (([], True), (every_option, True),
                              (["--force", "--jobs-per-task=1"], False)):
        code, _, err = run([mbe, "slurm", *options, "many"], work)
        if code != 0:
            raise AssertionError(f"slurm {options}: status {code}: {err!r}")
        code, _, err = cluster.run(["sbatch", "--test-only", "jobs.sbatch"], cwd=folder)
        if (code == 0) != accepted:
            fail(f"sbatch --test-only of {options or 'the default share'}: status {code}: "
                 f"{err.decode()}")


def check_written_folder(cluster, mbe, work):
    """A folder as write makes it, from the example of examples/ (a water
    trimer, order 2: three monomers, three dimers), run with K = 2; then
    submitted again, when every job is done, it runs none."""
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    here = os.path.join(work, "written")
    os.mkdir(here)
    for name in ("water_trimer.gjf", "template.gjf", "answers.txt"):
        shutil.copy(os.path.join(example, name), here)
    with open(os.path.join(here, "answers.txt"), "rb") as answers:
        code, _, err = driver.run([mbe, "write", "--order=2"], here, answers, timeout=60)
    if code != 0:
        raise AssertionError(f"write: status {code}: {err!r}")
    code, out, err = run([mbe, "slurm", "--jobs-per-task=2", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}"], here)
    if code != 0 or out != b"cd mbe && sbatch jobs.sbatch\n":
        raise AssertionError(f"slurm: status {code}: {out!r} {err!r}")
    folder = os.path.join(here, "mbe")
    records = os.path.join(here, "records")
    for round_ in ("first", "second"):
        os.mkdir(records)
        job_id = submit(cluster, folder, {"QX_STAND_IN_RECORDS": records,
                                          "QX_STAND_IN_SLEEP": "0.1"})
        tasks = cluster.wait_for(job_id, 120)
        ran = sorted(r["input"] for r in read_records(records))
        expected = [f"job_{j:04d}.gjf" for j in range(1, 7)] if round_ == "first" else []
        if ran != expected:
            fail(f"written folder, {round_} run: jobs {ran}, expected {expected}")
        states = sorted((t, f.get("JobState"), f.get("ExitCode")) for t, f in tasks.items())
        if states != [(str(t), "COMPLETED", "0:0") for t in (1, 2, 3)]:
            fail(f"written folder, {round_} run: tasks {states}")
        shutil.rmtree(records)


def check_checkpoints(cluster, mbe, work):
    """Jobs that name a checkpoint: after each, the stand-in of formchk makes
    its job_NNNN.fchk of the stand-in of g16's checkpoint; a .fchk lost is
    made again of its checkpoint by the next submission, the job not run."""
    folder = os.path.join(work, "checkpoints")
    make_jobs(folder, 4, two_steps={1, 2, 3, 4})
    code, _, err = run([mbe, "slurm", "--jobs-per-task=2", f"--program={STAND_IN}",
                        f"--formchk={FORMCHK_STAND_IN}", "checkpoints"], work)
    if code != 0:
        raise AssertionError(f"slurm: status {code}: {err!r}")
    records = os.path.join(work, "checkpoint-records")
    for round_, lost, expected in (("first", (), [1, 2, 3, 4]), ("second", (3,), [])):
        for job in lost:
            os.remove(os.path.join(folder, f"job_{job:04d}.fchk"))
        os.mkdir(records)
        job_id = submit(cluster, folder, {"QX_STAND_IN_RECORDS": records,
                                          "QX_STAND_IN_SLEEP": "0.1"})
        tasks = cluster.wait_for(job_id, 120)
        ran = sorted(int(r["input"][4:8]) for r in read_records(records))
        if ran != expected:
            fail(f"checkpoints, {round_} run: jobs {ran} ran, expected {expected}")
        states = sorted((t, f.get("JobState"), f.get("ExitCode")) for t, f in tasks.items())
        if states != [(str(t), "COMPLETED", "0:0") for t in (1, 2)]:
            fail(f"checkpoints, {round_} run: tasks {states}")
        for job in range(1, 5):
            stem = os.path.join(folder, f"job_{job:04d}")
            try:
                with open(stem + ".chk", encoding="utf-8") as c, \
                        open(stem + ".fchk", encoding="utf-8") as f:
                    if c.readline().rstrip() != f.readline().rstrip():
                        fail(f"checkpoints, {round_} run: job {job}'s .fchk is not of its .chk")
            except OSError as why:
                fail(f"checkpoints, {round_} run: job {job}: {why}")
        shutil.rmtree(records)
    code, out, _ = run([mbe, "status", "checkpoints"], work)
    if code != 0:
        fail(f"checkpoints: status {code}: {out!r}")


def scenario(cluster, mbe, work):
    folder = os.path.join(work, "jobs")
    make_jobs(folder, JOBS)
    scratch_root = os.path.join(work, "tmp")
    records = os.path.join(work, "records")
    os.mkdir(scratch_root)
    os.mkdir(records)
    code, out, err = run([mbe, "slurm", f"--jobs-per-task={PER_TASK}",
                          f"--max-running={MAX_RUNNING}", "--cpus=1", "--time=10:00",
                          "--partition=debug", f"--program={STAND_IN}", f"--formchk={FORMCHK_STAND_IN}", "jobs"], work)
    if code != 0 or out != b"cd jobs && sbatch jobs.sbatch\n":
        raise AssertionError(f"slurm: status {code}: {out!r} {err!r}")
    code, _, err = cluster.run(["sbatch", "--test-only", "jobs.sbatch"], cwd=folder)
    if code != 0 or b"to start at" not in err:
        fail(f"sbatch --test-only: status {code}: {err.decode()}")

    check_array_limit(cluster, mbe, work)
    check_written_folder(cluster, mbe, work)
    check_checkpoints(cluster, mbe, work)

    env = {"TMPDIR": scratch_root, "QX_STAND_IN_RECORDS": records, "QX_STAND_IN_SLEEP": "0.4"}
    job_id = submit(cluster, folder, env)
    tasks = cluster.wait_for(job_id, 240)
    check_first_run(read_records(records), tasks, os.path.realpath(folder), scratch_root)

    # Two logs lost, one job whose log says it failed and that fails again.
    for job in (5, 17):
        os.remove(os.path.join(folder, f"job_{job:04d}.log"))
    with open(os.path.join(folder, "job_0010.log"), "a", encoding="utf-8") as f:
        f.write(" Error termination via Lnk1e in /stand-in/l9999.exe.\n")
    shutil.rmtree(records)
    os.mkdir(records)
    job_id = submit(cluster, folder, dict(env, QX_STAND_IN_FAIL="job_0010.gjf"))
    tasks = cluster.wait_for(job_id, 240)
    check_second_run(read_records(records), tasks, folder)
    if os.listdir(scratch_root):
        fail(f"second run: scratch left behind: {os.listdir(scratch_root)}")
    real_slurm_claims.run_all(cluster, mbe, work, fail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    mbe = driver.parse(parser, programs=["mbe"]).mbe
    work = tempfile.mkdtemp(prefix="qx-slurm-")
    cluster = Cluster(os.path.join(work, "cluster"))
    os.makedirs(cluster.root)
    # ctest's timeout ends the test with TERM: the daemons go with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        try:
            cluster.start()
        except CannotStart as why:
            return driver.unavailable(f"the daemons cannot start: {why}",
                                      "QUINDRELAX_REQUIRE_SLURM")
        scenario(cluster, mbe, work)
    except AssertionError as why:
        fail(str(why))
    finally:
        cluster.stop()
        if not driver.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"kept for inspection: {work}")
    return driver.finish()


if __name__ == "__main__":
    sys.exit(main())
