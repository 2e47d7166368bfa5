// The game executable against what a careless user hands it, one table: a named file that
// cannot be used, numbers out of range, text files too large or not files at all, damaged
// states, BIOS images that never serve an interrupt, a guest that hits an undefined instruction
// and a dump that cannot be written. Each case ends with its exit code and its line, in time,
// and a battery save that existed before is byte for byte the same afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <signal.h>
#include <thread>

#include "runner/startup/fixtures.h"
#include "runner/e2e/support/run_program.h"
#include "debug/snapshot/support/container_builder.h"
#include "support/child_end.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBranchToSelf = 0xEAFFFFFE;       // b .
constexpr std::uint32_t kArmUndefined = 0xE7F000F0;       // the architecture's undefined space
constexpr std::uint32_t kSaveChipPc = 0x0E000000;
constexpr std::size_t kPcOffsetInCpu = 15 * 4;
constexpr std::uint32_t kRandomBiosSeed = 21;

// At 0xC0: installs a handler, turns the VBlank interrupt on and waits. The handler never
// acknowledges the interrupt and turns interrupts back on, so it is entered again at once,
// nested deeper each time.
const std::vector<std::uint32_t> kEndlessNesting = {
    0xE3A00301, 0xE59F103C, 0xE59F203C, 0xE5821000, 0xE3A01008,  // mov r0, #IO; ldr; ldr; str; mov r1, #8
    0xE1C010B4, 0xE3A01001, 0xE2803C02, 0xE1C310B0, 0xE1C310B8,  // DISPSTAT, IE and IME on
    0xE10F1000, 0xE3C11080, 0xE121F001, 0xEAFFFFFE,              // I bit cleared; b .
    0xE10F1000, 0xE3C11080, 0xE121F001, 0xEAFFFFFE,              // handler: I bit cleared; b .
    0x080000F8, 0x03007FFC};                                     // the handler and its pointer slot
