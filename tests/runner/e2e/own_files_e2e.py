#!/usr/bin/env python3
"""Every file a run writes, aimed at the files the run itself reads and at descriptors it was or
was not given: the ROM, the BIOS and the battery save (each by its own name and through a symbolic
link) are refused before anything is written, with one line naming both, exit code 1 (an error
reply over the debug server), and stay byte for byte; /dev/fd/N of a descriptor the shell opened
gets the bytes, one the program opened itself is refused as not given; a binary output sent to
/dev/stdout has the stream to itself. The real game runs in a fresh folder per cell of the table.

Usage: own_files_e2e.py <build dir> <output name> <folder of the game that plays the demo>

The two tables below are the whole test: add an output as a row of OUTPUTS, a target as a row of
TARGETS (with its outcome rule in expected()). Other test files import them.
"""
import os
import re
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debug", "e2e"))
from tcp_client_e2e import BIOS, EXE, LISTENING, ROM, STARTED, Client, free_port, run_scenario  # noqa: E402

RUN_LIMIT_S = 60  # a hang guard only
FRAMES = ["--no-window", "--frames", "3"]
SAVE_BYTES = bytes((i * 7 + 3) & 0xFF for i in range(32768))  # the demo's SRAM, filled by hand
GIVEN_FD = 3
PNG_END = b"IEND\xaeB`\x82"
GFP_HEADER = struct.Struct("<4sIQ")
NOT_GIVEN = "not a descriptor this run was given"


def fd_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False


class Output:
    """One file a run writes. aim(path, target) gives the options, switches and debug request
    that send it to path; starts is what its bytes begin with; binary marks bytes that must not be
    mixed with text on standard output; names are the fixture's file names for this output (a
    slot state is aimed by naming the files the way slot states are named)."""

    def __init__(self, name, what, aim, starts, binary=False, names=None, debug=None, env=None, cells=None):
        self.name, self.what, self.aim, self.starts, self.binary = name, what, aim, starts, binary
        self.names = dict(DEFAULT_NAMES, **(names or {}))
        self.debug = debug  # the debug command that writes it, for outputs asked for over the server
        self.env = env or {}
        self.cells = cells or {}  # target name -> outcome, where it differs from the rule


def option(flag):
    return lambda path, target: ([flag, path], {})


def switch(name):
    return lambda path, target: ([], {name: path})


def slot_one(path, target):
    """Slot 1 sits beside the save as <save stem>.state1: aim it through the save's name. Aimed at
    the save itself, the save is named so that its slot 1 is its own name."""
    if target in ("save", "save_link"):
        return ["--save", path], {}
    return ["--save", path[:-len(".state1")] + ".sav"], {}


def requested(path, target):
    return [], {}


DEFAULT_NAMES = {"rom": "game.gba", "bios": "mybios.bin", "save": "keep.sav"}
SLOT_NAMES = {"rom": "game.state1", "bios": "mybios.state1", "save": "keep.state1"}

# Outcomes: "refused" (one line naming the output and the run's file it names; exit code 1, or an
# error reply), "written" (the bytes arrive), "not_given" (refused as a descriptor the run was not
# given), "alone" (standard output holds the binary and nothing else), "error" (refused for what
# the target is), None (the output cannot be aimed there).
OUTPUTS = [
    #      name              what (as the refusal names it)   aim                           starts with                                  binary
    Output("battery_save",   "--save",                        option("--save"),             None,
           cells={"save": None, "save_link": None, "fd_given": "error", "stdout": None}),
    Output("state_slot",     "slot state 1",                  slot_one,                     None, names=SLOT_NAMES,
           cells={"fd_given": None, "fd_own": None, "stdout": None}),
    Output("savestate_save", "savestate_save",                requested,                    None, debug="savestate_save",
           cells={"fd_given": "error", "fd_own": "error", "stdout": None}),
    Output("dump_png",       "--dump-png",                    option("--dump-png"),         b"\x89PNG\r\n\x1a\n",                        True),
    Output("wram_trace",     "GBAVANTRO_WRAM_TRACE",          switch("GBAVANTRO_WRAM_TRACE"), b'{"f":1,"adr":"0x'),
    Output("mmio_record",    "GBAVANTRO_MMIO_DUMP",           switch("GBAVANTRO_MMIO_DUMP"), b"idx,cycle,pc,addr,value,size\n"),
    Output("input_record",   "GBAVANTRO_INPUT_RECORD",        switch("GBAVANTRO_INPUT_RECORD"), b"# gbavantro-keyinput-v1\n"),
    Output("irq_log",        "GBAVANTRO_IRQ_LOG",             switch("GBAVANTRO_IRQ_LOG"),  b"seq,cycles,src,ret,cpsr,from_halt\n"),
    Output("fp_save",        "fp_save",                       requested,                    b"GFP1",                                     True,
           debug="fp_save", env={"GBAVANTRO_INSN_TRACE": "1"}),
]

