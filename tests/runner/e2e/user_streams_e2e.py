#!/usr/bin/env python3
"""Files a user names for what the game writes, aimed at what Unix users aim them at: /dev/stdout
and /dev/stderr sent to a file and to a pipe, /dev/null and "nul", a FIFO with and without a
reader, a folder, a regular file and a new name. A stream gets the bytes where it stands and the
log behind it keeps every line; a FIFO without a reader and a folder are refused at once with a
reason that names the path as given; nothing blocks (every run has a time limit). The real game
runs in a fresh folder per scenario.

Usage: user_streams_e2e.py <build dir> <scenario> <folder of the game that plays the demo>
Scenarios: irq_log (the interrupt log written at exit, at every kind of target),
           input_record (the recording opened at the start, at every kind of target),
           each_switch (the other traces, records and frame dumps, at a stream and at a file),
           debug_writes (the debug server's footprint file at every kind of target; states refused
                         on a stream, the log behind it untouched),
           gone_reader (a pipe whose reader has left: the writes fail, the run ends normally and
                        keeps its save).
"""
import os
import re
import subprocess
import sys
import threading
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debug", "e2e"))
from tcp_client_e2e import BIOS, EXE, LISTENING, ROM, STARTED, Client, free_port, run_scenario  # noqa: E402

RUN_LIMIT_S = 60  # a hang guard: a write waiting for a FIFO's reader would hold a run past it
REFUSAL_BOUND_S = 5.0
FRAMES = ["--no-window", "--frames", "3"]
IRQ_HEADER = b"seq,cycles,src,ret,cpsr,from_halt\n"
RECORD_HEADER = b"# gbavantro-keyinput-v1\n# frame,keyinput_active_low\n"


class Sink:
    """Where one standard stream of the game goes: a file in the folder, or a pipe read as it fills."""

    def __init__(self, folder, name, kind):
        self.kind = kind
        self.path = os.path.join(folder, name)
        self.data = bytearray()
        self.thread = None
        self.handle = open(self.path, "wb") if kind == "file" else subprocess.PIPE

    def attach(self, pipe):
        if self.kind == "file":
            self.handle.close()
            return
        self.thread = threading.Thread(target=self._drain, args=(pipe,), daemon=True)
        self.thread.start()

    def _drain(self, pipe):
        for chunk in iter(lambda: pipe.read1(1 << 16), b""):
            self.data += chunk

    def text(self):
        """What has arrived so far, as bytes."""
        if self.kind == "pipe":
            return bytes(self.data)
        with open(self.path, "rb") as f:
            return f.read()

    def join(self):
        if self.thread is not None:
            self.thread.join(RUN_LIMIT_S)


class FifoReader:
    """A reader that is there before the game opens the FIFO and reads until the game closes it."""

    def __init__(self, path):
        os.mkfifo(path)
        self.read_end = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.keep_open = os.open(path, os.O_WRONLY)  # no end of file before the game has written
        os.set_blocking(self.read_end, True)
        self.data = bytearray()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for chunk in iter(lambda: os.read(self.read_end, 1 << 16), b""):
            self.data += chunk

    def collected(self):
        os.close(self.keep_open)
        self.thread.join(RUN_LIMIT_S)
        os.close(self.read_end)
        return bytes(self.data)


class Run:
    """The game with its standard output and error each sent to a file or a pipe."""

    def __init__(self, folder, args, env=None, out="file", err="file"):
        self.out = Sink(folder, "stdout.txt", out)
        self.err = Sink(folder, "stderr.txt", err)
        full = [EXE, "--rom", ROM, "--bios", BIOS, "--save", os.path.join(folder, "demo.sav"), *args]
        self.proc = subprocess.Popen(full, cwd=folder, env=dict(os.environ, **(env or {})), stdout=self.out.handle,
                                     stderr=self.err.handle)
        STARTED.append(self)
        self.out.attach(self.proc.stdout)
        self.err.attach(self.proc.stderr)

    def finish(self):
        try:
            code = self.proc.wait(timeout=RUN_LIMIT_S)
        except subprocess.TimeoutExpired:
            raise AssertionError("the run blocked")
        self.out.join()
        self.err.join()
        return code, self.out.text(), self.err.text()


