#!/usr/bin/env python3
"""How a "--tcp" session ends and what its replies say, against the real game, one scenario per
test, each in a fresh folder.

Usage: session_end_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: guest_fault (a faulting guest ends the session on the reply that met it, exit 1),
           fault_while_running (a client asking while the guest runs freely sees the fault in a reply),
           fault_with_idle_client (a guest that faults running freely sends an idle client the
               fault's reply line, and the run ends by itself),
           fault_without_client (a guest that faults running freely after its client left ends
               the run by itself),
           counters (SWI and VBlank counts follow the frames; a slice's cycles are its own),
           port_values (ports outside 1..65535 are refused before anything runs),
           states_while_running (a save or load parks a running guest and says so),
           impossible_picture_state (a state with a VCOUNT no line has is refused),
           long_line (a 10 MB line is read to its end and answered).
"""
import json
import os
import re
import socket
import struct
import subprocess
import time

from tcp_client_e2e import BIOS, EXE, ROM, Game, run_scenario

# A state file: 52-byte header, then sections of tag, length and payload.
HEADER_BYTES = 52
SECTION_HEADER_BYTES = 8
CPU_R13_BANKS_AT = 68
SUPERVISOR_BANK = 3
PPU_VCOUNT_AT = 12
# A supervisor stack this low makes the demo's BIOS calls overwrite its interrupt vector in IWRAM:
# its interrupt handler then nests without end. The state itself is well formed.
RUNAWAY_SUPERVISOR_STACK = 0x03007F00
IRQ_DEPTH_FAULT = "runtime_irq: nesting depth 64 reached"
# A run whose guest faulted ends by itself within a second; far beyond that it hangs.
FAULT_END_HANG_GUARD = 5
# The runaway state faults within the first frame it runs freely.
FAULT_WITHIN_FRAMES = 10
# A hang guard, not a speed limit: the fault comes within a fraction of a second.
FAULT_HANG_GUARD = 60
TCP_REFUSAL = "invalid --tcp value (expected 1..65535)"
DEMO_FRAMES = 60
LONG_LINE_BYTES = 10_000_000


def section_payload_at(state, tag):
    pos = HEADER_BYTES
    while pos < len(state):
        length = struct.unpack_from("<I", state, pos + 4)[0]
        if state[pos:pos + 4] == tag:
            return pos + SECTION_HEADER_BYTES
        pos += SECTION_HEADER_BYTES + length
    raise AssertionError(f"no {tag} section")


def patched_state(folder, source, name, tag, offset, fmt, value):
    with open(source, "rb") as f:
        state = bytearray(f.read())
    struct.pack_into(fmt, state, section_payload_at(state, tag) + offset, value)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(state)
    return path


def subfolder(folder, name):
    path = os.path.join(folder, name)
    os.mkdir(path)
    return path


def runaway_state(folder):
    """A state of the demo after some frames whose supervisor stack sits over the vector."""
    game = Game(subfolder(folder, "maker"))
    c = game.connect()
    c.ask({"cmd": "run_frames", "n": DEMO_FRAMES})
    good = os.path.join(folder, "good.state")
    assert c.ask_raw_path("savestate_save", good)["ok"]
    c.ask({"cmd": "quit"})
    assert game.wait() == 0
    return patched_state(folder, good, "runaway.state", b"CPU0", CPU_R13_BANKS_AT + 4 * SUPERVISOR_BANK, "<I",
                         RUNAWAY_SUPERVISOR_STACK)


def bridged_counts(report):
    return [int(n) for n in re.findall(r"bridged 0x[0-9A-Fa-f]+ \(\w+\) x(\d+)", report)]


def read(folder, name):
    with open(os.path.join(folder, name)) as f:
        return f.read()