# Targets: name, and the run file it is (or leads to) when it is one.
TARGETS = [
    # name          run file       role in the refusal
    ("rom",         "rom",         "ROM"),
    ("bios",        "bios",        "BIOS"),
    ("save",        "save",        "battery save"),
    ("rom_link",    "rom",         "ROM"),
    ("bios_link",   "bios",        "BIOS"),
    ("save_link",   "save",        "battery save"),
    ("fd_given",    None,          None),   # /dev/fd/3, opened by the parent onto a file
    ("fd_own",      None,          None),   # /dev/fd/3, closed by the parent: the program's own 3
    ("stdout",      None,          None),   # /dev/stdout, sent to a file
]


def expected(output, target):
    if target in output.cells:
        return output.cells[target]
    run_file = next(t[1] for t in TARGETS if t[0] == target)
    if run_file is not None:
        return "refused"
    if target == "stdout":
        return "alone" if output.binary else None
    return {"fd_given": "written", "fd_own": "not_given"}[target]


class Fixture:
    """A folder with the run's ROM, BIOS and battery save, a link to each, and its streams."""

    def __init__(self, folder, names):
        self.folder = folder
        os.mkdir(folder)
        self.files = {}
        for kind, source in (("rom", ROM), ("bios", BIOS), ("save", None)):
            path = os.path.join(folder, names[kind])
            with open(path, "wb") as f:
                f.write(SAVE_BYTES if source is None else open(source, "rb").read())
            self.files[kind] = path
            stem, ext = os.path.splitext(names[kind])
            os.symlink(names[kind], os.path.join(folder, f"{stem}_link{ext}"))
        self.before = {kind: open(path, "rb").read() for kind, path in self.files.items()}
        self.listing = sorted(os.listdir(folder))

    def target_path(self, target):
        if target in self.files:
            return self.files[target]
        if target.endswith("_link"):
            stem, ext = os.path.splitext(self.files[target[:-5]])
            return f"{stem}_link{ext}"
        return f"/dev/fd/{GIVEN_FD}" if target.startswith("fd_") else "/dev/stdout"

    def unchanged(self, label, kinds=("rom", "bios", "save")):
        for kind in kinds:
            with open(self.files[kind], "rb") as f:
                assert f.read() == self.before[kind], (label, kind, "changed")


class Cell:
    """One run of the game with the output aimed at the target."""

    def __init__(self, output, target, folder):
        self.output, self.target = output, target
        self.fx = Fixture(os.path.join(folder, f"{output.name}-{target}"), output.names)
        self.path = self.fx.target_path(target)
        self.label = f"{output.name} at {target} ({self.path})"
        args, env = output.aim(self.path, target)
        if "--save" not in args:
            args = ["--save", self.fx.files["save"], *args]
        # The run's files as the run names them (a refusal quotes these).
        self.run_paths = dict(self.fx.files, save=args[args.index("--save") + 1])
        self.out_path = os.path.join(self.fx.folder, "stdout.bin")
        self.err_path = os.path.join(self.fx.folder, "stderr.txt")
        self.given_path = os.path.join(self.fx.folder, "given.out")
        if output.debug:
            self.port = free_port()
            args = [*args, "--tcp", str(self.port)]
        else:
            args = [*args, *FRAMES]
        # The given descriptor is the test's own GIVEN_FD for the moment of the start, whatever
        # the test had there before.
        given = open(self.given_path, "wb") if target == "fd_given" else None
        kept = os.dup(GIVEN_FD) if given is not None and fd_open(GIVEN_FD) else None
        if given is not None:
            os.dup2(given.fileno(), GIVEN_FD)
        try:
            with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
                self.proc = subprocess.Popen(
                    [EXE, "--rom", self.fx.files["rom"], "--bios", self.fx.files["bios"], *args], cwd=self.fx.folder,
                    env=dict(os.environ, **output.env, **env), stdout=out, stderr=err,
                    pass_fds=(GIVEN_FD,) if given is not None else ())
        finally:
            if given is not None:
                os.close(GIVEN_FD)
                given.close()
            if kept is not None:
                os.dup2(kept, GIVEN_FD)
                os.close(kept)
        STARTED.append(self)

    def finish(self):
        try:
            code = self.proc.wait(timeout=RUN_LIMIT_S)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.label}: the run blocked")
        return code, self.read(self.out_path), self.read(self.err_path)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def ask(self):
        """The debug request, after one step so footprints exist; None when the run ended first."""
        deadline = time.monotonic() + 20
        while (LISTENING + str(self.port)).encode() not in self.read(self.out_path):
            if self.proc.poll() is not None:
                return None
            assert time.monotonic() < deadline, f"{self.label}: the game never listened"
            time.sleep(0.02)
        c = Client(self.port)
        assert c.ask({"cmd": "step_inst"})["ok"], self.label
        reply = c.ask_raw_path(self.output.debug, self.path)
        self.fx.unchanged(self.label)  # before the exit flush, which writes the save legitimately
        assert c.ask({"cmd": "quit"})["ok"], self.label
        c.close()
        return reply


