// DMA a game may set to steal whole lines never stalls the host. The DMA cartridge starts one
// channel with the settings put into its save (see tests/carts/hostile_dma/hostile_dma.h) and
// then counts frames: every channel at every start timing, with unit counts of 1, 0x4000 and the
// largest, with and without repeat, runs its 30 frames with the guest going on, and a channel
// never starts again while it still moves its last transfer. The heaviest of them, through the
// game executable: 30 frames end, SIGTERM ends the run the normal way with a whole save, and a
// debug session steps it frame by frame and ends on "quit" while it runs freely.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "carts/hostile_dma/hostile_dma.h"
#include "gba/digest/sha1.h"
#include "runner/e2e/support/run_program.h"
#include "support/free_port.h"
#include "support/le_words.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/hostile_dma.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr std::uint64_t kFrames = 30;
constexpr std::uint64_t kFramesPerStretch = 5;
constexpr std::size_t kSramBytes = 32 * 1024;
// Hang guards, not speed targets: a case takes well under a second here; before, the heaviest
// transfer needed about a minute for one frame and a SIGTERM went unseen.
constexpr auto kRunLimit = 60s;
constexpr auto kEndAfterSignal = 10s;
constexpr auto kRunningBeforeSignal = 1s;
constexpr std::uint64_t kInstructionLimit = 2'000'000'000ull;

constexpr std::uint16_t kEnable = 0x8000;
constexpr std::uint16_t kRepeat = 0x0200;
constexpr std::uint16_t kWide = 0x0400;
constexpr int kTimingShift = 12;
constexpr int kImmediate = 0, kVblank = 1, kHblank = 2, kSpecial = 3;
constexpr std::uint32_t kFifoA = 0x040000A0;   // the sound transfers' destination (same cost for B)
constexpr std::uint32_t kFifoRefillWords = 4;
constexpr std::uint32_t kLargestUnitsChannel3 = 0x10000;  // a count of 0
constexpr std::uint32_t kLargestUnitsOthers = 0x4000;
// The longest wait for the HBlank of a visible line: all of VBlank, and one line.
constexpr std::uint32_t kLastHblankGap = (gba::kLinesPerFrame - gba::kScreenHeight + 1) * gba::kCyclesPerLine;

// Ends the process when the guarded stretch has not ended in time: a hang fails the case
// instead of holding the suite until the harness's own timeout.
class HangGuard {
 public:
  explicit HangGuard(std::string what)
      : thread_([this, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, kRunLimit, [this] { return done_; })) {
            std::fprintf(stderr, "%s: still running after %lld s\n", what.c_str(),
                         static_cast<long long>(std::chrono::seconds(kRunLimit).count()));
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: started once the members above exist
};

struct Settings {
  std::uint32_t channel = HOSTILE_DMA_DEFAULT_CHANNEL;
  std::uint16_t cnt_h = HOSTILE_DMA_DEFAULT_CNT_H;
  std::uint16_t cnt_l = HOSTILE_DMA_DEFAULT_CNT_L;
};

std::vector<std::uint8_t> save_with(const Settings& s) {
  std::vector<std::uint8_t> sram(kSramBytes, 0xFF);
  put32(sram, HOSTILE_DMA_MAGIC_AT, HOSTILE_DMA_MAGIC);
  put32(sram, HOSTILE_DMA_CHANNEL_AT, s.channel);
  put32(sram, HOSTILE_DMA_CNT_H_AT, s.cnt_h);
  put32(sram, HOSTILE_DMA_CNT_L_AT, s.cnt_l);
  return sram;
}

// The frame the game last wrote, when the image is whole: the chip's size, the settings the game
// ran with, and the pattern of that frame (or of the next, when the run ended while the game was
// writing it: the pattern goes first).
std::optional<std::uint32_t> whole_image_frame(const std::vector<std::uint8_t>& sram, const Settings& s) {
  if (sram.size() != kSramBytes || get32(sram, HOSTILE_DMA_MAGIC_AT) != HOSTILE_DMA_MAGIC ||
      get32(sram, HOSTILE_DMA_CHANNEL_AT) != s.channel || get32(sram, HOSTILE_DMA_CNT_H_AT) != s.cnt_h ||
      get32(sram, HOSTILE_DMA_CNT_L_AT) != s.cnt_l) {
    return std::nullopt;
  }
  const std::uint32_t frame = get32(sram, HOSTILE_DMA_FRAME_AT);
  std::size_t newer = 0;
  for (std::size_t i = 0; i < HOSTILE_DMA_PATTERN_BYTES; ++i) {
    const std::uint8_t byte = sram[HOSTILE_DMA_PATTERN_AT + i];
    if (byte == static_cast<std::uint8_t>(frame + 1 + i)) {
      if (newer != i) return std::nullopt;  // the next frame's bytes come first, in one run
      ++newer;
    } else if (byte != static_cast<std::uint8_t>(frame + i)) {
      return std::nullopt;
    }
  }
  return frame;
}

// ---- Every channel, timing, count and repeat bit, on the machine -------------------------

using Case = std::tuple<int, int, std::uint16_t, bool>;  // channel, timing, CNT_L, repeat

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  static const char* const kTimings[] = {"immediate", "vblank", "hblank", "special"};
  const auto [channel, timing, count, repeat] = info.param;
  char text[64];
  std::snprintf(text, sizeof text, "ch%d_%s_count%04X_%s", channel, kTimings[timing], count,
                repeat ? "repeat" : "once");
  return text;
}