def expect_faulted_exit(game, c):
    assert c.closed(), "the session ends after the reply that reports the fault"
    assert game.wait() == 1, "a guest fault ends the run with exit code 1"
    err = read(game.folder, "stderr.txt")
    assert err.count(IRQ_DEPTH_FAULT) == 1, err
    assert all(n < 1000 for n in bridged_counts(read(game.folder, "stdout.txt"))), "nothing ran on in a loop"


def scenario_guest_fault(folder):
    runaway = runaway_state(folder)
    game = Game(subfolder(folder, "session"))
    c = game.connect()
    loaded = c.ask_raw_path("savestate_load", runaway)
    assert loaded["ok"], loaded
    ran = c.ask({"cmd": "run_frames", "n": 10})
    assert ran["ok"] is False and ran["guest_fault"].startswith(IRQ_DEPTH_FAULT), ran
    assert ran["frames"] < 10, ran
    expect_faulted_exit(game, c)

    # The same state in a headless run ends the same way.
    headless = subprocess.run([EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "headless.sav"),
                               "--frames", "100", "--load-state", runaway, "--quiet"],
                              cwd=folder, capture_output=True, text=True, timeout=60)
    assert headless.returncode == 1 and IRQ_DEPTH_FAULT in headless.stderr, headless.stderr


def scenario_fault_while_running(folder):
    runaway = runaway_state(folder)
    game = Game(subfolder(folder, "session"))
    c = game.connect()
    assert c.ask_raw_path("savestate_load", runaway)["ok"]
    started = c.ask({"cmd": "run_status"})["frame"]
    assert c.ask({"cmd": "continue"})["run"] == "running"
    # Judged by guest frames, not by the clock: the runaway faults within its first frame, and
    # a guest that has run on for frames without one has missed it however slow the machine is.
    hang_guard = time.monotonic() + FAULT_HANG_GUARD
    while True:
        reply = c.ask({"cmd": "registers"})
        if "guest_fault" in reply:
            break
        status = c.ask({"cmd": "run_status"})
        if "guest_fault" in status:
            reply = status
            break
        assert status["frame"] - started < FAULT_WITHIN_FRAMES, f"no fault after {status['frame'] - started} frames"
        assert time.monotonic() < hang_guard, f"the fault never reached a reply ({status})"
        time.sleep(0.02)
    assert reply["guest_fault"].startswith(IRQ_DEPTH_FAULT), reply
    expect_faulted_exit(game, c)


def running_runaway(folder):
    """A game running the runaway state freely, and its client."""
    runaway = runaway_state(folder)
    game = Game(subfolder(folder, "session"))
    c = game.connect()
    assert c.ask_raw_path("savestate_load", runaway)["ok"]
    assert c.ask({"cmd": "continue"})["run"] == "running"
    return game, c


def expect_ends_by_itself(game):
    try:
        return game.wait(limit=FAULT_END_HANG_GUARD)
    except subprocess.TimeoutExpired:
        raise AssertionError("the faulted run waits for a request that never comes") from None


def scenario_fault_with_idle_client(folder):
    game, c = running_runaway(folder)
    c.sock.settimeout(FAULT_END_HANG_GUARD)
    try:
        line = c.file.readline()
    except socket.timeout:
        raise AssertionError("the idle client never heard of the fault") from None
    reply = json.loads(line)
    assert reply["ok"] is False and reply["guest_fault"].startswith(IRQ_DEPTH_FAULT), reply
    assert expect_ends_by_itself(game) == 1
    expect_faulted_exit(game, c)


def scenario_fault_without_client(folder):
    game, c = running_runaway(folder)
    c.close()
    assert expect_ends_by_itself(game) == 1, "a guest fault ends the run with exit code 1"
    err = read(game.folder, "stderr.txt")
    assert err.count(IRQ_DEPTH_FAULT) == 1, err
    assert "self_heal_coverage=" in read(game.folder, "stdout.txt"), "the run ended through its exit reports"


