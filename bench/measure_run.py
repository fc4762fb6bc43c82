#!/usr/bin/python3
"""Runs the program once in a workload folder and prints what the run cost.

    measure_run.py BINARY FOLDER MODE STDOUT_FILE

MODE is "file" (answers.txt redirected, as with < answers.txt) or "pipe"
(cat answers.txt | BINARY). Prints one line:

    wall_s user_s sys_s peak_rss_kib exit_status

user, sys and the peak resident set come from the program's own rusage
(wait4), so the feeding cat is not counted; wall is from start to exit.
"""
import os
import subprocess
import sys
import time


def main():
    binary, folder, mode, stdout_path = sys.argv[1:5]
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
        child = subprocess.Popen([binary], cwd=folder, stdin=stdin, stdout=out)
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
