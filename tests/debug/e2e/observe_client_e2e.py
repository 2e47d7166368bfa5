#!/usr/bin/env python3
"""Touch commands and the observe server against the real game, each scenario in a fresh folder.

Usage: observe_client_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: touch_headless (touch commands through a "--tcp" run),
           observe (the observe server beside the window under a private X server),
           observe_polling (reads, pictures, sound and touch while the game runs; the run
                            ThreadSanitizer checks).
"""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_client_e2e import BIOS, EXE, ROM, Client, Game, STARTED, free_port, run_scenario  # noqa: E402

OBSERVE_LINE = ("[gbavantro:runtime] windowed observe TCP on 127.0.0.1:%d (reads, touch_*, game commands, "
                "queued savestates; no step)")
EVENT_MEMBERS = ["seq", "t_ms", "frame", "pointer", "phase", "source", "dx", "dy", "vx", "vy", "in_view"]


class XServer:
    """A private Xvfb on a display number it picks itself."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        assert number, "Xvfb did not start"
        self.display = ":" + number

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=10)


class ObservedGame:
    """The game in its window with the observe server; a port taken meanwhile is retried."""

    def __init__(self, folder, display, frames):
        self.folder = folder
        # Mesa's software renderer draws on the calling thread: its own worker threads are not
        # instrumented, and ThreadSanitizer would report their hand-offs as races.
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="0")
        STARTED.append(self)
        for _ in range(5):
            self.port = free_port()
            self.out = open(os.path.join(folder, "stdout.txt"), "w+")
            self.err = open(os.path.join(folder, "stderr.txt"), "w+")
            args = [EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "demo.sav"), "--window",
                    "--frames", str(frames), "--tcp-observe", str(self.port)]
            self.proc = subprocess.Popen(args, cwd=folder, env=env, stdout=self.out, stderr=self.err)
            if self._wait_listening():
                return
            self.proc.kill()
            self.proc.wait()
        raise AssertionError("the observe server never listened")

    def _wait_listening(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            with open(self.out.name) as f:
                if "listening on 127.0.0.1:%d" % self.port in f.read():
                    return True
            time.sleep(0.02)
        return False

    def stdout(self):
        with open(self.out.name) as f:
            return f.read()

    def stderr(self):
        with open(self.err.name) as f:
            return f.read()


def ordered(raw_reply):
    return json.loads(raw_reply, object_pairs_hook=list)


def scenario_touch_headless(folder):
    game = Game(folder)
    c = game.connect()
    assert c.ask({"cmd": "touch_down", "x": 10.5, "y": 20, "pointer": 3}) == {"ok": True}
    c.send(b'{"cmd":"touch_events"}\n')
    page = ordered(c.file.readline())
    assert [k for k, _ in page] == ["ok", "total", "oldest", "newest", "events"], page
    events = dict(page)["events"]
    assert len(events) == 1, page
    event = events[0]
    assert [k for k, _ in event] == EVENT_MEMBERS, event
    values = dict(event)
    assert values["phase"] == "down" and values["source"] == "tcp" and values["pointer"] == 3
    assert values["vx"] == 10.5 and values["in_view"] is True
    assert c.ask({"cmd": "touch_nope"}) == {"ok": False, "error": "unknown touch command"}
    assert c.ask({"cmd": "ping"})["ok"] is True  # not a touch command: the server's own
    c.ask({"cmd": "quit"})
    assert game.wait() == 0


def scenario_observe(folder):
    x = XServer()
    try:
        game = ObservedGame(folder, x.display, 900)
        assert OBSERVE_LINE % game.port in game.stderr()
        c = Client(game.port)
        status = c.ask({"cmd": "run_status"})
        assert status["run"] == "windowed" and status["parked"] is False, status
        first = status["frame"]
        assert len(c.ask({"cmd": "read_iwram", "addr": 0, "len": 256})["data"]) == 512
        assert c.ask({"cmd": "screenshot"})["ok"] is True
        state = os.path.join(folder, "observe.state")
        assert c.ask({"cmd": "savestate_save", "path": state})["ok"] is True
        with open(state, "rb") as f:
            assert f.read(4) == b"GBAS"
        assert ('observer_savestate_saved path="%s" ok=1' % state) in game.stdout()
        assert c.ask({"cmd": "savestate_load", "path": state})["ok"] is True
        assert ('observer_savestate_loaded path="%s" ok=1' % state) in game.stdout()
        refused = c.ask({"cmd": "step"})
        assert refused["ok"] is False and "not wired" in refused["error"], refused
        assert c.ask({"cmd": "fp_save", "path": os.path.join(folder, "fp")})["ok"] is False
        loaded = c.ask({"cmd": "run_status"})["frame"]
        deadline = time.monotonic() + 20
        while c.ask({"cmd": "run_status"})["frame"] <= max(first, loaded) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert c.ask({"cmd": "run_status"})["frame"] > max(first, loaded), "the game runs on after the load"
        c.close()

        web = Client(game.port)
        web.send(b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")
        assert web.file.readline() == b"", "an HTTP request is closed unanswered"
        web.close()

        held = Client(game.port)  # still connected when the frame limit ends the run
        assert held.ask({"cmd": "touch_status"})["ok"] is True
        assert game.proc.wait(timeout=240) == 0, game.stderr()[-20000:]
        held.close()
        assert "ThreadSanitizer" not in game.stderr(), game.stderr()[-20000:]
    finally:
        x.close()


def scenario_observe_polling(folder):
    x = XServer()
    try:
        game = ObservedGame(folder, x.display, 300)
        c = Client(game.port)
        deadline = time.monotonic() + 1.5
        rounds = 0
        while time.monotonic() < deadline and game.proc.poll() is None:
            try:
                c.ask({"cmd": "read_ewram", "addr": 0, "len": 1024})
                c.ask({"cmd": "screenshot"})
                c.ask({"cmd": "audio_samples", "max": 512})
                c.ask({"cmd": "audio_state"})
                c.ask({"cmd": "run_status"})
                c.ask({"cmd": "runtime_trace", "max": 8})
                c.ask({"cmd": "touch_tap", "x": 100 + rounds % 50, "y": 80})
                c.ask({"cmd": "touch_move", "x": 10, "y": 10})
                c.ask({"cmd": "touch_events", "limit": 4})
                c.ask({"cmd": "key_synth", "limit": 4})
            except (AssertionError, OSError):
                break  # the run reached its frame limit meanwhile
            rounds += 1
        assert rounds > 0
        assert game.proc.wait(timeout=240) == 0, game.stderr()[-20000:]
        c.close()
        assert "ThreadSanitizer" not in game.stderr(), game.stderr()[-20000:]
    finally:
        x.close()


def main():
    run_scenario({"touch_headless": scenario_touch_headless, "observe": scenario_observe,
                  "observe_polling": scenario_observe_polling}, "observe_e2e_")


if __name__ == "__main__":
    main()
