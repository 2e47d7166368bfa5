// The live sampler (GBAVANTRO_SAMPLE=1, GBAVANTRO_SAMPLE_LIVE_SECONDS=1) beside a guest thread that
// moves the pc and the picture counters, while the picture processor is published, taken back and
// destroyed. Under the thread checker nothing may be reported: before, the live dump read the
// published picture processor's pointer unsynchronised, and could read one already destroyed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/diagnostics/pc_sampler.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kLoopPcs[] = {0x08000200, 0x08000204};
constexpr std::uint64_t kFrameMark = 4242;
// Hang guard: a live histogram comes every second.
constexpr auto kLiveDumpLimit = 30s;
constexpr auto kPoll = 20ms;

// Captured stderr, read in pieces: gtest's capture holds one file, so each read restarts it.
class StderrWatch {
 public:
  StderrWatch() { ::testing::internal::CaptureStderr(); }
  ~StderrWatch() { (void)::testing::internal::GetCapturedStderr(); }
  // The first live histogram line written from now on (empty after the time limit).
  std::string next_live_line() {
    (void)::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + kLiveDumpLimit;
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(kPoll);
      seen += ::testing::internal::GetCapturedStderr();
      ::testing::internal::CaptureStderr();
      const std::size_t at = seen.find("[sample] live ");
      const std::size_t end = at == std::string::npos ? at : seen.find('\n', at);
      if (end != std::string::npos) return seen.substr(at, end - at);
    }
    return {};
  }
};

// A stand-in guest thread: moves the pc and, when given one, the picture counters, as the machine
// would, until stopped.
class MovingGuest {
 public:
  explicit MovingGuest(gba::GbaPpu* ppu)
      : thread_([this, ppu] {
          for (std::uint32_t i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            g_cpu.R[15] = kLoopPcs[i % 2];
            if (ppu != nullptr) ppu->vcount = static_cast<std::uint16_t>(i % kLinesPerFrame);
            std::this_thread::sleep_for(20us);
          }
        }) {}
  ~MovingGuest() {
    stop_ = true;
    thread_.join();
  }
  MovingGuest(const MovingGuest&) = delete;
  MovingGuest& operator=(const MovingGuest&) = delete;

 private:
  static constexpr std::uint32_t kLinesPerFrame = 228;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: started once stop_ exists
};

TEST(SamplerLive, LiveHistogramsFollowThePublishedPictureProcessorWhileTheGuestRuns) {
  auto bus = std::make_unique<gba::GbaBus>();
  auto ppu = std::make_unique<gba::GbaPpu>();
  ppu->frame_count = kFrameMark;
  set_active_bus(bus.get());
  set_active_ppu(ppu.get());
  ASSERT_TRUE(pc_sampler_running());
  StderrWatch watch;
  {
    const MovingGuest guest(ppu.get());
    const std::string with_ppu = watch.next_live_line();
    EXPECT_NE(with_ppu.find(" ppu_frame=" + std::to_string(kFrameMark) + " vcount="), std::string::npos) << with_ppu;
  }
  // Taken back and destroyed while the sampler goes on: the histograms after that have no picture
  // counters (the first may have read its header just before).
  const MovingGuest guest(nullptr);
  set_active_ppu(nullptr);
  ppu.reset();
  (void)watch.next_live_line();
  const std::string without_ppu = watch.next_live_line();
  EXPECT_NE(without_ppu.find(" cycles="), std::string::npos) << without_ppu;
  EXPECT_EQ(without_ppu.find("ppu_frame"), std::string::npos) << without_ppu;
  pc_sampler_stop();
  set_active_bus(nullptr);
}

}  // namespace
}  // namespace gbavantro