class Target:
    """A path of one kind, the game's streams for it, and where its bytes are to arrive."""

    def __init__(self, label, path, arrive, out="file", err="file", reason=None, reader=False):
        self.label, self.path, self.arrive, self.out, self.err, self.reason = label, path, arrive, out, err, reason
        self.wants_reader = reader
        self.reader = None

    def prepare(self, folder):
        if self.wants_reader:
            self.reader = FifoReader(self.path)

    def arrived(self, out, err):
        """The bytes that arrived where the path pointed."""
        if self.arrive == "stdout":
            return out
        if self.arrive == "stderr":
            return err
        if self.arrive == "fifo":
            return self.reader.collected()
        with open(self.path, "rb") as f:
            return f.read()


def every_target(folder, name):
    """The full list of targets, made in a fresh sub-folder for one switch."""
    inside = os.path.join(folder, name)
    os.mkdir(inside)
    lonely_fifo = os.path.join(inside, "nobody_reads")
    os.mkfifo(lonely_fifo)
    a_folder = os.path.join(inside, "a_folder")
    os.mkdir(a_folder)
    regular = os.path.join(inside, "old.csv")
    with open(regular, "wb") as f:
        f.write(b"old contents that must go\n" * 100)
    return [
        Target("stdout_to_file", "/dev/stdout", "stdout"),
        Target("stdout_to_pipe", "/dev/stdout", "stdout", out="pipe"),
        Target("stderr_to_file", "/dev/stderr", "stderr"),
        Target("stderr_to_pipe", "/dev/stderr", "stderr", err="pipe"),
        Target("dev_null", "/dev/null", None),
        Target("nul", "nul", None),
        Target("fifo_with_reader", os.path.join(inside, "read"), "fifo", reader=True),
        Target("fifo_without_reader", lonely_fifo, None, reason="no reader on the FIFO"),
        Target("folder", a_folder, None, reason="is a folder"),
        Target("regular_file", regular, "file"),
        Target("new_name", os.path.join(inside, "new.csv"), "file"),
    ]


def tail(data):
    """The end of some output, readable in a failure message."""
    return data[-1500:].decode(errors="replace")


def status_lines_kept(out, label):
    """Every status line of a headless run, the last one included, reached the log."""
    for line in (b"bios_loaded ", b"rom_loaded ", b"save_flushed ", b"\nfinal_pc=", b"\npal_nonzero="):
        assert line in out, (label, line, tail(out))


def assert_no_stray_files(folder):
    names = os.listdir(folder)
    assert not [n for n in names if n.lower() == "nul" or ".tmp." in n], names


def scenario_irq_log(folder):
    for t in every_target(folder, "irq"):
        t.prepare(folder)
        code, out, err = Run(folder, FRAMES, {"GBAVANTRO_IRQ_LOG": t.path}, t.out, t.err).finish()
        assert code == 0, (t.label, code, tail(err))
        status_lines_kept(out, t.label)
        saved = re.search(rb'irq_log_saved path="([^"]*)" records=(\d+)', out)
        if t.path == "nul":  # how settings say "no file": nothing written, nothing said
            assert saved is None, (t.label, tail(out))
            continue
        assert saved and saved.group(1) == t.path.encode(), (t.label, tail(out))
        records = int(saved.group(2))
        if t.reason is not None:
            assert records == 0, (t.label, tail(out))
            refusal = f"irq_log_saved not written: cannot write {t.path}: {t.reason}".encode()
            assert refusal in err, (t.label, tail(err))
            continue
        assert records > 0, (t.label, tail(out))
        if t.arrive is None:
            assert IRQ_HEADER not in out + err, t.label
            continue
        got = t.arrived(out, err)
        at = got.find(IRQ_HEADER)
        assert at >= 0, (t.label, tail(got))
        lines = got[at:].split(b"\n")[1:records + 1]
        assert all(re.fullmatch(rb"\d+,\d+,0x[0-9a-f]{4},0x[0-9a-f]{8},0x[0-9a-f]{8},\d", ln) for ln in lines), \
            (t.label, lines)
        if t.arrive == "file":
            assert got == IRQ_HEADER + b"\n".join(lines) + b"\n", (t.label, got[:200])
    assert_no_stray_files(os.path.join(folder, "irq"))
    assert_no_stray_files(folder)


