#!/usr/bin/env python3
"""Replies, reports and checked options of the real game, each scenario in a fresh folder.

Usage: replies_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: touch_numbers (odd numbers to touch and inspection commands in a "--tcp" run: every
                          reply is strict JSON, positions the hub cannot hold are refused),
           window_environment (an infinite touch density and an inset past 32 bits are refused
                               with a warning; the hub reports what the window really uses),
           screen_option (an unknown "--screen" name is refused with the valid names),
           dump_series (frame dumps that cannot be written do not end the run early).
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_client_e2e import BIOS, EXE, ROM, Client, Game, run_scenario  # noqa: E402
from observe_client_e2e import ObservedGame, XServer  # noqa: E402

OUT_OF_RANGE = {"ok": False, "error": "coordinates must lie within -1000000..1000000"}
NOT_FINITE = {"ok": False, "error": "numbers must be finite"}


def refuse_constant(name):
    raise AssertionError("non-standard JSON constant " + name)


def strict(raw):
    """One reply line as standard JSON: no NaN or Infinity, one object."""
    assert raw.endswith(b"\n"), raw[:200]
    reply = json.loads(raw.decode("utf-8"), parse_constant=refuse_constant)
    assert isinstance(reply, dict) and "ok" in reply, raw[:200]
    return reply


def ask(client, line):
    client.send(line.encode() + b"\n")
    return strict(client.file.readline())


def every_page(client, cmd, member):
    """Pages forward through a history; returns every entry."""
    entries, since = [], 0
    while True:
        page = ask(client, '{"cmd":"%s","since":%d,"limit":50}' % (cmd, since))
        if not page[member]:
            return entries
        entries += page[member]
        since = page[member][-1]["seq"]


def scenario_touch_numbers(folder):
    game = Game(folder)
    c = game.connect()
    refused = [
        ('{"cmd":"touch_down","x":1e30,"y":1e30}', OUT_OF_RANGE),
        ('{"cmd":"touch_down","x":1e39,"y":0}', OUT_OF_RANGE),
        ('{"cmd":"touch_tap","x":-1e308,"y":0}', OUT_OF_RANGE),
        ('{"cmd":"touch_drag","points":[[0,0],[5,1e30]]}', OUT_OF_RANGE),
        ('{"cmd":"touch_down","x":1e999,"y":0}', NOT_FINITE),
        ('{"cmd":"touch_events","since":-1e999}', NOT_FINITE),
    ]
    for line, expected in refused:
        assert ask(c, line) == expected, line
    assert ask(c, '{"cmd":"touch_status"}')["events"] == 0, "a refused request records nothing"

    for line in ['{"cmd":"touch_down","x":1000000,"y":-0,"pointer":9223372036854775808}',
                 '{"cmd":"touch_move","x":-1000000,"y":999999.99,"pointer":-1}',
                 '{"cmd":"touch_up","x":-1000000,"y":999999.99,"pointer":-1}',
                 '{"cmd":"touch_tap","x":5,"y":5,"hold_frames":1e30}']:
        assert ask(c, line)["ok"] is True, line
    events = every_page(c, "touch_events", "events")
    assert [e["phase"] for e in events] == ["down", "move", "up"], events
    assert events[0]["vx"] == 1000000.0 and events[0]["dx"] > 0 and events[0]["pointer"] == -1, events[0]
    gestures = every_page(c, "touch_gestures", "gestures")
    assert gestures and all(isinstance(g["velocity_x"], float) for g in gestures), gestures
    status = ask(c, '{"cmd":"touch_status"}')
    assert status["events"] == 3 and status["script_pending"] == 2, status

    # Inspection commands with numbers their scanner was never meant for still answer JSON.
    for cmd, keys in [("read_ewram", ("addr", "len")), ("read_io", ("addr", "len")), ("symbol", ("addr",)),
                      ("audio_samples", ("max",)), ("audio_cap", ("count", "start")), ("irq_cap", ("count",)),
                      ("mmio_cap", ("count", "start")), ("cyc_anchor", ("pc", "hits")),
                      ("runtime_trace", ("max",)), ("audio_trace", ("count",))]:
        for number in ["1e30", "1e308", "-0", "-1", "9223372036854775808", "NaN", "\"1e999\""]:
            line = '{"cmd":"%s",%s}' % (cmd, ",".join('"%s":%s' % (k, number) for k in keys))
            ask(c, line)
    for cmd in ["registers", "counters", "ppu_state", "state_hash", "matrix_state", "m4a_detect", "run_status"]:
        assert ask(c, '{"cmd":"%s"}' % cmd)["ok"] is True, cmd
    ask(c, '{"cmd":"quit"}')
    assert game.wait() == 0


def scenario_window_environment(folder):
    x = XServer()
    try:
        os.environ["GBAVANTRO_TOUCH_DPI"] = "inf"
        os.environ["GBAVANTRO_SAFE_INSETS"] = "99999999999,0,0,0"
        game = ObservedGame(folder, x.display, 240)
        c = Client(game.port)
        status = ask(c, '{"cmd":"touch_status"}')
        assert isinstance(status["px_per_mm"], float) and 1.0 < status["px_per_mm"] < 100.0, status
        assert status["insets"] == [0, 0, 0, 0], status
        c.close()
        assert game.proc.wait(timeout=240) == 0, game.stderr()[-4000:]
        err = game.stderr()
        assert 'host_window: GBAVANTRO_TOUCH_DPI="inf" is out of range (40..10000); ignored\n' in err, err
        assert ('host_window: GBAVANTRO_SAFE_INSETS="99999999999,0,0,0" is out of range (at most 65535 each); '
                'ignored\n') in err, err
    finally:
        x.close()


def run_game(folder, args, env=None):
    full = [EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "demo.sav"), *args]
    return subprocess.run(full, cwd=folder, env=dict(os.environ, **(env or {})), capture_output=True, text=True,
                          timeout=240)


def scenario_screen_option(folder):
    names = "invalid --screen value (expected raw, unlit, frontlit, backlit or classic)"
    for refused in ["Classic", "", "lcd"]:
        r = run_game(folder, ["--no-window", "--frames", "1", "--screen", refused])
        assert r.returncode == 1, (refused, r.returncode, r.stderr)
        assert "[gbavantro:runtime] " + names + "\n" in r.stderr, r.stderr
    for taken in ["raw", "unlit", "frontlit", "backlit", "classic"]:
        r = run_game(folder, ["--no-window", "--frames", "1", "--screen", taken])
        assert r.returncode == 0, (taken, r.stderr)
    # The same mistake in game.toml starts the game and says the colours stay unchanged.
    with open(os.path.join(folder, "game.toml"), "w") as f:
        f.write('[video]\nscreen = "Classic"\n')
    x = XServer()
    try:
        r = run_game(folder, ["--window", "--frames", "2"], {"DISPLAY": x.display, "SDL_AUDIODRIVER": "dummy"})
    finally:
        x.close()
    assert r.returncode == 0, r.stderr
    assert 'host_window: screen "Classic" names no screen kind; colours shown unchanged\n' in r.stderr, r.stderr


def scenario_dump_series(folder):
    x = XServer()
    try:
        blocked = os.path.join(folder, "not_a_folder")
        with open(blocked, "w") as f:
            f.write("a file where the dump folder should be\n")
        r = run_game(folder, ["--window", "--frames", "8"],
                     {"DISPLAY": x.display, "SDL_AUDIODRIVER": "dummy", "GBAVANTRO_PRESENT_IN_PLACE": "0",
                      "GBAVANTRO_FRAMEDUMP_DIR": blocked, "GBAVANTRO_FRAMEDUMP_COUNT": "3"})
        assert r.returncode == 0, r.stderr
        assert " frames_presented=8\n" in r.stdout, r.stdout
        failures = [line for line in r.stderr.splitlines() if line.startswith("[gbavantro:runtime] failed to write ")]
        assert len(failures) == 1, r.stderr
    finally:
        x.close()


def main():
    run_scenario({"touch_numbers": scenario_touch_numbers, "window_environment": scenario_window_environment,
                  "screen_option": scenario_screen_option, "dump_series": scenario_dump_series}, "replies_e2e_")


if __name__ == "__main__":
    main()
