// BIOS and ROM images whose exception vectors a guest can never leave: undefined instructions
// and software interrupts whose vector raises them again, a vector that branches back into the
// instruction that raised it, and random bytes. Each run, headless and in a "--tcp" session,
// ends with exit 0 or 1 and never a signal; where the guest keeps raising exceptions the run
// ends as a guest fault with one line naming the exception and its address, and the images
// that faulted are not remembered for the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "debug/support/tcp_test_client.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kArmUndefined = 0xE7F000F0;  // the architecture's undefined space
constexpr std::uint32_t kArmSwi = 0xEF000000;        // swi 0
constexpr std::uint32_t kBranchTo0x100From0 = 0xEA00003E;  // b 0x100, at 0x00
constexpr std::uint32_t kBranchTo0x100From4 = 0xEA00003D;  // b 0x100, at 0x04
constexpr std::size_t kBiosWord0x100 = 0x100 / 4;
constexpr int kFrames = 30;
constexpr const char* kUndefinedLoop = "runtime_arm: undefined instruction at pc=0x00000004 raised with 1024 exception";
// A fully interpreted run takes the SWI into the running BIOS's own vector, never the translated
// one of the BIOS the build came from.
constexpr const char* kSwiLoop = "runtime_arm: software interrupt at pc=0x00000008 raised with 1024 exception";
constexpr const char* kUndefinedLoopAt0x100 =
    "runtime_arm: undefined instruction at pc=0x00000100 raised with 1024 exception";
constexpr const char* kListening = "native: tcp_debug_server listening on 127.0.0.1:";
constexpr auto kListenLimit = std::chrono::seconds(20);
constexpr auto kReplyLimit = std::chrono::seconds(60);

std::vector<std::uint8_t> words_to_bytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

std::vector<std::uint8_t> random_bios(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bios(kBiosBytes);
  for (std::uint8_t& b : bios) b = static_cast<std::uint8_t>(rng());
  return bios;
}

// Reset branches to an undefined instruction at 0x100; the undefined vector branches back to it.
std::vector<std::uint8_t> bios_branching_back_into_its_fault() {
  std::vector<std::uint32_t> words(kBiosBytes / 4, kArmUndefined);
  words[0] = kBranchTo0x100From0;
  words[1] = kBranchTo0x100From4;
  words[kBiosWord0x100] = kArmUndefined;
  return words_to_bytes(words);
}