def scenario_input_record(folder):
    for t in every_target(folder, "record"):
        t.prepare(folder)
        code, out, err = Run(folder, FRAMES, {"GBAVANTRO_INPUT_RECORD": t.path}, t.out, t.err).finish()
        if t.reason is not None:
            # A recording that cannot be made ends the run before it starts, saying why.
            assert code == 1, (t.label, code, tail(err))
            assert f"could not create input trace {t.path}: cannot write {t.path}: {t.reason}".encode() in err, \
                (t.label, tail(err))
            continue
        assert code == 0, (t.label, code, tail(err))
        status_lines_kept(out, t.label)
        if t.arrive is not None:
            got = t.arrived(out, err)
            assert RECORD_HEADER in got, (t.label, tail(got))
            if t.arrive == "file":
                assert got == RECORD_HEADER, (t.label, got[:200])  # a headless run pumps no input
    assert_no_stray_files(os.path.join(folder, "record"))
    assert_no_stray_files(folder)


# The other files a run writes, each with what its bytes start with: at a stream (standard
# output into a pipe, or standard error into a file, taken in turn) and at a regular file. A
# binary one sent to standard output has it to itself: the status lines go to standard error.
SWITCHES = [
    ("swi_log", {"GBAVANTRO_SWI_LOG": None}, [], b"seq,cycles,imm,ret,"),
    ("fp_save", {"GBAVANTRO_FP_SAVE": None, "GBAVANTRO_INSN_TRACE": "1"}, [], b"GFP1"),
    ("iwram_dump", {"GBAVANTRO_IWRAM_DUMP": None}, [], None),
    ("wram_trace", {"GBAVANTRO_WRAM_TRACE": None}, [], b'{"f":1,"adr":"0x'),
    ("mmio_dump", {"GBAVANTRO_MMIO_DUMP": None}, [], b"idx,cycle,pc,addr,value,size\n"),
    ("coverage_json", {"GBAVANTRO_COVERAGE_JSON": None}, [], b'{"ok":true,"program":"VANTRO DEMO"'),
    ("dump_png", {}, ["--dump-png"], b"\x89PNG\r\n\x1a\n"),
    ("dump_bmp", {}, ["--dump-bmp"], b"BM"),
]
IWRAM_BYTES = 32768
BINARY = ("fp_save", "iwram_dump", "dump_png", "dump_bmp")


def switch_run(folder, env, option, path, out, err):
    env = {name: (path if value is None else value) for name, value in env.items()}
    args = FRAMES + ([option[0], path] if option else [])
    return Run(folder, args, env, out, err).finish()


def scenario_each_switch(folder):
    for turn, (name, env, option, start) in enumerate(SWITCHES):
        stream = [Target("stdout_to_pipe", "/dev/stdout", "stdout", out="pipe"),
                  Target("stderr_to_file", "/dev/stderr", "stderr")][turn % 2]
        regular = Target("regular_file", os.path.join(folder, name + ".out"), "file")
        with open(regular.path, "wb") as f:
            f.write(b"old contents that must go\n")
        for t in (stream, regular):
            code, out, err = switch_run(folder, env, option, t.path, t.out, t.err)
            assert code == 0, (name, t.label, code, tail(err))
            alone = name in BINARY and t.arrive == "stdout"
            lines = err if alone else out
            status_lines_kept(lines, f"{name} {t.label}")
            got = t.arrived(out, err)
            if start is None:  # the IWRAM image: its bytes, and the line that says they were written
                assert b'iwram_dump_saved path="' + t.path.encode() + b'" bytes=32768' in lines, (name, t.label)
                assert len(got) >= IWRAM_BYTES if t.arrive == "stderr" else len(got) == IWRAM_BYTES, (name, t.label)
            elif t.arrive == "file" or alone:
                assert got.startswith(start), (name, got[:100])
            else:
                assert start in got, (name, t.label, tail(got))
    assert_no_stray_files(folder)


