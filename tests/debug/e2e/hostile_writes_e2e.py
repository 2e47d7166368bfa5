#!/usr/bin/env python3
"""Files the debug server and the traces write, aimed at what is not a file: a FIFO without a
reader (whose open would wait for one), a folder, the null device and the null-device name. The
FIFO and the folder are refused at once with a reason, the null device in either spelling takes
the bytes and keeps nothing; every target stays as it was, no file named "nul" appears and the run
goes on. (Streams and FIFOs with a reader: tests/runner/e2e/user_streams_e2e.py.) One scenario
per test, each in a fresh folder.

Usage: hostile_writes_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: debug_server (fp_save and savestate_save in a "--tcp" run),
           trace_files (the trace and record switches written at exit, the WRAM trace, the
                        input recording and the last-frame dump of headless runs).
"""
import os
import re
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_client_e2e import BIOS, EXE, ROM, Game, run_scenario  # noqa: E402

REFUSAL_BOUND_S = 1.0
RUN_LIMIT_S = 120  # a write that waited for a FIFO's reader would hold the run past this
NO_READER = "no reader on the FIFO"
FOLDER = "is a folder"


def hostile_targets(folder):
    """(label, path, reason the refusal gives, or None where the null device takes the bytes); the
    FIFO and the folder are made here."""
    fifo = os.path.join(folder, "reader_never_comes")
    os.mkfifo(fifo)
    inside = os.path.join(folder, "a_folder")
    os.mkdir(inside)
    return [("fifo", fifo, NO_READER), ("device", "/dev/null", None), ("folder", inside, FOLDER),
            ("nul", "nul", None), ("NUL", "NUL", None)]


def assert_targets_untouched(folder):
    assert stat.S_ISFIFO(os.stat(os.path.join(folder, "reader_never_comes")).st_mode)
    assert os.listdir(os.path.join(folder, "a_folder")) == []
    names = os.listdir(folder)
    assert not [n for n in names if n.lower() == "nul" or ".tmp." in n], names


def scenario_debug_server(folder):
    targets = hostile_targets(folder)
    os.environ["GBAVANTRO_INSN_TRACE"] = "1"
    game = Game(folder)
    c = game.connect()
    assert c.ask({"cmd": "run_frames", "n": 2})["ok"]
    # The footprint ring holds records, so a refusal below is the target's, not an empty ring's.
    good = os.path.join(folder, "good.gfp")
    saved = c.ask_raw_path("fp_save", good)
    assert saved["ok"] and saved["count"] > 0, saved
    with open(good, "rb") as f:
        assert f.read(4) == b"GFP1"
    for command in ["fp_save", "savestate_save"]:
        for label, path, reason in targets:
            started = time.monotonic()
            reply = c.ask_raw_path(command, path)
            elapsed = time.monotonic() - started
            assert elapsed < REFUSAL_BOUND_S, (command, label, elapsed)
            assert_targets_untouched(folder)
            if command == "fp_save" and reason is None:
                assert reply["ok"] is True and reply["count"] > 0, (command, label, reply)
                continue
            assert reply["ok"] is False, (command, label, reply)
            # A state is never written but to a file; its refusal keeps the state writer's own
            # words, which name the path.
            expected = reason if command == "fp_save" else path
            assert expected in reply["error"], (command, label, reply)
    # The server still answers and the session ends normally.
    assert c.ask({"cmd": "run_frames", "n": 1})["ok"]
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def run_game(folder, args, env):
    full = [EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "demo.sav"), "--no-window", *args]
    return subprocess.run(full, cwd=folder, env=dict(os.environ, **env), capture_output=True, text=True,
                          timeout=RUN_LIMIT_S)


# The switches written at exit (or, for the WRAM trace, opened at the start without ending the
# run when refused), with the words their refusal line starts with.
EXIT_SWITCHES = {
    "GBAVANTRO_FP_SAVE": "fp_ring_saved not written",
    "GBAVANTRO_IRQ_LOG": "irq_log_saved not written",
    "GBAVANTRO_IWRAM_DUMP": "could not write IWRAM dump",
    "GBAVANTRO_COVERAGE_JSON": "self_heal: cannot",
    "GBAVANTRO_WRAM_TRACE": "could not open WRAM trace",
}


def scenario_trace_files(folder):
    targets = hostile_targets(folder)
    for label, path, reason in targets:
        env = {name: path for name in EXIT_SWITCHES}
        env["GBAVANTRO_INSN_TRACE"] = "1"
        r = run_game(folder, ["--frames", "3"], env)
        assert r.returncode == 0, (label, r.returncode, r.stderr)
        if reason is None:
            # The null device takes the bytes; its name is how settings ask for no file, and
            # nothing is said about it.
            assert "not written" not in r.stderr and "could not" not in r.stderr, (label, r.stderr)
            assert not re.search(r"\bnul\b", r.stderr, re.IGNORECASE), (label, r.stderr)
        else:
            for name, refusal in EXIT_SWITCHES.items():
                lines = [line for line in r.stderr.splitlines() if refusal in line and reason in line]
                assert lines, (label, name, r.stderr)
        assert_targets_untouched(folder)

        # A recording that cannot be made ends the run before it starts, saying why.
        r = run_game(folder, ["--frames", "3"], {"GBAVANTRO_INPUT_RECORD": path})
        if reason is None:
            assert r.returncode == 0, (label, r.stderr)
        else:
            assert r.returncode == 1 and "could not create input trace" in r.stderr, (label, r.stderr)
            assert reason in r.stderr, (label, r.stderr)
        assert_targets_untouched(folder)

        # A last-frame dump or an MMIO record the user asked for and that cannot be written fails
        # the run; one sent to the null device is written there.
        for args, env, refusal in [(["--dump-png", path], {}, "failed to write"),
                                   ([], {"GBAVANTRO_MMIO_DUMP": path}, "[mmio-dump] not written")]:
            r = run_game(folder, ["--frames", "3", *args], env)
            if reason is None:
                assert r.returncode == 0, (label, r.returncode, r.stderr)
            else:
                assert r.returncode == 1, (label, r.returncode, r.stderr)
                assert refusal in r.stderr and reason in r.stderr, (label, r.stderr)
            assert_targets_untouched(folder)


run_scenario({"debug_server": scenario_debug_server, "trace_files": scenario_trace_files}, "gbavantro_writes_")