def scenario_counters(folder):
    game = Game(folder)
    c = game.connect()
    c.ask({"cmd": "run_frames", "n": DEMO_FRAMES})  # the demo has set up its VBlank interrupt by now
    before = c.ask({"cmd": "counters"})
    c.ask({"cmd": "run_frames", "n": DEMO_FRAMES})
    after = c.ask({"cmd": "counters"})
    # The demo waits for each frame with one BIOS call (SWI 5), woken by the VBlank interrupt.
    assert after["swi_entries"] - before["swi_entries"] == DEMO_FRAMES, (before, after)
    assert after["vblank_irqs_raised"] - before["vblank_irqs_raised"] == DEMO_FRAMES, (before, after)
    assert after["irq_entries"] - before["irq_entries"] >= DEMO_FRAMES, (before, after)

    elapsed = after["cycles_elapsed"]
    for _ in range(40):
        step = c.ask({"cmd": "step_inst"})
        assert step["ok"], step
        assert step["cycles"] == step["cycles_elapsed"] - elapsed, (step, elapsed)
        elapsed = step["cycles_elapsed"]
    assert elapsed > after["cycles_elapsed"], "the slices ran guest time"
    assert c.ask({"cmd": "counters"})["last_step_cycles"] == step["cycles"]
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def scenario_port_values(folder):
    for value in ("0", "-1", "70000", "abc"):
        run = subprocess.run([EXE, "--rom", ROM, "--bios", BIOS, "--tcp", value], cwd=folder, capture_output=True,
                             text=True, timeout=30)
        assert run.returncode == 1, (value, run.returncode)
        assert TCP_REFUSAL in run.stderr, (value, run.stderr)
        assert "listening" not in run.stdout, (value, run.stdout)


def scenario_states_while_running(folder):
    game = Game(folder)
    c = game.connect()
    path = os.path.join(folder, "running.state")
    for request in ({"cmd": "savestate_save", "path": path}, {"cmd": "savestate_load", "path": path}):
        assert c.ask({"cmd": "continue"})["run"] == "running"
        time.sleep(0.2)
        reply = c.ask(request)
        assert reply["ok"] and reply["run"] == "paused", reply
        status = c.ask({"cmd": "run_status"})
        assert status["run"] == "paused" and status["parked"], status
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def scenario_impossible_picture_state(folder):
    game = Game(folder)
    c = game.connect()
    c.ask({"cmd": "run_frames", "n": 10})
    good = os.path.join(folder, "good.state")
    assert c.ask_raw_path("savestate_save", good)["ok"]
    before = c.ask({"cmd": "ppu_state"})
    bad = patched_state(folder, good, "vcount.state", b"PPU0", PPU_VCOUNT_AT, "<H", 0xFFFF)
    refused = c.ask_raw_path("savestate_load", bad)
    assert refused["ok"] is False and "PPU0" in refused["error"] and "vcount 65535" in refused["error"], refused
    assert c.ask({"cmd": "ppu_state"}) == before, "a refused state changes nothing"
    assert c.ask_raw_path("savestate_load", good)["ok"]
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def scenario_long_line(folder):
    game = Game(folder)
    c = game.connect()
    c.send(b"x" * LONG_LINE_BYTES + b"\n")
    line = c.file.readline()
    assert line == b'{"ok":false,"error":"line too long"}\n', line[:100]
    assert c.closed()
    c.close()
    c = game.connect()
    assert c.ask(b"ping")["ok"]
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def main():
    run_scenario({
        "guest_fault": scenario_guest_fault,
        "fault_while_running": scenario_fault_while_running,
        "fault_with_idle_client": scenario_fault_with_idle_client,
        "fault_without_client": scenario_fault_without_client,
        "counters": scenario_counters,
        "port_values": scenario_port_values,
        "states_while_running": scenario_states_while_running,
        "impossible_picture_state": scenario_impossible_picture_state,
        "long_line": scenario_long_line,
    }, "session_e2e_")


if __name__ == "__main__":
    main()
