#!/usr/bin/env python3
"""A protocol client against the real game in a "--tcp" run, each scenario in a fresh folder.

Usage: tcp_client_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: session (pausing, stepping, pictures, hashes, web requests),
           states (running, refused instruction steps, saves and loads, odd paths),
           running_reads (inspection while the guest runs freely),
           exit_codes (quit ends with 0, or 1 when the battery save cannot be written).
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

BUILD = sys.argv[1]
EXE = os.path.join(sys.argv[3], "VelocariaVantro")
ROM = os.path.join(BUILD, "carts", "demo.gba")
BIOS = os.path.join(BUILD, "firmware", "vantro_bios.bin")
LISTENING = "native: tcp_debug_server listening on 127.0.0.1:"
REGIONS = ("iwram", "ewram", "vram", "pal", "oam")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


STARTED = []  # every game started, so none outlives a failed scenario


def run_scenario(scenarios, prefix):
    """Runs the scenario named by the second argument in a fresh folder; no game outlives it."""
    scenario = scenarios[sys.argv[2]]
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        scenario(folder)
    finally:
        for game in STARTED:
            if game.proc.poll() is None:
                game.proc.kill()
                game.proc.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


class Game:
    """The game serving the debug protocol; a port taken by someone else meanwhile is retried."""

    def __init__(self, folder, extra=()):
        self.folder = folder
        if "--save" not in extra:
            # Each run keeps its own battery save: runs on one save refuse to start beside each other.
            extra = ["--save", os.path.join(folder, "demo.sav"), *extra]
        STARTED.append(self)
        for _ in range(5):
            self.port = free_port()
            self.out = open(os.path.join(folder, "stdout.txt"), "w+")
            self.err = open(os.path.join(folder, "stderr.txt"), "w+")
            args = [EXE, "--rom", ROM, "--bios", BIOS, *extra, "--tcp", str(self.port)]
            self.proc = subprocess.Popen(args, cwd=folder, stdout=self.out, stderr=self.err)
            if self._wait_listening():
                return
            self.proc.kill()
            self.proc.wait()
        raise AssertionError("the game never listened")

    def _wait_listening(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            with open(self.out.name) as f:
                if LISTENING + str(self.port) in f.read():
                    return True
            time.sleep(0.02)
        return False

    def connect(self):
        return Client(self.port)

    def wait(self, limit=30):
        return self.proc.wait(timeout=limit)


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.file = self.sock.makefile("rwb")

    def send(self, data):
        self.file.write(data)
        self.file.flush()

    def ask_raw_path(self, command, path):
        """A path argument as the scanner reads it: only quotes and backslashes are escaped."""
        quoted = path.encode().replace(b"\\", b"\\\\").replace(b'"', b'\\"')
        return self.ask(b'{"cmd":"' + command.encode() + b'","path":"' + quoted + b'"}')

    def ask(self, request):
        """One request; the reply must be one JSON object."""
        line = request if isinstance(request, bytes) else json.dumps(request).encode()
        self.send(line + b"\n")
        raw = self.file.readline()
        assert raw.endswith(b"\n"), f"no reply line to {line[:80]!r}"
        reply = json.loads(raw)
        assert isinstance(reply, dict) and "ok" in reply, raw[:200]
        return reply

    def closed(self):
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True

    def close(self):
        self.file.close()  # the socket stays open while its file object does
        self.sock.close()


def read_png_rgb(path):
    """Width, height and RGB bytes of the game's own PNG dumps (8-bit RGB, any filter)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, b"".join(rows)


