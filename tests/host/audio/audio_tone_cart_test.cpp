// The tone cartridge's sound from the machine to the disk driver, without a window: the sound
// unit's samples, drained once a frame as the run loop drains them, are pushed into the audio
// output at the game's frame rate as the device's own clock counts it, and the file SDL writes
// is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

// The disk driver's clock: the samples it has written, silence included. It writes one device
// buffer at a time, whether the device plays or is paused, at about the device's rate; a machine
// under load only slows it down.
std::size_t samples_written(const std::string& path) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(bytes / sizeof(std::int16_t));
}

// A device that stops writing altogether is what this limit catches; a slow one is only waited on.
constexpr auto kDeviceStallGuard = std::chrono::seconds(30);

// Waits until the file holds at least count samples; false when it stopped growing meanwhile.
bool wait_written(const std::string& path, std::size_t count) {
  std::size_t seen = samples_written(path);
  auto last_growth = std::chrono::steady_clock::now();
  while (seen < count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t now = samples_written(path);
    if (now != seen) {
      seen = now;
      last_growth = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - last_growth > kDeviceStallGuard) {
      return false;
    }
  }
  return true;
}

struct ToneRun {
  int volume;
  bool direct;
  double lead_in_ms;  // what the output buffers before it sounds
};

class ToneCartridge : public SdlAudioTest, public ::testing::WithParamInterface<ToneRun> {};

// The file starts with silence while the output buffers (250 ms through the bridge, 125 ms queued
// in direct mode), then carries the tone at its frequency and at the volume's share of its level.
// Each frame's block is pushed once the device has written as many samples as the frames before
// it carried: the game's frame rate on the clock the file itself keeps, so the lead-in and the
// level measured in the file do not depend on how busy the machine is.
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
  // Once sounding, direct mode keeps 125 ms more queued than the clock asks, as the bridge holds
  // its 250 ms: a pusher held up by a loaded machine then never lets the queue run dry.
  const std::size_t start_up = static_cast<std::size_t>(GetParam().lead_in_ms * kRate / 1000.0);
  const std::size_t ahead = options.direct ? start_up : 0;
  std::size_t pushed = 0;
  for (const auto& f : frames) {
    const std::size_t due = pushed > start_up ? pushed - ahead : pushed;
    ASSERT_TRUE(wait_written(path, due)) << "the disk driver stopped writing at sample " << samples_written(path);
    out_.push(f.data(), f.size());
    pushed += f.size();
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
  EXPECT_LT(file.lead_in_ms, GetParam().lead_in_ms * 1.8);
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
