// Nothing on the audio path allocates once the output is open: not a push (volume-scaled or
// not, up to the largest block), not the callback, not the bridge's pull, not even a
// starvation's period search. Refused configurations allocate nothing either.
#include <gtest/gtest.h>

#include <vector>

#include "host/audio/audio_bridge.h"
#include "host/support/alloc_counter.h"
#include "host/support/bridge_configs.h"
#include "host/support/sdl_audio_fixture.h"

namespace gbavantro::testing {
namespace {

TEST(AudioAllocation, RefusedConfigurationsAllocateNothing) {
  struct Case {
    int channels, taps, phases;
    double out_rate;
  };
  for (const Case c : {Case{1, 31, 512, 48000}, Case{1, 32, 15, 48000}, Case{3, 32, 512, 48000},
                       Case{1, 32, 512, 0}}) {
    pcmq_config config = output_bridge_config(c.out_rate);
    config.channels = c.channels;
    config.taps = c.taps;
    config.phases = c.phases;
    pcmq_bridge b{};
    AllocationCount allocations;
    EXPECT_NE(pcmq_init(&b, &config), PCMQ_OK);
    EXPECT_EQ(allocations.count(), 0u) << c.channels << " " << c.taps << " " << c.phases << " " << c.out_rate;
  }
  pcmq_config good = output_bridge_config(48000);
  pcmq_bridge b{};
  {
    AllocationCount allocations;
    ASSERT_EQ(pcmq_init(&b, &good), PCMQ_OK);
    EXPECT_EQ(allocations.count(), 2u);  // the filter and the ring: the counter sees C code
  }
  pcmq_free(&b);
}

TEST(AudioAllocation, BridgePushPullAndStarvationAllocateNothing) {
  const pcmq_config config = output_bridge_config(48000);
  pcmq_bridge b{};
  ASSERT_EQ(pcmq_init(&b, &config), PCMQ_OK);
  std::vector<std::int16_t> in(1098, 1234);
  std::vector<std::int16_t> out(1024);
  AllocationCount allocations;
  for (int i = 0; i < 20; ++i) pcmq_push(&b, in.data(), 1097);
  for (int i = 0; i < 40; ++i) pcmq_pull(&b, out.data(), 1024);  // plays out, loops, holds
  EXPECT_GT(b.stats.stretch_events, 0u);
  EXPECT_GT(b.stats.underruns, 0u);
  EXPECT_EQ(allocations.count(), 0u);
  pcmq_free(&b);
}

class AudioOutputAllocation : public SdlAudioTest {};

TEST_F(AudioOutputAllocation, PushAndCallbackAllocateNothingAfterOpen) {
  use_dummy();
  out_.open({});
  ASSERT_TRUE(out_.bridge_ready());
  std::vector<std::int16_t> block(kLargestAudioBlock, -3);
  std::vector<std::uint8_t> stream(2 * kAudioBufferSamples);
  AllocationCount allocations;
  for (const int volume : {100, 50, 0}) {
    out_.set_volume(volume);
    for (int i = 0; i < 30; ++i) {
      out_.push(block.data(), i % 4 == 3 ? 1098 : 1097);
      gba_audio_callback(&out_, stream.data(), static_cast<int>(stream.size()));
    }
    out_.push(block.data(), block.size());  // the largest block the run loop drains
  }
  EXPECT_EQ(allocations.count(), 0u);
}

}  // namespace
}  // namespace gbavantro::testing
