// The audio output on SDL's dummy and disk drivers without a window: opening and its lines,
// direct mode's pause and restart, volume scaling, the callback, pausing, and the probe lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "host/support/sdl_audio_fixture.h"
#include "host/support/signal_analysis.h"
#include "platform/audio_drivers.h"

namespace gbavantro::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

AudioOutputOptions direct_options() {
  AudioOutputOptions o;
  o.direct = true;
  return o;
}

class AudioOutputTest : public SdlAudioTest {};

TEST_F(AudioOutputTest, DirectModeWaitsFor125MillisecondsAndPausesWhenDry) {
  use_dummy();
  CaptureStderr();
  out_.open(direct_options());
  const std::string err = GetCapturedStderr();
  ASSERT_NE(out_.device_id(), 0u);
  EXPECT_EQ(err, "host_window: audio=direct-queue driver=dummy device=(default) format=65536Hz mono S16 quantum=1024\n");

  const std::vector<std::int16_t> block(8191, 500);
  out_.push(block.data(), block.size());  // 16,382 bytes: not yet
  EXPECT_FALSE(out_.direct_playing());
  EXPECT_EQ(SDL_GetAudioDeviceStatus(out_.device_id()), SDL_AUDIO_PAUSED);
  EXPECT_EQ(SDL_GetQueuedAudioSize(out_.device_id()), 16382u);

  out_.push(block.data(), 1);  // 16,384 bytes: more than 16,383
  EXPECT_TRUE(out_.direct_playing());
  EXPECT_EQ(SDL_GetAudioDeviceStatus(out_.device_id()), SDL_AUDIO_PLAYING);
  EXPECT_EQ(out_.direct_underruns(), 0u);

  ASSERT_TRUE(wait_queue_empty());
  out_.push(block.data(), 100);  // finds the queue empty
  EXPECT_FALSE(out_.direct_playing());
  EXPECT_EQ(out_.direct_underruns(), 1u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(out_.device_id()), SDL_AUDIO_PAUSED);
}

TEST_F(AudioOutputTest, VolumeScalesByTruncationTowardZero) {
  const std::string path = use_disk();
  out_.open(direct_options());  // direct mode plays the samples unchanged at 65,536 Hz
  ASSERT_NE(out_.device_id(), 0u);
  out_.set_volume(50);
  const std::vector<std::int16_t> pattern = {-3, 3, -32768, 32767, 7, -7, 1, 100};
  const std::vector<std::int16_t> scaled = {-1, 1, -16384, 16383, 3, -3, 0, 50};
  std::vector<std::int16_t> block;
  for (int i = 0; i < 1100; ++i) block.insert(block.end(), pattern.begin(), pattern.end());
  out_.push(block.data(), block.size());
  ASSERT_TRUE(out_.direct_playing());
  ASSERT_TRUE(wait_queue_empty());
  SDL_Delay(100);  // the last buffer reaches the file
  out_.close();

  const std::vector<std::int16_t> file = read_s16_file(path);
  const std::size_t first = leading_silence(file, 0);
  ASSERT_LE(first + block.size(), file.size());
  for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(file[first + i], scaled[i % scaled.size()]) << i;
}

TEST_F(AudioOutputTest, VolumeIsClampedAndZeroStillFeedsTheBridge) {
  use_dummy();
  out_.open({});
  ASSERT_TRUE(out_.bridge_ready());
  out_.set_volume(150);
  EXPECT_EQ(out_.volume(), 100);
  out_.set_volume(-4);
  EXPECT_EQ(out_.volume(), 0);
  const std::vector<std::int16_t> block(1097, 1000);
  out_.push(block.data(), block.size());
  EXPECT_EQ(out_.bridge_stats().pushed, 1097u);  // zeros keep the bridge's timing
}

TEST_F(AudioOutputTest, CallbackPullsHalfItsBytesAsFramesAndSilenceWithoutBridge) {
  use_dummy();
  out_.open({});
  ASSERT_TRUE(out_.bridge_ready());
  out_.set_enabled(false);  // SDL's own thread stops calling back
  const std::uint64_t before = out_.bridge_stats().pulled;
  std::vector<std::uint8_t> stream(4096, 0x55);
  gba_audio_callback(&out_, stream.data(), static_cast<int>(stream.size()));
  EXPECT_EQ(out_.bridge_stats().pulled - before, 2048u);
  std::vector<std::uint8_t> silent(4096, 0x55);
  gba_audio_callback(nullptr, silent.data(), static_cast<int>(silent.size()));
  for (std::uint8_t b : silent) ASSERT_EQ(b, 0);
}