class HostileDmaTable : public ::testing::TestWithParam<Case> {};

TEST_P(HostileDmaTable, GuestRunsOnAndNoChannelStartsWhileBusy) {
  const auto [channel, timing, count, repeat] = GetParam();
  Settings s;
  s.channel = static_cast<std::uint32_t>(channel);
  s.cnt_l = count;
  s.cnt_h = static_cast<std::uint16_t>(kEnable | (timing << kTimingShift) | (repeat ? kRepeat : 0));
  // A sound FIFO is fed in words only.
  if (timing == kSpecial) s.cnt_h = static_cast<std::uint16_t>(s.cnt_h | kWide);

  MachineHarness machine(read_binary(kRom), read_binary(kBios), BootMode::kHighLevelSkip);
  gba::GbaSave& save = machine.bus().save;
  save.configure_sram(kSramBytes);
  save.sram_image = save_with(s);
  {
    // The guest runs on in every stretch, however much the transfers take (a VBlank transfer
    // may take all of VBlank, so the game need not see one).
    const HangGuard guard(case_name({GetParam(), 0}));
    for (std::uint64_t done = 0; done < kFrames; done += kFramesPerStretch) {
      const std::uint64_t before = machine.instructions();
      ASSERT_TRUE(machine.run_frames(kFramesPerStretch, kInstructionLimit));
      EXPECT_GT(machine.instructions(), before) << "no guest instruction in frames " << done << "+";
    }
  }
  ASSERT_TRUE(whole_image_frame(save.sram_image, s).has_value()) << "the game did not take its settings";

  // Each start keeps the channel busy for its cost: starts lie at least that far apart.
  gba::GbaIo& io = machine.bus().io;
  const std::uint64_t runs = io.dma_runs[static_cast<std::size_t>(channel)];
  const bool wide = (s.cnt_h & kWide) != 0;
  const std::uint32_t units = count != 0 ? count : (channel == 3 ? kLargestUnitsChannel3 : kLargestUnitsOthers);
  const std::uint32_t cost = timing == kSpecial
                                 ? io.dma_transfer_cost(HOSTILE_DMA_ADDRESS, kFifoA, true, kFifoRefillWords)
                                 : io.dma_transfer_cost(HOSTILE_DMA_ADDRESS, HOSTILE_DMA_ADDRESS, wide, units);
  const std::uint64_t elapsed = machine.device_cycles();
  if (runs > 0) {
    EXPECT_LE((runs - 1) * cost, elapsed) << runs << " starts of " << cost << " cycles";
  }

  // And a free channel does start again, at the next HBlank or VBlank after its transfer.
  if (timing == kImmediate || ((timing == kVblank || timing == kHblank) && !repeat)) {
    EXPECT_EQ(runs, 1u);
  } else if (timing == kHblank) {
    EXPECT_GE(runs + 1, elapsed / (cost + kLastHblankGap)) << runs << " starts";
  } else if (timing == kVblank) {
    EXPECT_GE(runs + 1, elapsed / (cost + gba::kCyclesPerFrame)) << runs << " starts";
  } else if (channel == 1 || channel == 2) {
    EXPECT_GT(runs, 0u) << "the sound FIFO was never fed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDmaTable,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(kImmediate, kVblank, kHblank, kSpecial),
                                            ::testing::Values(std::uint16_t{1}, std::uint16_t{0x4000},
                                                              std::uint16_t{0}),
                                            ::testing::Bool()),
                         case_name);

// ---- The heaviest transfer through the game executable ----------------------------------

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string rom_sha1() {
  const std::vector<std::uint8_t> rom = read_file(kRom);
  return gba::sha1(rom.data(), rom.size()).hex();
}

// Whether either output file of a run in folder shows the text within the limit.
bool output_shows(const fs::path& folder, const std::string& text, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    for (const char* name : {"stdout.txt", "stderr.txt"}) {
      const std::vector<std::uint8_t> bytes = read_file(folder / name);
      if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// Whether the process ended within the limit (left for run_program to reap); killed if not.
bool ended_within(pid_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds& took) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      return true;
    }
    if (std::chrono::steady_clock::now() - start >= limit) break;
    std::this_thread::sleep_for(2ms);
  }
  ::kill(pid, SIGKILL);
  return false;
}

