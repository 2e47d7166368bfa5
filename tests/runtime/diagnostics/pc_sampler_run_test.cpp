// The sampler thread under GBAVANTRO_SAMPLE=0 (any value starts it), sampling a guest pc that
// another thread keeps moving.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <string>
#include <thread>

#include "gba/bus/gba_bus.h"
#include "runtime/diagnostics/pc_sampler.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kLoopPcs[] = {0x08000100, 0x08000104, 0x08000108};

TEST(SamplerRun, PublishingTheBusStartsTheSamplerWhateverTheSwitchValue) {
  auto bus = std::make_unique<gba::GbaBus>();
  // Set before the bus is published: publishing starts the sampler thread, which could otherwise
  // read a pc outside the loop first.
  g_cpu.R[15] = kLoopPcs[0];
  set_active_bus(bus.get());
  ASSERT_TRUE(pc_sampler_running());

  // The guest thread moves its pc while the sampler reads it without synchronisation.
  std::atomic<bool> stop{false};
  std::thread guest([&stop] {
    std::uint32_t i = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      g_cpu.R[15] = kLoopPcs[i++ % 3];
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  // With at least 50 microseconds between moves, the guest makes at most about 2000 in this
  // window; one sample on 0x08000100 is enough for the last histogram check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  guest.join();

  ::testing::internal::CaptureStderr();
  pc_sampler_stop();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pc_sampler_running());
  // A reverse search from position 0 can match only at the very start, so nothing may be printed
  // ahead of the exit header.
  EXPECT_EQ(err.rfind("[sample] exit samples=", 0), 0u) << err;
  EXPECT_NE(err.find("  0x08000100"), std::string::npos) << err;
  set_active_bus(nullptr);
}

TEST(SamplerRun, StartingTwiceKeepsOneThread) {
  auto bus = std::make_unique<gba::GbaBus>();
  set_active_bus(bus.get());
  set_active_bus(nullptr);
  set_active_bus(bus.get());
  // The bus has been published twice and taken back once by now, so this is one more start request
  // on top of those.
  pc_sampler_start();
  EXPECT_TRUE(pc_sampler_running());
  ::testing::internal::CaptureStderr();
  pc_sampler_stop();
  // A second stop with no sampler left must simply return.
  pc_sampler_stop();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pc_sampler_running());
  set_active_bus(nullptr);
}

}  // namespace
}  // namespace gbavantro
