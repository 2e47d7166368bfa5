"""The tests of a build as ctest knows them, each with what ctest gives it to run: its command,
working folder, environment, labels and whether it runs alone."""
import json
import os
import subprocess


def ctest_tests(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = []
    for test in json.loads(listing)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({
            "name": test["name"],
            "command": test.get("command") or [],
            "cwd": props.get("WORKING_DIRECTORY", build_dir),
            "env": props.get("ENVIRONMENT", []),
            "labels": props.get("LABELS", []),
            "serial": bool(props.get("RUN_SERIAL")),
        })
    return tests


def test_environment(assignments):
    """This process's environment with a test's ENVIRONMENT assignments over it."""
    env = dict(os.environ)
    for assignment in assignments:
        name, _, value = assignment.partition("=")
        env[name] = value
    return env