def headless_picture(folder, frames):
    png = os.path.join(folder, "headless.png")
    # Its own battery save: the default beside the ROM would be shared with every other run.
    subprocess.run([EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "headless.sav"),
                    "--frames", str(frames), "--dump-png", png, "--quiet"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return read_png_rgb(png)


def scenario_session(folder):
    game = Game(folder)
    c = game.connect()
    status = c.ask({"cmd": "run_status"})
    assert status["run"] == "paused" and status["parked"] is True, status
    time.sleep(0.2)
    assert c.ask({"cmd": "run_status"})["frame"] == status["frame"], "a paused guest does not move"

    ran = c.ask({"cmd": "run_frames", "n": 120})
    assert ran["ok"] and ran["frames"] == 120, ran
    shot = c.ask({"cmd": "screenshot"})
    width, height, pixels = headless_picture(folder, ran["frame"])
    assert (shot["w"], shot["h"]) == (width, height), (shot["w"], shot["h"], width, height)
    assert bytes.fromhex(shot["data"]) == pixels, "the screenshot differs from the headless dump"

    first = c.ask({"cmd": "state_hash"})
    time.sleep(0.1)
    assert c.ask({"cmd": "state_hash"}) == first, "the hash is stable while paused"

    frames = [c.ask({"cmd": "step"})["frame"] for _ in range(4)]
    assert all(b - a == 1 for a, b in zip(frames, frames[1:])), frames

    for request in (b'{"cmd":"registers"}', b'{"cmd":"counters"}', b'{"cmd":"ppu_state"}', b'{"cmd":"audio_state"}',
                    b'{"cmd":"read_io","addr":"0x04000000","len":256}', b'{"cmd":"irq_cap","count":4}',
                    b'{"cmd":"misses"}', b'{"cmd":"symbol","addr":"0x08000000"}', b'{"cmd":"matrix_state"}',
                    b'{"cmd":"m4a_detect"}', b'{"cmd":"audio_cap","count":64}', b'{"cmd":"runtime_trace"}',
                    b'{"cmd":"mmio_cap"}', b'{"cmd":"nonsense"}'):
        c.ask(request)
    c.close()

    web = Client(game.port)
    web.send(b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")
    assert web.closed(), "a web request gets no reply"
    web.close()
    c = game.connect()
    assert c.ask(b"ping")["who"] == "gbavantro_native"
    assert c.ask({"cmd": "quit"}) == {"ok": True, "bye": True}
    assert c.closed()
    assert game.wait() == 0


def scenario_states(folder):
    game = Game(folder)
    c = game.connect()
    c.ask({"cmd": "run_frames", "n": 30})
    assert c.ask({"cmd": "continue"}) == {"ok": True, "run": "running"}
    time.sleep(0.2)
    assert c.ask({"cmd": "run_status"})["run"] == "running"
    refused = c.ask({"cmd": "step_inst"})
    assert refused["ok"] is False, refused
    # Reads of a running guest go through the worker; they still answer.
    for _ in range(3):
        c.ask({"cmd": "read_ewram", "addr": "0x02000000", "len": 4096})
        c.ask({"cmd": "screenshot"})

    odd = 'state "quoted" back\\slash \x01.state'
    saved = c.ask_raw_path("savestate_save", odd)
    assert saved == {"ok": True, "saved": odd, "run": "paused"}, saved
    assert os.path.exists(os.path.join(folder, odd))
    status = c.ask({"cmd": "run_status"})
    assert status["run"] == "paused" and status["parked"], status
    at_save = c.ask({"cmd": "state_hash"})

    c.ask({"cmd": "continue"})
    time.sleep(0.3)
    c.ask({"cmd": "pause"})
    loaded = c.ask_raw_path("savestate_load", odd)
    assert loaded["ok"], loaded
    after = c.ask({"cmd": "state_hash"})
    assert all(after[k] == at_save[k] for k in REGIONS), (after, at_save)
    assert c.ask({"cmd": "step_inst"})["ok"] is True, "parked again after the load"

    missing = c.ask_raw_path("savestate_load", "no\tsuch\".state")
    assert missing["ok"] is False and "no\tsuch\"" in missing["error"], missing
    nul = c.ask(b'{"cmd":"savestate_save","path":"x.state\x00.png"}')
    assert nul == {"ok": False, "error": "invalid path"}, nul
    assert c.ask({"cmd": "quit"})["bye"]
    assert game.wait() == 0


def scenario_running_reads(folder):
    """Reads and key writes while the guest runs freely; under ThreadSanitizer nothing may race."""
    game = Game(folder)
    c = game.connect()
    assert c.ask({"cmd": "continue"})["run"] == "running"
    deadline = time.monotonic() + 1.5
    rounds = 0
    while time.monotonic() < deadline:
        c.ask({"cmd": "read_ewram", "addr": 0, "len": 1024})
        c.ask({"cmd": "read_io", "addr": "0x04000000", "len": 16})
        c.ask({"cmd": "registers"})
        c.ask({"cmd": "screenshot"})
        c.ask({"cmd": "audio_samples", "max": 512})
        c.ask({"cmd": "audio_state"})
        c.ask({"cmd": "state_hash"})
        c.ask({"cmd": "counters"})
        c.ask({"cmd": "run_status"})
        c.ask({"cmd": "set_keyinput", "value": 0x3FE if rounds % 2 else 0x3FF})
        rounds += 1
    assert c.ask({"cmd": "run_status"})["run"] == "running"
    assert c.ask({"cmd": "pause"})["run"] == "paused"
    c.ask({"cmd": "quit"})
    assert game.wait() == 0
    with open(os.path.join(folder, "stderr.txt")) as f:
        assert "ThreadSanitizer" not in f.read()


def scenario_exit_codes(folder):
    game = Game(folder)
    c = game.connect()
    c.ask({"cmd": "run_frames", "n": 200})
    c.ask({"cmd": "quit"})
    assert game.wait() == 0

    # A save that could never be written refuses the start, before the server listens.
    blocked = os.path.join(folder, "blocked")
    os.mkdir(blocked)
    with open(os.path.join(blocked, "saves"), "w") as f:
        f.write("a file where the save folder should be")
    refused = subprocess.run([EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join("saves", "demo.sav"),
                              "--tcp", str(free_port())], cwd=blocked, capture_output=True, text=True, timeout=60)
    assert refused.returncode == 1, refused.stderr
    assert "cannot be written" in refused.stderr and "refusing to start" in refused.stderr, refused.stderr
    assert LISTENING not in refused.stdout

    # A save that stops being writable after the start: a folder appears where the file goes.
    later = os.path.join(folder, "later")
    os.mkdir(later)
    game = Game(later, ["--save", "demo.sav"])
    c = game.connect()
    os.mkdir(os.path.join(later, "demo.sav"))
    c.ask({"cmd": "run_frames", "n": 200})  # the demo writes its save within these frames
    c.ask({"cmd": "quit"})
    assert game.wait() == 1, "a failed final flush ends with 1"


def main():
    run_scenario({"session": scenario_session, "states": scenario_states, "running_reads": scenario_running_reads,
                  "exit_codes": scenario_exit_codes}, "tcp_e2e_")


if __name__ == "__main__":
    main()
