// The tone cartridge's sound from the machine to the disk driver, without a window: the sound
// unit's samples, drained once a frame as the run loop drains them, are pushed into the audio
// output at the game's real frame rate, and the file SDL writes is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/support/sdl_audio_fixture.h"
#include "host/support/signal_analysis.h"
#include "support/machine_harness.h"
#include "tone/tone.h"

namespace gbavantro::testing {
namespace {

constexpr int kFrames = 150;
constexpr auto kFrame = std::chrono::nanoseconds(16'742'706);  // 280,896 / 16,777,216 s
constexpr double kRate = TONE_OUTPUT_RATE;
constexpr int kSilence = 8;  // magnitude below which a sample counts as silent

// The machine's sound, frame by frame: at most 2,048 samples drained after each frame.
std::vector<std::vector<std::int16_t>> tone_frames() {
  MachineHarness m(read_binary(std::string(GBAVANTRO_CART_DIR) + "/tone.gba"),
                   read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin"), BootMode::kHighLevelSkip);
  std::vector<std::vector<std::int16_t>> frames;
  std::vector<std::int16_t> block(kLargestAudioBlock);
  for (int f = 0; f < kFrames; ++f) {
    EXPECT_TRUE(m.run_frames(1));
    block.resize(kLargestAudioBlock);
    block.resize(m.bus().audio.drain_samples(block.data(), block.size()));
    frames.push_back(block);
  }
  EXPECT_EQ(m.ewram_word(0), TONE_MAGIC);
  EXPECT_GE(m.ewram_word(4), static_cast<std::uint32_t>(kFrames - 2));  // one pass a frame
  return frames;
}

std::vector<std::int16_t> joined(const std::vector<std::vector<std::int16_t>>& frames) {
  std::vector<std::int16_t> all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

struct ToneRun {
  int volume;
  bool direct;
  double lead_in_ms;  // what the output buffers before it sounds
};

class ToneCartridge : public SdlAudioTest, public ::testing::WithParamInterface<ToneRun> {};

// The file starts with silence while the output buffers (250 ms through the bridge, 125 ms queued
// in direct mode), then carries the tone at its frequency and at the volume's share of its level.
TEST_P(ToneCartridge, ReachesTheDiskDriverAfterTheStartUpBuffer) {
  const int volume = GetParam().volume;
  const auto frames = tone_frames();
  const std::vector<std::int16_t> machine = joined(frames);
  // The cartridge itself: a steady 1,024 Hz once the FIFO runs.
  const std::size_t settle = 4096;
  ASSERT_GT(machine.size(), settle + 65536);
  const double machine_freq = tone_frequency(machine, settle, 65536, kRate, 900, 1100);
  EXPECT_NEAR(machine_freq, TONE_HZ, 0.01);
  const double machine_rms = rms(machine, settle, machine.size() - settle);

  const std::string path = use_disk();
  AudioOutputOptions options;
  options.direct = GetParam().direct;
  out_.open(options);
  ASSERT_TRUE(options.direct || out_.bridge_ready());
  ASSERT_EQ(out_.device_rate(), TONE_OUTPUT_RATE);  // the disk driver takes the game's rate
  out_.set_volume(volume);
  auto next = std::chrono::steady_clock::now();
  for (const auto& f : frames) {
    out_.push(f.data(), f.size());
    next += kFrame;
    std::this_thread::sleep_until(next);
  }
  const pcmq_stats stats = out_.bridge_stats();
  out_.close();

  const ToneRecording file = analyse_tone_recording(path, kRate, 900, 1100, kSilence);
  ASSERT_TRUE(file.has_steady_part);
  std::printf("[tone] %s volume %d: lead-in %.1f ms, %.2f Hz, RMS %.1f (machine %.1f, ratio %.4f), underruns %llu, "
              "drops %llu\n",
              options.direct ? "direct" : "callback", volume, file.lead_in_ms, file.frequency, file.rms, machine_rms,
              file.rms / machine_rms, static_cast<unsigned long long>(stats.underruns),
              static_cast<unsigned long long>(stats.overflow_drops));
  EXPECT_GT(file.lead_in_ms, GetParam().lead_in_ms * 0.8);
  EXPECT_LT(file.lead_in_ms, GetParam().lead_in_ms * 1.8);  // pacing on a busy machine
  EXPECT_NEAR(file.frequency, TONE_HZ, TONE_HZ * 0.01);
  EXPECT_NEAR(file.rms / machine_rms, volume / 100.0, volume / 100.0 * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Runs, ToneCartridge,
                         ::testing::Values(ToneRun{100, false, 250.0}, ToneRun{50, false, 250.0},
                                           ToneRun{100, true, 125.0}),
                         [](const ::testing::TestParamInfo<ToneRun>& p) {
                           return std::string(p.param.direct ? "direct" : "callback") + "_volume" +
                                  std::to_string(p.param.volume);
                         });

}  // namespace
}  // namespace gbavantro::testing
