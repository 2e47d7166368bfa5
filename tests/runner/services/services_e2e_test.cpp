// The run services through build/VelocariaVantro: input replay and its refusals, the record
// file left alone by a refused run, exit reports, the WRAM trace; and under a private X server
// slot states by script and by keys, a recording without input, the rewind key and the
// frame-phase record.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kDemo = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kKeylog = std::string(GBAVANTRO_CART_DIR) + "/keylog.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr const char* kTitle = "Velocaria";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Binary mode keeps saves, dumps and pictures byte for byte. A file that cannot be opened reads as
// an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each test gets its own folder with a private copy of the game. run() makes that folder the
// working folder, so relative names in the tests, such as "t.txt", are files in dir. Runs within
// one test share s.sav and whatever earlier runs left there.
class Services : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> extra, Env env, const std::string& rom = kDemo,
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    std::vector<std::string> args = {"--rom", rom, "--bios", kBios, "--save", dir.file("s.sav")};
    // Only the key logger is passed with a SHA-1, taken from the cartridge file itself, so no
    // digest has to be kept in step here.
    if (rom == kKeylog) args.insert(args.end(), {"--rom-sha1", testing::file_sha1(kKeylog)});
    args.insert(args.end(), extra.begin(), extra.end());
    // run_program removes DISPLAY from the child before it applies env, so a test that skipped
    // need_display() runs without a desktop even when the tester has one.
    if (x) env.emplace_back("DISPLAY", x->display());
    return testing::run_program(ProgramRun{exe, args, dir.path(), env, std::move(while_running)});
  }
  // Call it before run(), which hands over a display only once x is set.
  void need_display() {
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
  }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
  // Has to stay below dir: members are initialised in order of declaration, and the copy goes into
  // dir's folder.
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(Services, ReplayPutsTheTraceKeysIntoTheGuestAtTheirFrames) {
  // The comment and the blank line are skipped, which leaves the three events reported below. Keys
  // are active low: 0x3FF is nothing pressed, 0x3FE has bit 0 down and 0x37F bit 7. Both 0x03FE
  // and 0x3FF are accepted spellings.
  dir.write("trace.txt", "# hand-made\n10,0x03FE\n\n20,0x3FF\n25,0x37F\n");
  const ProgramResult r =
      run({"--dev", "--no-window", "--frames", "40"}, {{"GBAVANTRO_INPUT_REPLAY", "trace.txt"}}, kKeylog);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "input_replay=ENABLED path=\"trace.txt\" events=3\n")) << r.out;
  // The key logger's SRAM: "KLOG", a count, then (frame, keys) records; it reads the keys one
  // frame after the replay set them.
  const std::string sav = read_all(dir.file("s.sav"));
  // Eight bytes of header and four records of eight bytes make 40; the reads below index up to
  // there.
  ASSERT_GE(sav.size(), 40u);
  // Reads a little-endian word. Each char goes through uint8_t first, because a signed char of
  // 0x80 or more would otherwise extend its sign over the higher bytes.
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(sav[at])) | std::uint32_t(std::uint8_t(sav[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(sav[at + 2])) << 16 | std::uint32_t(std::uint8_t(sav[at + 3])) << 24;
  };
  ASSERT_EQ(sav.substr(0, 4), "KLOG");
  ASSERT_EQ(u32(4), 4u);
  // The first record is the idle state at frame 0. The trace's frames 10, 20 and 25 then appear as
  // 11, 21 and 26.
  const std::uint32_t want[4][2] = {{0, 0x3FF}, {11, 0x3FE}, {21, 0x3FF}, {26, 0x37F}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(u32(8 + i * 8), want[i][0]) << i;
    EXPECT_EQ(u32(12 + i * 8) & 0xFFFF, want[i][1]) << i;
  }
}