class TcpGame(Run):
    """The game serving the debug protocol, standard output and error sent as asked."""

    def __init__(self, folder, out, err, env):
        self.port = free_port()
        super().__init__(folder, ["--tcp", str(self.port)], env, out, err)
        deadline = time.monotonic() + 20
        while (LISTENING + str(self.port)).encode() not in self.out.text():
            assert self.proc.poll() is None and time.monotonic() < deadline, "the game never listened"
            time.sleep(0.02)


def scenario_debug_writes(folder):
    targets = every_target(folder, "debug")
    for t in targets:
        t.prepare(folder)
    # One game for the whole list: standard output into a pipe, standard error into a file.
    game = TcpGame(folder, "pipe", "file", {"GBAVANTRO_INSN_TRACE": "1"})
    c = Client(game.port)
    assert c.ask({"cmd": "run_frames", "n": 2})["ok"]
    err_before = game.err.text()
    for t in targets:
        if t.label in ("stdout_to_file", "stderr_to_pipe"):
            continue  # this game's streams are the other way round
        started = time.monotonic()
        reply = c.ask_raw_path("fp_save", t.path)
        assert time.monotonic() - started < REFUSAL_BOUND_S, (t.label, reply)
        if t.reason is not None:
            assert reply == {"ok": False, "error": f"cannot write {t.path}: {t.reason}"}, (t.label, reply)
            continue
        assert reply["ok"] and reply["count"] > 0, (t.label, reply)
        if t.arrive in ("file", "stderr"):
            got = t.arrived(b"", game.err.text())
            assert got.startswith(b"GFP1") if t.arrive == "file" else b"GFP1" in got, (t.label, got[:100])
    # A state is never written to a stream, nor over the file behind one.
    for path in ("/dev/stdout", "/dev/stderr"):
        refused = c.ask_raw_path("savestate_save", path)
        assert refused["ok"] is False and path in refused["error"], refused
    assert game.err.text().startswith(err_before), "the error log behind /dev/stderr was kept"
    assert c.ask({"cmd": "quit"})["ok"]
    code, out, err = game.finish()
    assert code == 0, (code, tail(err))
    assert out.count(b"GFP1") == 1, "the footprints arrived in the pipe behind /dev/stdout"
    # The session's lines reached the pipe until the footprints took it; from there on, the log.
    assert LISTENING.encode() in out and b"self_heal_coverage=" not in out, tail(out)
    assert b"self_heal_coverage=" in err, tail(err)
    fifo = next(t for t in targets if t.label == "fifo_with_reader")
    assert fifo.reader.collected().startswith(b"GFP1")
    assert_no_stray_files(os.path.join(folder, "debug"))
    assert_no_stray_files(folder)


def scenario_gone_reader(folder):
    """A pipe closed by its reader before the game writes: writing there fails as a write, it
    does not end the process by a signal, and the battery save is still flushed."""
    save = os.path.join(folder, "demo.sav")
    game = subprocess.Popen([EXE, "--rom", ROM, "--bios", BIOS, "--save", save, *FRAMES], cwd=folder,
                            env=dict(os.environ, GBAVANTRO_IRQ_LOG="/dev/stdout"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    STARTED.append(types.SimpleNamespace(proc=game))
    game.stdout.close()  # the reader leaves before the first byte
    try:
        _, err = game.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise AssertionError("the run blocked")
    assert game.returncode == 0, (game.returncode, tail(err))
    assert os.path.getsize(save) > 0, "the battery save was flushed"


run_scenario({"irq_log": scenario_irq_log, "input_record": scenario_input_record,
              "each_switch": scenario_each_switch, "debug_writes": scenario_debug_writes,
              "gone_reader": scenario_gone_reader}, "gbavantro_streams_")