// The demo's header with random code behind it.
std::vector<std::uint8_t> random_cart(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> rom = cart_with_code({});
  rom.resize(file_bytes(kDemoRom).size());
  for (std::size_t i = kHeaderBytes; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(rng());
  return rom;
}

struct Image {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bios;  // null: our BIOS
  std::function<std::vector<std::uint8_t>()> rom;   // null: the demo
  bool skip_intro;                                  // start at the cartridge, not the BIOS reset
  const char* fault;                                // the fault line's start, or null: exit 0 or 1
};

const Image kImages[] = {
    {"undefined vector raising it again", [] { return uniform_bios(kArmUndefined); }, nullptr, false, kUndefinedLoop},
    {"swi into a BIOS of swi words", [] { return uniform_bios(kArmSwi); }, nullptr, false, kSwiLoop},
    {"undefined vector branching back into its fault", bios_branching_back_into_its_fault, nullptr, false,
     kUndefinedLoopAt0x100},
    {"cartridge undefined into a garbage vector", [] { return uniform_bios(kArmUndefined); },
     [] { return cart_with_code({kArmUndefined}); }, true, kUndefinedLoop},
    {"cartridge swi into a BIOS of swi words", [] { return uniform_bios(kArmSwi); },
     [] { return cart_with_code({kArmSwi}); }, true, kSwiLoop},
    {"random BIOS seed 1", [] { return random_bios(1); }, nullptr, false, nullptr},
    {"random BIOS seed 9", [] { return random_bios(9); }, nullptr, false, nullptr},
    {"random BIOS seed 10", [] { return random_bios(10); }, nullptr, false, nullptr},
    {"random BIOS seed 16", [] { return random_bios(16); }, nullptr, false, nullptr},
    {"random BIOS seed 17", [] { return random_bios(17); }, nullptr, false, nullptr},
    {"random cartridge seed 1", nullptr, [] { return random_cart(1); }, true, nullptr},
    {"random cartridge seed 2", [] { return random_bios(9); }, [] { return random_cart(2); }, true, nullptr},
};

void PrintTo(const Image& image, std::ostream* out) { *out << image.name; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One folder per run: the executable's private copy (its remembered paths land beside it), the
// images, a battery save.
struct ImageRun {
  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
  std::vector<std::string> args;

  explicit ImageRun(const Image& image) {
    std::string bios = kVantroBios;
    if (image.bios) {
      const std::vector<std::uint8_t> bytes = image.bios();
      bios = dir.file("hostile_bios.bin");
      write_bytes(bios, bytes);
      args = {"--bios-sha1", sha1_hex(bytes)};
    }
    const std::vector<std::uint8_t> rom = image.rom ? image.rom() : file_bytes(kDemoRom);
    write_bytes(dir.file("game.gba"), rom);
    args.insert(args.end(), {"--bios", bios, "--rom", dir.file("game.gba"), "--rom-sha1", sha1_hex(rom), "--save",
                             dir.file("game.sav")});
    if (image.skip_intro) args.push_back("--bios-skip-intro");
  }
};

void expect_sound_end(const Image& image, const ProgramResult& r, const ImageRun& run) {
  ASSERT_NE(r.exit_code, -1) << "ended by a signal\n" << r.err;
  if (image.fault == nullptr) {
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << "\n" << r.err;
    return;
  }
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(count_of(r.err, image.fault), 1u) << r.err;
  EXPECT_FALSE(fs::exists(run.dir.file("bios.cfg"))) << "a BIOS that faulted is not remembered";
  EXPECT_FALSE(fs::exists(run.dir.file("rom.cfg"))) << "nor the ROM it faulted with";
}

class HostileImage : public ::testing::TestWithParam<Image> {};

TEST_P(HostileImage, HeadlessRunEndsWithoutASignal) {
  const Image& image = GetParam();
  ImageRun run(image);
  std::vector<std::string> args = run.args;
  args.insert(args.end(), {"--no-window", "--frames", std::to_string(kFrames)});
  const ProgramResult r = run_program(ProgramRun{run.exe, args, run.dir.path(), {}, {}});
  expect_sound_end(image, r, run);
  if (image.fault != nullptr) {
    EXPECT_NE(r.out.find("\nfinal_pc=0x"), std::string::npos) << "the normal end";
  }
}

// The session answers the request that met the fault with it and ends; a guest that keeps going
// answers and quits as any other.
TEST_P(HostileImage, DebugSessionEndsWithoutASignal) {
  const Image& image = GetParam();
  ImageRun run(image);
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  std::vector<std::string> args = run.args;
  args.insert(args.end(), {"--tcp", std::to_string(port)});
  std::string reply;
  bool closed = false;
  const ProgramResult r = run_program(ProgramRun{run.exe, args, run.dir.path(), {}, [&](pid_t pid, const fs::path& out) {
    const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
    while (file_text(out).find(kListening + std::to_string(port)) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TestClient client(port);
    if (client.connected()) {
      client.send("{\"cmd\":\"run_frames\",\"n\":" + std::to_string(kFrames) + "}\n");
      reply = client.read_line(kReplyLimit).value_or("");
      // A faulted session closes right after its reply; waiting long costs only a failing run.
      closed = client.closed_by_server(image.fault != nullptr ? kReplyLimit : std::chrono::milliseconds(500));
      if (!closed) client.request("{\"cmd\":\"quit\"}");
    }
    if (reply.empty()) ::kill(pid, SIGKILL);  // no reply at all: fail, but never hang the suite
  }});
  EXPECT_FALSE(reply.empty()) << r.err;
  expect_sound_end(image, r, run);
  if (image.fault != nullptr) {
    EXPECT_NE(reply.find("\"guest_fault\":\"" + std::string(image.fault)), std::string::npos) << reply;
    EXPECT_TRUE(closed) << "the session ends on the fault";
  }
}

std::string case_name(const ::testing::TestParamInfo<Image>& row) { return test_name_of(row.param.name); }

INSTANTIATE_TEST_SUITE_P(Table, HostileImage, ::testing::ValuesIn(kImages), case_name);

// A BIOS that faults leaves the one remembered before in place: the next start without "--bios"
// runs the good one again rather than the fault.
TEST(RememberedBios, FaultingBiosLeavesThePreviousOneRemembered) {
  ImageRun run(kImages[0]);
  std::ofstream(run.dir.file("bios.cfg")) << kVantroBios << "\n";
  std::vector<std::string> args = run.args;
  args.insert(args.end(), {"--no-window", "--frames", std::to_string(kFrames)});
  ProgramResult r = run_program(ProgramRun{run.exe, args, run.dir.path(), {}, {}});
  ASSERT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(file_text(run.dir.file("bios.cfg")), kVantroBios + "\n");

  r = run_program(ProgramRun{run.exe, {"--rom", kDemoRom, "--save", run.dir.file("game.sav"), "--no-window", "--frames", "2"},
                             run.dir.path(), {}, {}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(file_text(run.dir.file("rom.cfg")), kDemoRom + "\n") << "a run past its first frame remembers";
}

}  // namespace
}  // namespace gbavantro::testing
