// The game thread pushes while SDL's audio thread pulls: in callback mode through the bridge
// and its one mutex, in direct mode through SDL's queue. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host/support/sdl_audio_fixture.h"

namespace gbavantro::testing {
namespace {

constexpr auto kFrame = std::chrono::microseconds(16743);  // 280,896 / 16,777,216 s

class AudioThreads : public SdlAudioTest {
 protected:
  // About a second of game frames, paced like the run loop, with the window's other audio calls
  // in between.
  void run_frames(int frames) {
    std::vector<std::int16_t> block(1098);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>((i % 64) * 256 - 8192);
    auto next = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      out_.push(block.data(), f % 4 == 3 ? 1098 : 1097);
      if (f % 10 == 0) out_.set_volume(f % 20 == 0 ? 100 : 60);
      if (f == frames / 2) {
        out_.suspend();
        out_.resume();
      }
      if (!out_.direct_mode()) (void)out_.bridge_stats();
      next += kFrame;
      std::this_thread::sleep_until(next);
    }
  }
};

TEST_F(AudioThreads, CallbackModeSharesTheBridgeUnderOneMutex) {
  use_dummy();
  out_.open({});
  ASSERT_TRUE(out_.bridge_ready());
  run_frames(60);
  const pcmq_stats s = out_.bridge_stats();
  EXPECT_EQ(s.pushed, 15u * 4389);  // 60 frames: 1,097.25 samples each
  EXPECT_GT(s.pulled, 0u);
  out_.close();
}

TEST_F(AudioThreads, DirectModeQueuesWithoutTheMutex) {
  use_dummy();
  AudioOutputOptions o;
  o.direct = true;
  out_.open(o);
  ASSERT_NE(out_.device_id(), 0u);
  run_frames(60);
  out_.close();
}

}  // namespace
}  // namespace gbavantro::testing