std::vector<std::string> game_args(const TempDir& dir, const std::string& frames) {
  return {"--rom", kRom, "--rom-sha1", rom_sha1(), "--bios", kBios, "--save", dir.file("dma.sav"), "--no-window",
          "--frames", frames};
}

TEST(HostileDmaGame, HeaviestTransferRunsThirtyFrames) {
  TempDir dir;
  bool ended = false;
  std::chrono::milliseconds took{};
  const ProgramResult r = run_program(ProgramRun{copy_game_executable(dir.path()), game_args(dir, std::to_string(kFrames)),
                                                 dir.path(), {}, [&](pid_t pid, const fs::path&) {
                                                   ended = ended_within(pid, kRunLimit, took);
                                                 }});
  ASSERT_TRUE(ended) << "30 frames did not end\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::optional<std::uint32_t> frame = whole_image_frame(read_file(dir.file("dma.sav")), Settings{});
  ASSERT_TRUE(frame.has_value()) << "no whole save";
  EXPECT_GE(*frame, 1u);
  std::printf("30 frames in %lld ms\n", static_cast<long long>(took.count()));
}

TEST(HostileDmaGame, SigtermEndsTheRunTheNormalWay) {
  TempDir dir;
  bool running = false;
  bool ended = false;
  std::chrono::milliseconds took{};
  const ProgramResult r = run_program(ProgramRun{copy_game_executable(dir.path()), game_args(dir, "1000000"),
                                                 dir.path(), {}, [&](pid_t pid, const fs::path&) {
                                                   running = output_shows(dir.path(), "cpu_backend=", kRunLimit);
                                                   std::this_thread::sleep_for(kRunningBeforeSignal);
                                                   ::kill(pid, SIGTERM);
                                                   ended = ended_within(pid, kEndAfterSignal, took);
                                                 }});
  ASSERT_TRUE(running) << r.err;
  ASSERT_TRUE(ended) << "still running after SIGTERM\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << "0 only when the save was flushed at the end\n" << r.err;
  EXPECT_NE(r.out.find("final_pc=0x"), std::string::npos) << r.out;
  const std::optional<std::uint32_t> frame = whole_image_frame(read_file(dir.file("dma.sav")), Settings{});
  ASSERT_TRUE(frame.has_value()) << "no whole save";
  EXPECT_GE(*frame, 1u);
  std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
}

// One line-protocol connection; every wait is bounded.
class DebugClient {
 public:
  explicit DebugClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~DebugClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  DebugClient(const DebugClient&) = delete;
  DebugClient& operator=(const DebugClient&) = delete;

  // The reply line to one request, "" when none came within the limit.
  std::string ask(const std::string& request) {
    const std::string line = request + "\n";
    if (!connected_ || ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
      return {};
    }
    std::string reply;
    const auto until = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < until) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 10) <= 0) continue;
      char byte = 0;
      if (::recv(fd_, &byte, 1, 0) != 1) return {};
      if (byte == '\n') return reply;
      reply += byte;
    }
    return {};
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(HostileDmaGame, DebugSessionStepsAndQuitsWhileItRuns) {
  TempDir dir;
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  std::vector<std::string> args = game_args(dir, "1000000");
  args.resize(args.size() - 3);  // no "--no-window --frames": the session decides
  args.insert(args.end(), {"--tcp", std::to_string(port)});
  bool listening = false;
  bool ended = false;
  std::string step_reply;
  std::string quit_reply;
  std::chrono::milliseconds took{};
  const ProgramResult r = run_program(ProgramRun{
      copy_game_executable(dir.path()), args, dir.path(), {}, [&](pid_t pid, const fs::path&) {
        listening = output_shows(dir.path(), "tcp_debug_server listening", kRunLimit);
        if (listening) {
          DebugClient client(port);
          step_reply = client.ask(R"({"cmd":"step"})");
          client.ask(R"({"cmd":"resume"})");
          std::this_thread::sleep_for(kRunningBeforeSignal);
          quit_reply = client.ask(R"({"cmd":"quit"})");
        }
        ended = ended_within(pid, kEndAfterSignal, took);
      }});
  ASSERT_TRUE(listening) << r.out << r.err;
  EXPECT_NE(step_reply.find("\"ok\":true"), std::string::npos) << "step: " << step_reply;
  EXPECT_NE(quit_reply.find("\"ok\":true"), std::string::npos) << "quit: " << quit_reply;
  ASSERT_TRUE(ended) << "still running after quit\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(whole_image_frame(read_file(dir.file("dma.sav")), Settings{}).has_value()) << "no whole save";
  std::printf("ended %lld ms after quit\n", static_cast<long long>(took.count()));
}

}  // namespace
}  // namespace gbavantro::testing
