#!/usr/bin/python3
"""Runs one command once in a workload folder and prints what the run cost.

    measure_run.py FOLDER MODE STDOUT_FILE COMMAND [ARGUMENT...]

MODE is "file" (answers.txt redirected, as with < answers.txt) or "pipe"
(cat answers.txt | COMMAND). Prints one line:

    wall_s user_s sys_s peak_rss_kib exit_status

user, sys and the peak resident set come from the command's own rusage
(wait4), so the feeding cat is not counted; wall is from start to exit.
"""
import os
import subprocess
import sys
import time


def main():
    folder, mode, stdout_path = sys.argv[1:4]
    command = sys.argv[4:]
    answers = os.path.join(folder, "answers.txt")
    with open(stdout_path, "wb") as out:
        feeder = None
        if mode == "file":
            stdin = open(answers, "rb")
        elif mode == "pipe":
            feeder = subprocess.Popen(["cat", answers], stdout=subprocess.PIPE)
            stdin = feeder.stdout
        else:
            sys.exit(f"unknown mode {mode}")
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=folder, stdin=stdin, stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        stdin.close()
        if feeder is not None:
            feeder.wait()
    print(f"{wall:.4f} {usage.ru_utime:.4f} {usage.ru_stime:.4f} {usage.ru_maxrss} "
          f"{child.returncode}")


if __name__ == "__main__":
    main()
