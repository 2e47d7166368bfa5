#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build whole: one process for all of its cases.

ctest runs one process per case, so a case that leaves process state behind (an armed hook, a
cached switch, a registered handler) never meets the next case there; a developer who runs an
executable by hand does. This runs each executable once, with the same launcher prefix,
working folder and environment its discovered cases get, and fails when any run fails.

  run_whole.py BUILD_DIR [-j JOBS] [-L LABEL_REGEX] [-R NAME_REGEX] [-q] [--timeout SECONDS]

-q prints only the executables that fail (with the tail of their output) and the count.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

from ctest_listing import ctest_tests, test_environment

GTEST_FILTER = "--gtest_filter="


def discovered_executables(build_dir, label_regex):
    """One entry per distinct command (launcher prefix and executable) with its case count."""
    groups = {}
    for test in ctest_tests(build_dir):
        command = test["command"]
        if not any(arg.startswith(GTEST_FILTER) for arg in command):
            continue  # not a discovered GoogleTest case
        if label_regex and not any(re.search(label_regex, label) for label in test["labels"]):
            continue
        base = tuple(arg for arg in command if not arg.startswith(GTEST_FILTER))
        entry = groups.setdefault(base, {"cwd": test["cwd"], "env": test["env"], "serial": False, "cases": 0})
        entry["serial"] = entry["serial"] or test["serial"]
        entry["cases"] += 1
    return groups


def run_one(command, entry, timeout):
    env = test_environment(entry["env"])
    started = time.monotonic()
    try:
        done = subprocess.run(list(command), cwd=entry["cwd"], env=env, timeout=timeout,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace")
        code, output = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as expired:
        code = "timeout"
        output = (expired.stdout or b"").decode(errors="replace") if isinstance(expired.stdout, bytes) \
            else (expired.stdout or "")
    return code, output, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("-L", "--label", default="")
    parser.add_argument("-R", "--name", default="", help="only executables whose name matches")
    parser.add_argument("-q", "--quiet", action="store_true", help="no line for an executable that passes")
    parser.add_argument("--timeout", type=float, default=1200)
    args = parser.parse_args()

    groups = discovered_executables(args.build_dir, args.label)
    def executable(command):
        in_build = [arg for arg in command if arg.startswith(os.path.abspath(args.build_dir))]
        return os.path.basename(in_build[0] if in_build else command[0])
    if args.name:
        groups = {c: e for c, e in groups.items() if re.search(args.name, executable(c))}

    parallel = [(c, e) for c, e in groups.items() if not e["serial"]]
    serial = [(c, e) for c, e in groups.items() if e["serial"]]
    failed = []

    def report(command, entry, result):
        code, output, seconds = result
        name = executable(command)
        if code == 0:
            if not args.quiet:
                print(f"ok    {name} ({entry['cases']} cases, {seconds:.1f} s)", flush=True)
            return
        failed.append(name)
        print(f"FAIL  {name} ({entry['cases']} cases, exit {code}, {seconds:.1f} s)", flush=True)
        tail = output.splitlines()[-60:]
        print("\n".join("      " + line for line in tail), flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(run_one, c, e, args.timeout): (c, e) for c, e in parallel}
        for future in concurrent.futures.as_completed(futures):
            command, entry = futures[future]
            report(command, entry, future.result())
    for command, entry in serial:
        report(command, entry, run_one(command, entry, args.timeout))

    total = len(groups)
    print(f"executables: {total - len(failed)} passed, {len(failed)} failed")
    if total == 0:
        print(f"no GoogleTest executable found in {args.build_dir} (or none matched)")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