TEST_F(Services, RefusedTracesEndTheRunAndLeaveTheRecordFile) {
  struct Case {
    std::string trace;
    std::string text;
  };
  // In order: a value above the ten key bits, a frame number that goes backwards (the second line
  // is the one named), a value without 0x, a frame of 21 digits that does not fit 64 bits, and a
  // file with only a comment.
  const Case cases[] = {
      {"1,0x400\n", "invalid input trace line: 1,0x400"},
      {"20,0x3FF\n10,0x3FF\n", "invalid input trace line: 10,0x3FF"},
      {"12,3FF\n", "invalid input trace line: 12,3FF"},
      {"123456789012345678901,0x3FF\n", "invalid input trace line: 123456789012345678901,0x3FF"},
      {"# nothing\n", "input trace has no events: t.txt"},
  };
  for (const Case& c : cases) {
    dir.write("t.txt", c.trace);
    const ProgramResult r = run({"--dev", "--no-window", "--frames", "3"}, {{"GBAVANTRO_INPUT_REPLAY", "t.txt"}});
    EXPECT_EQ(r.exit_code, 1) << c.trace;
    EXPECT_TRUE(has(r.err, "[gbavantro:runtime] " + c.text + "\n")) << r.err;
  }
  const ProgramResult missing = run({"--dev", "--no-window", "--frames", "3"}, {{"GBAVANTRO_INPUT_REPLAY", "no.txt"}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(has(missing.err, "could not open input trace no.txt\n")) << missing.err;

  // Refusals that come before the recording opens: the old recording stays as it was.
  dir.write("rec.txt", "keep me\n");
  // A valid trace this time, so that the clash with the recording is what refuses the run and not
  // the trace.
  dir.write("t.txt", "1,0x3FF\n");
  const ProgramResult both = run({"--dev", "--no-window", "--frames", "3"},
                                 {{"GBAVANTRO_INPUT_REPLAY", "t.txt"}, {"GBAVANTRO_INPUT_RECORD", "rec.txt"}});
  EXPECT_EQ(both.exit_code, 1);
  EXPECT_TRUE(has(both.err, "GBAVANTRO_INPUT_RECORD and GBAVANTRO_INPUT_REPLAY are mutually exclusive\n")) << both.err;
  const ProgramResult script = run({"--no-window", "--frames", "3"},
                                   {{"GBAVANTRO_ASSIST_SCRIPT", "0:save1"}, {"GBAVANTRO_INPUT_RECORD", "rec.txt"}});
  EXPECT_EQ(script.exit_code, 1);
  const ProgramResult state = run({"--no-window", "--frames", "3", "--load-state", "absent.state"},
                                  {{"GBAVANTRO_INPUT_RECORD", "rec.txt"}});
  EXPECT_EQ(state.exit_code, 1);
  EXPECT_TRUE(has(state.err, "--load-state \"absent.state\" failed")) << state.err;
  // One look after all three runs is enough: had any of them truncated the file, no later one
  // would have put the old text back.
  EXPECT_EQ(read_all(dir.file("rec.txt")), "keep me\n");
}

TEST_F(Services, IwramDumpAndWramTraceWithinBounds) {
  // The trace bounds span 0x03000000 to 0x03007FFF inclusive, 32768 bytes, the same size as the
  // IWRAM dump checked below.
  const ProgramResult r = run({"--no-window", "--frames", "20"}, {{"GBAVANTRO_IWRAM_DUMP", "iwram.bin"},
                                                                  {"GBAVANTRO_WRAM_TRACE", "trace.jsonl"},
                                                                  {"GBAVANTRO_WRAM_TRACE_LO", "0x03000000"},
                                                                  {"GBAVANTRO_WRAM_TRACE_HI", "0x03007FFF"},
                                                                  {"GBAVANTRO_INPUT_RECORD", "rec.txt"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Headless runs never pump: the recording holds its headers only.
  EXPECT_TRUE(has(r.out, "input_record=ENABLED path=\"rec.txt\"\n")) << r.out;
  EXPECT_EQ(read_all(dir.file("rec.txt")), "# gbavantro-keyinput-v1\n# frame,keyinput_active_low\n");
  EXPECT_TRUE(has(r.out, "iwram_dump_saved path=\"iwram.bin\" bytes=32768\n")) << r.out;
  EXPECT_EQ(fs::file_size(dir.file("iwram.bin")), 32768u);
  const std::vector<std::string> lines = lines_of(read_all(dir.file("trace.jsonl")));
  // Without a line in the trace the loop below would pass without checking anything.
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    ASSERT_TRUE(has(line, "\"adr\":\"0x03")) << line;
    ASSERT_FALSE(has(line, "{\"f\":0,")) << line;  // the first pass only fills the shadows
  }

  // A trace setting that cannot be used costs only the trace: the run reports it and still ends
  // with 0, unlike a bad input replay, which ends the run with 1.
  const ProgramResult bad = run({"--no-window", "--frames", "3"},
                                {{"GBAVANTRO_WRAM_TRACE", "t2.jsonl"}, {"GBAVANTRO_WRAM_TRACE_LO", "zz"}});
  EXPECT_EQ(bad.exit_code, 0) << bad.err;
  EXPECT_TRUE(has(bad.err, "GBAVANTRO_WRAM_TRACE_LO is not a number: \"zz\"")) << bad.err;
  EXPECT_FALSE(fs::exists(dir.file("t2.jsonl")));
  const ProgramResult unopenable = run({"--no-window", "--frames", "3"}, {{"GBAVANTRO_WRAM_TRACE", "no/such/t.jsonl"}});
  EXPECT_EQ(unopenable.exit_code, 0) << unopenable.err;
  EXPECT_TRUE(has(unopenable.err, "could not open WRAM trace no/such/t.jsonl")) << unopenable.err;
}

TEST_F(Services, SlotStatesFromTheScriptPlayOn) {
  need_display();
  // Slot 4 is never saved in this fresh folder, so its load has to fail. The run must carry on
  // after that to its full 120 frames.
  const ProgramResult r = run({"--window", "--frames", "120"}, {{"GBAVANTRO_ASSIST_SCRIPT", "30:save3;90:load3;95:load4"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A slot's file sits beside the save with the extension replaced: s.sav and slot 3 give
  // s.state3.
  EXPECT_TRUE(has(r.out, "savestate_saved slot=3 path=\"" + dir.file("s.state3") + "\"\n")) << r.out;
  EXPECT_TRUE(has(r.out, "savestate_loaded slot=3 path=\"" + dir.file("s.state3") + "\" pc=0x")) << r.out;
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] savestate load (slot 4) failed: ")) << r.err;
  EXPECT_TRUE(has(r.out, " frames_presented=120\n")) << r.out;
}

// Returns what follows the first occurrence of key, up to the next space or newline: " frame=" in
// "slot=1 frame=12 pc" gives "12". A missing key gives an empty string, on which the callers'
// std::stoull throws and so fails the test.
std::string value_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return text.substr(from, text.find_first_of(" \n", from) - from);
}

// The translated demo: a slot loaded by the script inside the present hook runs on as a run
// started from that file does.
TEST_F(Services, AHookLoadOfTheDemoMatchesAStartFromTheFile) {
  need_display();
  const ProgramResult a = run({"--window", "--frames", "60", "--dump-png", "a.png"},
                              {{"GBAVANTRO_ASSIST_SCRIPT", "10:save1;30:load1"}, {"GBAVANTRO_IWRAM_DUMP", "a.bin"}});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  // Cut at the load's own line first, so that " frame=" is read from there and not from anything
  // printed earlier.
  const std::string loaded_line = a.out.substr(a.out.find("savestate_loaded slot=1 "));
  const std::uint64_t loaded = std::stoull(value_after(loaded_line, " frame="));
  const std::uint64_t last = std::stoull(value_after(a.out, " ppu_frames="));
  // The subtraction below is unsigned and would wrap if the run had ended at or before the loaded
  // frame.
  ASSERT_GT(last, loaded);
  // The presented-frame count of a run started from a file need not follow the frame counter
  // one for one at its start, so the limit is set once more by what the first try reached.
  std::uint64_t budget = last - loaded;
  ProgramResult b;
  for (int attempt = 0; attempt < 2; ++attempt) {
    b = run({"--window", "--frames", std::to_string(budget), "--dump-png", "b.png", "--load-state",
             dir.file("s.state1")},
            {{"GBAVANTRO_IWRAM_DUMP", "b.bin"}});
    ASSERT_EQ(b.exit_code, 0) << b.err;
    const std::uint64_t reached = std::stoull(value_after(b.out, " ppu_frames="));
    if (reached == last) break;
    // Say the load was at frame 10 and the first run ended at 40: the budget is 30, and a try that
    // reaches 39 raises it to 31. A try that overshoots to 41 works too, as the unsigned
    // difference wraps and lowers the budget to 29.
    budget += last - reached;
  }
  // Not implied by the loop, which also ends when the second try misses the frame; the comparisons
  // below mean something only at the same frame.
  EXPECT_EQ(value_after(b.out, " ppu_frames="), value_after(a.out, " ppu_frames="));
  EXPECT_EQ(value_after(b.out, "final_pc="), value_after(a.out, "final_pc="));
  EXPECT_EQ(value_after(b.out, " ppu_vcount="), value_after(a.out, " ppu_vcount="));
  // Compared inside EXPECT_TRUE so that a mismatch does not print whole binary files.
  EXPECT_TRUE(read_all(dir.file("b.bin")) == read_all(dir.file("a.bin"))) << "IWRAM differs";
  EXPECT_TRUE(read_all(dir.file("b.png")) == read_all(dir.file("a.png"))) << "picture differs";
}

TEST_F(Services, SlotKeysAndTheRewindKey) {
  need_display();
  // No --frames here, so the run lasts until it is closed. run_program waits for the child only
  // after this callback returns, so the callback has to bring about the end on each path.
  const ProgramResult r = run({"--window"}, {}, kDemo, [&](pid_t pid, const fs::path& out) {
    const std::uint64_t id = x->find_window(kTitle);
    if (id == 0) {
      // The killed program leaves exit_code at -1, so the checks after the run fail and the test
      // does not hang.
      kill(pid, SIGKILL);
      return;
    }
    // A loaded machine may take the first key before the window has the focus: press again.
    for (int i = 0; i < 3; ++i) {
      x->focus(id);
      x->key("shift+F3");
      if (testing::wait_for_text(out.string(), "savestate_saved slot=3", 5000)) break;
    }
    // The unshifted key loads the slot that the shifted one saved; again up to three presses, with
    // 5 seconds each for the line to appear in stdout.txt.
    for (int i = 0; i < 3; ++i) {
      x->key("F3");
      if (testing::wait_for_text(out.string(), "savestate_loaded slot=3", 5000)) break;
    }
    x->run("xdotool keydown 1 sleep 0.3 keyup 1");  // a held key: the pump samples it
    x->key("Escape");
    testing::end_within(pid, 10000);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "savestate_saved slot=3 path=")) << r.out;
  EXPECT_TRUE(has(r.out, "savestate_loaded slot=3 path=")) << r.out;
  // The rewind is asked for early in the run, so the expected answer is this message, and the run
  // still ends with 0.
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] rewind history is not ready yet\n")) << r.err;
}

TEST_F(Services, RecordingWithoutInputAndThePhaseRecord) {
  need_display();
  const ProgramResult r =
      run({"--window", "--frames", "30"}, {{"GBAVANTRO_INPUT_RECORD", "rec.txt"}, {"GBAVANTRO_FRAME_PHASE", "p.csv"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> rec = lines_of(read_all(dir.file("rec.txt")));
  // Two header lines and one entry for all 30 frames: with no key touched, only the starting state
  // is written, not a line per frame.
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0], "# gbavantro-keyinput-v1");
  EXPECT_EQ(rec[1], "# frame,keyinput_active_low");
  // The frame number in front is left open. The size test comes first because size() - 7 would
  // wrap on a shorter line.
  EXPECT_TRUE(rec[2].size() > 7 && rec[2].substr(rec[2].size() - 7) == ",0x03FF") << rec[2];

  const std::vector<std::string> csv = lines_of(read_all(dir.file("p.csv")));
  // The header and at least one row for each of the 30 frames.
  ASSERT_GE(csv.size(), 31u);
  EXPECT_EQ(csv[0], "frame,guest_us,render_us,present_us,audio_us,pump_us,pacer_us,compile_us");
  // Takes two characters after the first comma, so guest_us of the first row must be exactly 0 and
  // not a number that starts with it.
  EXPECT_EQ(csv[1].substr(csv[1].find(',') + 1, 2), "0,") << csv[1];
  EXPECT_TRUE(has(r.err, "[frame-phase] dumped " + std::to_string(csv.size() - 1) + " frames -> p.csv\n")) << r.err;
}

}  // namespace
}  // namespace gbavantro