def tail(data):
    return data[-1500:].decode(errors="replace")


def check_refused(cell, outcome, reply, code, err):
    out_name, path = cell.output.what, cell.path
    if outcome == "refused":
        role = next(t[2] for t in TARGETS if t[0] == cell.target)
        run_file = cell.run_paths[next(t[1] for t in TARGETS if t[0] == cell.target)]
        line = re.escape(out_name) + r"( \([^)]*\))? names the run's " + re.escape(f"{role} ({run_file})")
    elif outcome == "not_given":
        line = re.escape(f"cannot write {path}: {NOT_GIVEN}")
    else:
        line = None
    if cell.output.debug:
        assert reply is not None and reply["ok"] is False, (cell.label, reply)
        if line is not None:
            assert re.fullmatch(line, reply["error"]), (cell.label, reply)
        assert code == 0, (cell.label, code, tail(err))
        return
    assert code == 1, (cell.label, code, tail(err))
    if line is not None:
        assert re.search(line.encode(), err), (cell.label, line, tail(err))
    if outcome in ("refused", "not_given"):
        # Refused before anything was written: no file was made beside the run's own.
        made = sorted(n for n in os.listdir(cell.fx.folder) if n not in ("stdout.bin", "stderr.txt", "given.out"))
        assert made == cell.fx.listing, (cell.label, made)


def check_written(cell, reply, code, out, err):
    assert code == 0, (cell.label, code, tail(err))
    got = cell.read(cell.given_path)
    assert got.startswith(cell.output.starts), (cell.label, got[:100])
    if cell.output.debug:
        assert reply["ok"] and reply["count"] > 0, (cell.label, reply)


def check_alone(cell, reply, code, out, err):
    """Standard output holds the binary alone; the status lines went to standard error."""
    assert code == 0, (cell.label, code, tail(err))
    if cell.output.debug:
        # The lines before the request stay where they were; the footprints end the stream.
        at = out.find(cell.output.starts)
        assert at >= 0 and LISTENING.encode() in out[:at], (cell.label, tail(out))
        magic, record, count = GFP_HEADER.unpack_from(out, at)
        assert count == reply["count"] and len(out) - at == GFP_HEADER.size + record * count, (cell.label, reply)
        assert b"self_heal_coverage=" in err, (cell.label, tail(err))
        return
    assert out.startswith(cell.output.starts) and out.endswith(PNG_END), (cell.label, out[:120])
    assert re.search(rb"\nfinal_pc=0x[0-9a-f]{8} ", err), (cell.label, tail(err))


def run_cell(output, target, folder):
    outcome = expected(output, target)
    if outcome is None:
        return
    cell = Cell(output, target, folder)
    reply = cell.ask() if output.debug else None
    code, out, err = cell.finish()
    if outcome == "written":
        check_written(cell, reply, code, out, err)
    elif outcome == "alone":
        check_alone(cell, reply, code, out, err)
    else:
        check_refused(cell, outcome, reply, code, err)
        # Refused: the run's files as they were (a debug run's were checked before its exit
        # flush, which writes the save as any run does).
        if not output.debug:
            cell.fx.unchanged(cell.label)
        if target == "fd_given":
            assert cell.read(cell.given_path) == b"", cell.label
    cell.fx.unchanged(cell.label, ("rom", "bios"))


def scenario_for(output):
    def scenario(folder):
        for target, _, _ in TARGETS:
            run_cell(output, target, folder)
    return scenario


if __name__ == "__main__":
    run_scenario({o.name: scenario_for(o) for o in OUTPUTS}, "gbavantro_own_files_")
