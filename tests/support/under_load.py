#!/usr/bin/env python3
"""Runs a command, or tests of a build, while busy processes keep every core loaded.

  under_load.py [--per-core N] COMMAND...
  under_load.py [--per-core N] --tests BUILD_DIR TEST_NAME...

Starts N busy-looping processes per core (2 by default: a machine at twice its cores' load, as
a CI runner sharing its cores with its own parallel jobs), runs COMMAND, or each named ctest test
in turn as ctest would run it (command, folder, environment) but with SIGINT ignored, as a
runner started in the background of a script passes it on: a test that signals the programs it
starts must give them the default action itself. Then it ends them. Returns the
command's exit status, or 1 when a test failed or a name is unknown. Each busy process watches
its parent and ends when the parent has gone, so a runner killed at its time limit leaves no
spinning process behind.
"""
import os
import signal
import subprocess
import sys
import time

from ctest_listing import ctest_tests, test_environment

# Spins, and looks up about every few milliseconds whether the process that started it is still
# there: once orphaned, its parent id changes.
BUSY = """
import os
parent = os.getppid()
while os.getppid() == parent:
    for _ in range(20000):
        pass
"""


# A hang guard per test: the tests' own bounds are far shorter.
TEST_HANG_GUARD_S = 600


def run_tests(build_dir, names):
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # inherited through exec
    # A parameterised case's name goes on with its parameter after two spaces ("  # GetParam() =").
    known = {test["name"].split("  #")[0]: test for test in ctest_tests(build_dir)}
    failed = [name for name in names if name not in known]
    for name in failed:
        print(f"under_load: no test named {name}", file=sys.stderr)
    for name in (n for n in names if n in known):
        test = known[name]
        started = time.monotonic()
        try:
            done = subprocess.run(test["command"], cwd=test["cwd"], env=test_environment(test["env"]),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                                  timeout=TEST_HANG_GUARD_S)
            code, output = done.returncode, done.stdout + done.stderr
        except subprocess.TimeoutExpired:
            code, output = "timeout", ""
        seconds = time.monotonic() - started
        print(f"{'ok  ' if code == 0 else 'FAIL'}  {name} ({seconds:.1f} s)", flush=True)
        if code != 0:
            failed.append(name)
            print(output, flush=True)
    return 1 if failed else 0


def main():
    args = sys.argv[1:]
    per_core = 2
    if len(args) >= 2 and args[0] == "--per-core":
        per_core = int(args[1])
        args = args[2:]
    if args[:1] == ["--"]:
        args = args[1:]
    tests = args[:1] == ["--tests"]
    if tests:
        args = args[1:]
    if not args or per_core < 0 or (tests and len(args) < 2):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    cores = len(os.sched_getaffinity(0))
    busy = [subprocess.Popen([sys.executable, "-c", BUSY], stdin=subprocess.DEVNULL)
            for _ in range(per_core * cores)]
    # SIGTERM ends this runner through the clean-up below: the command or test is killed (as
    # subprocess.run does on any exception) and the busy processes with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    print(f"under_load: {len(busy)} busy processes on {cores} cores", file=sys.stderr, flush=True)
    try:
        return run_tests(args[0], args[1:]) if tests else subprocess.run(args).returncode
    finally:
        for process in busy:
            process.kill()
        for process in busy:
            process.wait()


if __name__ == "__main__":
    sys.exit(main())