constexpr auto kCaseTimeLimit = std::chrono::seconds(20);

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One folder per case: the executable's private copy, its remembered paths, a battery save.
struct CaseFolder {
  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
  std::string save = dir.file("game.sav");
  std::vector<std::string> demo_with(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--rom", kDemoRom, "--bios", kVantroBios, "--save", save, "--no-window"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

struct Case {
  const char* name;
  std::function<std::vector<std::string>(CaseFolder&)> args;
  int exit_code;
  const char* err_line;  // a part of stderr
  const char* out_line;  // a part of stdout, or null
};

std::vector<std::string> demo_state_with_pc(CaseFolder& f, std::uint32_t pc) {
  const std::string state = f.dir.file("game.state");
  write_demo_state(state, f.dir.file("state_source.sav"), 30);
  ContainerParts parts = ContainerParts::parse(file_bytes(state));
  std::vector<std::uint8_t>& cpu = parts.payload("CPU0");
  for (int i = 0; i < 4; ++i) cpu[kPcOffsetInCpu + i] = static_cast<std::uint8_t>(pc >> (8 * i));
  write_bytes(state, parts.bytes());
  return f.demo_with({"--load-state", state, "--frames", "5"});
}

std::vector<std::string> bios_run(CaseFolder& f, const std::vector<std::uint8_t>& bios) {
  write_bytes(f.dir.file("odd_bios.bin"), bios);
  return {"--rom", kDemoRom, "--bios", f.dir.file("odd_bios.bin"), "--bios-sha1", sha1_hex(bios), "--save", f.save,
          "--no-window", "--frames", "5"};
}

std::vector<std::string> uniform_bios_run(CaseFolder& f, std::uint32_t word) { return bios_run(f, uniform_bios(word)); }

const Case kCases[] = {
    {"missing ROM", [](CaseFolder& f) { return std::vector<std::string>{"--rom", f.dir.file("typo.gba"), "--bios", kVantroBios, "--save", f.save, "--no-window"}; },
     1, "typo.gba: No such file or directory", nullptr},
    {"folder as ROM", [](CaseFolder& f) {
       fs::create_directories(f.dir.path() / "roms");
       return std::vector<std::string>{"--rom", f.dir.file("roms"), "--bios", kVantroBios, "--save", f.save, "--no-window"};
     }, 1, "is a folder", nullptr},
    {"FIFO as ROM", [](CaseFolder& f) {
       ::mkfifo(f.dir.file("rom.fifo").c_str(), 0600);
       return std::vector<std::string>{"--rom", f.dir.file("rom.fifo"), "--bios", kVantroBios, "--save", f.save, "--no-window"};
     }, 1, "not a regular file", nullptr},
    {"empty ROM", [](CaseFolder& f) {
       write_text(f.dir.file("empty.gba"), "");
       return std::vector<std::string>{"--rom", f.dir.file("empty.gba"), "--bios", kVantroBios, "--save", f.save, "--no-window"};
     }, 1, "ROM resolution failed: ", nullptr},
    {"FIFO as BIOS", [](CaseFolder& f) {
       ::mkfifo(f.dir.file("bios.fifo").c_str(), 0600);
       return std::vector<std::string>{"--rom", kDemoRom, "--bios", f.dir.file("bios.fifo"), "--save", f.save, "--no-window"};
     }, 1, "BIOS resolution failed: GBA BIOS: open failed: ", nullptr},
    {"FIFO as game.toml", [](CaseFolder& f) {
       ::mkfifo(f.dir.file("game.fifo").c_str(), 0600);
       return f.demo_with({"--config", f.dir.file("game.fifo")});
     }, 1, "not a regular file", nullptr},
    {"oversized game.toml", [](CaseFolder& f) {
       std::ofstream(f.dir.file("big.toml")) << std::string((1u << 20) + 1, '#');
       return f.demo_with({"--config", f.dir.file("big.toml")});
     }, 1, "config file too large: ", nullptr},
    {"negative save size", [](CaseFolder& f) {
       write_text(f.dir.file("neg.toml"), "[save]\nsize = -1\n");
       return f.demo_with({"--config", f.dir.file("neg.toml")});
     }, 1, "invalid [save].size value in ", nullptr},
    {"frame count beyond 32 bits", [](CaseFolder& f) { return f.demo_with({"--frames", "2147483647999"}); },
     1, "invalid --frames value", nullptr},
    {"negative step count", [](CaseFolder& f) { return f.demo_with({"--steps", "-5"}); }, 1, "invalid --steps value", nullptr},
    {"FIFO as state", [](CaseFolder& f) {
       ::mkfifo(f.dir.file("state.fifo").c_str(), 0600);
       return f.demo_with({"--load-state", f.dir.file("state.fifo"), "--frames", "5"});
     }, 1, "not a regular file", nullptr},
    {"state with pc in the save chip", [](CaseFolder& f) { return demo_state_with_pc(f, kSaveChipPc); },
     1, "(pc 0x0E000000 is not an instruction address in memory that holds code)", nullptr},
    {"BIOS that never leaves its first branch", [](CaseFolder& f) { return uniform_bios_run(f, kBranchToSelf); },
     0, "", " ppu_frames=5 "},
    {"all-zero BIOS", [](CaseFolder& f) { return uniform_bios_run(f, 0); }, 0, "", " ppu_frames=5 "},
    {"BIOS of random bytes", [](CaseFolder& f) {
       std::mt19937 rng(kRandomBiosSeed);
       std::vector<std::uint8_t> bios(kBiosBytes);
       for (std::uint8_t& b : bios) b = static_cast<std::uint8_t>(rng());
       return bios_run(f, bios);
     }, 0, "", " ppu_frames=5 "},
    {"interrupts nesting without end", [](CaseFolder& f) {
       const std::vector<std::uint8_t> rom = cart_with_code(kEndlessNesting);
       write_bytes(f.dir.file("nest.gba"), rom);
       return std::vector<std::string>{"--rom", f.dir.file("nest.gba"), "--rom-sha1", sha1_hex(rom), "--bios", kVantroBios,
                                       "--save", f.save, "--no-window", "--frames", "30"};
     }, 1, "runtime_irq: nesting depth 64 reached", "\nfinal_pc=0x"},
    {"undefined instruction in the guest", [](CaseFolder& f) {
       const std::vector<std::uint8_t> rom = cart_with_code({kArmUndefined, kBranchToSelf});
       write_bytes(f.dir.file("und.gba"), rom);
       return std::vector<std::string>{"--rom", f.dir.file("und.gba"), "--rom-sha1", sha1_hex(rom), "--bios", kVantroBios,
                                       "--save", f.save, "--no-window", "--frames", "10"};
     }, 0, "", "final_pc=0x080000c4 "},  // back from the BIOS's handler, on the branch after it
    {"dump into a missing folder", [](CaseFolder& f) {
       return f.demo_with({"--frames", "2", "--dump-png", f.dir.file("no/such/folder/frame.png")});
     }, 1, "failed to write ", "\nfinal_pc=0x"},
};

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsWithItsCodeAndLineAndKeepsTheSave) {
  const Case& c = GetParam();
  CaseFolder f;
  std::vector<std::uint8_t> save(32768);
  for (std::size_t i = 0; i < save.size(); ++i) save[i] = static_cast<std::uint8_t>(i * 13);
  write_bytes(f.save, save);
  // A remembered ROM that a typo must never bring back.
  write_text(f.dir.file("rom.cfg"), kDemoRom + "\n");
  const std::vector<std::string> args = c.args(f);

  const auto started = std::chrono::steady_clock::now();
  const ProgramResult r = run_program(ProgramRun{f.exe, args, f.dir.path(), {}, {}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, kCaseTimeLimit);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_TRUE(has(r.err, c.err_line)) << r.err;
  if (c.out_line != nullptr) {
    EXPECT_TRUE(has(r.out, c.out_line)) << r.out;
  }
  if (c.exit_code != 0 && c.out_line == nullptr) {
    EXPECT_EQ(file_bytes(f.save), save) << "a refused start leaves the battery save alone";
    EXPECT_FALSE(has(r.out, "final_pc=")) << "nothing ran";
    EXPECT_EQ(file_bytes(f.dir.file("rom.cfg")), file_bytes_of_text(kDemoRom + "\n")) << "nothing remembered";
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& row) { return test_name_of(row.param.name); }

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(kCases), case_name);

// A stop signal ends a run whatever the guest does: here the BIOS never leaves the branch at its
// interrupt vector, so no frame is ever presented and no frame limit would end it. The run ends
// within a fraction of a second; the limit is a hang guard with room for a loaded machine.
TEST(StopSignal, EndsARunStuckInTheBios) {
  CaseFolder f;
  std::vector<std::string> args = uniform_bios_run(f, kBranchToSelf);
  args.resize(args.size() - 2);  // no frame limit
  bool ended = false;
  const ProgramResult r = run_program(ProgramRun{f.exe, args, f.dir.path(), {}, [&](pid_t pid, const fs::path& out) {
    // The signal comes once the run has started (its handlers are in place by then).
    const auto until = std::chrono::steady_clock::now() + kCaseTimeLimit;
    while (!has(file_text(out), "bios_boot=") && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGTERM);
    ended = ended_within(pid, kCaseTimeLimit);
  }});
  EXPECT_TRUE(ended) << "still running after the signal";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
}

// A ROM refused for its digest is never remembered; an accepted one is remembered once, and a
// run that changes nothing leaves the file untouched.
TEST(RememberedPaths, OnlyAfterEveryCheckAndOnlyWhenChanged) {
  CaseFolder f;
  const std::vector<std::uint8_t> rom = cart_with_code({kBranchToSelf});
  write_bytes(f.dir.file("other.gba"), rom);
  ProgramResult r = run_program(ProgramRun{f.exe, {"--rom", f.dir.file("other.gba"), "--rom-sha1", std::string(40, 'a'),
                                                   "--bios", kVantroBios, "--save", f.save, "--no-window"},
                                           f.dir.path(), {}, {}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "ROM SHA-1 mismatch")) << r.err;
  EXPECT_FALSE(fs::exists(f.dir.file("rom.cfg")));

  r = run_program(ProgramRun{f.exe, f.demo_with({"--frames", "1"}), f.dir.path(), {}, {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(file_bytes(f.dir.file("rom.cfg")), file_bytes_of_text(kDemoRom + "\n"));
  const auto old_time = fs::last_write_time(f.dir.file("rom.cfg")) - std::chrono::hours(1);
  fs::last_write_time(f.dir.file("rom.cfg"), old_time);
  r = run_program(ProgramRun{f.exe, f.demo_with({"--frames", "1"}), f.dir.path(), {}, {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fs::last_write_time(f.dir.file("rom.cfg")), old_time);
}

}  // namespace
}  // namespace gbavantro::testing