TEST_F(AudioOutputTest, SwitchingAndBackgroundPauseTheDevice) {
  use_dummy();
  out_.open({});
  EXPECT_TRUE(out_.enabled());  // callback mode sounds at once (silence until the bridge starts)
  out_.set_enabled(false);
  EXPECT_FALSE(out_.enabled());
  out_.set_enabled(true);
  out_.suspend();
  EXPECT_FALSE(out_.enabled());
  out_.resume();
  EXPECT_TRUE(out_.enabled());
  out_.close();
  EXPECT_FALSE(out_.enabled());

  out_.open(direct_options());
  const std::vector<std::int16_t> block(8192, 1);
  out_.push(block.data(), block.size());
  ASSERT_TRUE(out_.direct_playing());
  out_.suspend();
  EXPECT_FALSE(out_.enabled());
  out_.resume();  // what was queued is dropped; a fresh 125 ms restarts it
  EXPECT_EQ(SDL_GetQueuedAudioSize(out_.device_id()), 0u);
  EXPECT_FALSE(out_.direct_playing());
  out_.push(block.data(), block.size());
  EXPECT_TRUE(out_.direct_playing());
  EXPECT_TRUE(out_.enabled());
}

TEST_F(AudioOutputTest, ANamedDeviceThatCannotOpenSaysSoOnceAndTheRunGoesOnSilently) {
  use_dummy();
  AudioOutputOptions o;
  o.device = "no such device";
  CaptureStderr();
  out_.open(o);
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(out_.device_id(), 0u);
  EXPECT_TRUE(std::regex_match(err, std::regex("host_window: SDL_OpenAudioDevice\\(no such device\\) failed: .+\n")))
      << err;
  const std::vector<std::int16_t> block(1097, 1000);
  out_.push(block.data(), block.size());  // returns at once
  EXPECT_FALSE(out_.enabled());
}

TEST_F(AudioOutputTest, AnEmptyDeviceNameOpensTheDefault) {
  use_dummy();
  ScopedEnv name("GBAVANTRO_AUDIO_DEVICE", "");
  ScopedEnv direct("GBAVANTRO_AUDIO_DIRECT", "0");
  const AudioOutputOptions o = AudioOutputOptions::from_environment();
  EXPECT_EQ(o.device, "");
  EXPECT_FALSE(o.direct);
  CaptureStderr();
  out_.open(o);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_NE(out_.device_id(), 0u);
  EXPECT_TRUE(out_.bridge_ready());
}

TEST_F(AudioOutputTest, TheDefaultDeviceFailingStaysSilent) {
  driver_ = std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "no-such-driver");
  CaptureStderr();
  out_.open({});
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(out_.device_id(), 0u);
  // Only the subsystem's own failure is reported; the device's is not.
  EXPECT_TRUE(std::regex_match(err, std::regex("host_window: SDL_InitSubSystem\\(AUDIO\\) failed: .*\n"))) << err;
}

// The machine as a window run finds it with no sound system anywhere: no SDL_AUDIODRIVER (or an
// empty one, which SDL itself reads as "probe everything"), no server socket or server name.
// Where the machine has a playback device ALSA shows, so nothing here is hermetic: skipped.
class NoSoundSystemTest : public SdlAudioTest {
 protected:
  void SetUp() override {
    if (!platform::present_audio_drivers({"", "", "", "/dev/snd"}).empty()) {
      GTEST_SKIP() << "this machine has an ALSA playback device";
    }
  }
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path().c_str()};
  ScopedEnv pipewire_{"PIPEWIRE_REMOTE", nullptr};
  ScopedEnv pulse_{"PULSE_SERVER", nullptr};
};

TEST_F(NoSoundSystemTest, RunsSilentWithOneLineOfOursAndNoProbing) {
  const char* driver_values[] = {nullptr, ""};
  for (const char* value : driver_values) {
    SCOPED_TRACE(value == nullptr ? "SDL_AUDIODRIVER unset" : "SDL_AUDIODRIVER empty");
    ScopedEnv driver("SDL_AUDIODRIVER", value);
    CaptureStderr();
    out_.open({});
    EXPECT_EQ(GetCapturedStderr(),
              "host_window: no sound system found (no PipeWire or PulseAudio socket, no ALSA playback device in "
              "/dev/snd); the game runs silent (SDL_AUDIODRIVER names a driver to try)\n");
    EXPECT_EQ(out_.device_id(), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no driver was probed";
    const std::vector<std::int16_t> block(1097, 1000);
    out_.push(block.data(), block.size());  // returns at once
    out_.close();
  }
}

// SDL_AUDIODRIVER still rules: named, it opens the driver it names on the same machine, and the
// choice made for a machine without one does not outlive its start.
TEST_F(NoSoundSystemTest, SdlAudioDriverStillOverrides) {
  {
    ScopedEnv driver("SDL_AUDIODRIVER", nullptr);
    CaptureStderr();
    out_.open({});
    GetCapturedStderr();
    ASSERT_EQ(out_.device_id(), 0u);
  }
  use_dummy();
  CaptureStderr();
  out_.open({});
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_NE(out_.device_id(), 0u);
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
}

}  // namespace
}  // namespace gbavantro::testing
