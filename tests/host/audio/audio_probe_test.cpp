// GBAVANTRO_AUDIO_PROBE=1 (set for this whole executable): the device list of direct mode and
// one summary line every 120 pushes in either mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/support/sdl_audio_fixture.h"

namespace gbavantro::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Keeps the lines in the order they were written, so a test can take index 0 as the earlier
// summary. A prefix found further along a line does not count, and other stderr output is skipped.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

class AudioProbeTest : public SdlAudioTest {};

TEST_F(AudioProbeTest, DirectModeListsDevicesAndSummarisesEvery120Pushes) {
  use_dummy();
  AudioOutputOptions o;
  o.direct = true;
  CaptureStderr();
  out_.open(o);
  // Asked only after open, because SDL can count devices only once its audio subsystem is running.
  const int devices = SDL_GetNumAudioDevices(0);
  // Pushes of 100 samples, every other one silent; the last loud one before the first line
  // carries one -32768.
  std::vector<std::int16_t> loud(100, 1000);
  const std::vector<std::int16_t> quiet(100, 0);
  for (int i = 1; i <= 240; ++i) {
    if (i == 119) loud[50] = -32768;
    out_.push((i % 2 ? loud : quiet).data(), 100);
    // Put back at once, so the second block of 120 pushes holds no sample above 1000 and its peak
    // shows whether the first block's was carried over.
    if (i == 119) loud[50] = 1000;
  }
  const std::string err = GetCapturedStderr();

  const auto listed = lines_starting(err, "host_window: audio_device[");
  ASSERT_EQ(static_cast<int>(listed.size()), devices);
  for (int i = 0; i < devices; ++i) {
    EXPECT_EQ(listed[static_cast<std::size_t>(i)],
              "host_window: audio_device[" + std::to_string(i) + "]=" + SDL_GetAudioDeviceName(i, 0));
  }

  const auto probes = lines_starting(err, "[gba-audio-probe]");
  ASSERT_EQ(probes.size(), 2u) << err;
  // Only values fixed by the pushes themselves are captured. The current queue, its maximum and
  // the underruns depend on how fast the device drains, so just their shape is checked.
  const std::regex format(
      "\\[gba-audio-probe\\] direct pushes=(\\d+) audio=(\\d+\\.\\d)s queue=\\d+\\.\\dms min=(\\d+\\.\\d)ms "
      "max=\\d+\\.\\dms underrun=\\d+ block_nonzero=(\\d+)/(\\d+) rms=(\\d+\\.\\d) peak=(\\d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(probes[0], m, format)) << probes[0];
  EXPECT_EQ(m[1], "120");
  EXPECT_EQ(m[2], "0.2");    // 12,000 samples at 65,536 Hz
  EXPECT_EQ(m[3], "0.0");    // the first push found the queue empty
  EXPECT_EQ(m[4], "6000");   // 60 loud pushes
  EXPECT_EQ(m[5], "12000");
  char rms[32];
  // The 6,000 zeros of the quiet pushes stay in the divisor: 5,999 samples of 1000 and one of
  // 32768 over 12,000 give about 767.7.
  std::snprintf(rms, sizeof rms, "%.1f", std::sqrt((5999.0 * 1000 * 1000 + 32768.0 * 32768) / 12000));
  EXPECT_EQ(m[6].str(), rms);
  EXPECT_EQ(m[7], "32768");  // -32768 counts as 32768
  ASSERT_TRUE(std::regex_match(probes[1], m, format)) << probes[1];
  EXPECT_EQ(m[1], "240");
  EXPECT_EQ(m[7], "1000");   // the block restarted after the first line
}

// Stands in for a running total of compile time, raised between the two batches so that each
// summary line reads a known value.
std::uint64_t g_compile_ns = 0;
std::uint64_t compile_ns() { return g_compile_ns; }

TEST_F(AudioProbeTest, CallbackModeSummarisesTheBridgeEvery120Pushes) {
  use_dummy();
  AudioOutputOptions o;
  o.compile_ns = compile_ns;
  out_.open(o);
  ASSERT_TRUE(out_.bridge_ready());
  const std::vector<std::int16_t> block(1097, 300);
  CaptureStderr();
  g_compile_ns = 2'500'000;
  for (int i = 0; i < 120; ++i) out_.push(block.data(), block.size());
  g_compile_ns = 4'000'000;
  for (int i = 0; i < 120; ++i) out_.push(block.data(), block.size());
  const std::string err = GetCapturedStderr();

  const auto probes = lines_starting(err, "[gba-audio-probe]");
  ASSERT_EQ(probes.size(), 2u) << err;
  const std::regex format(
      "\\[gba-audio-probe\\] pushes=(\\d+) audio=(\\d+\\.\\d)s bridge_underrun=\\d+\\(\\d+\\.\\d\\d/s\\) "
      "stretch=\\d+ms\\(ev=\\d+\\) overflow_drops=(\\d+) fill_ms=\\d+\\.\\d corr=[+-]\\d+\\.\\d{3}% "
      "gt_compile=(\\d+\\.\\d)ms\\(\\+(\\d+\\.\\d)ms\\)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(probes[0], m, format)) << probes[0];
  EXPECT_EQ(m[1], "120");
  // 120 pushes of 1,097 samples at 65,536 Hz last 2.009 s; the second line counts from the start
  // again, 4.017 s.
  EXPECT_EQ(m[2], "2.0");  // 131,640 samples
  EXPECT_NE(m[3], "0");    // far more than the ring holds, pushed at once
  // The first figure is the total so far and the one in brackets the growth since the previous
  // line. They agree here because the total started at 0.
  EXPECT_EQ(m[4], "2.5");
  EXPECT_EQ(m[5], "2.5");
  ASSERT_TRUE(std::regex_match(probes[1], m, format)) << probes[1];
  EXPECT_EQ(m[1], "240");
  EXPECT_EQ(m[2], "4.0");
  EXPECT_EQ(m[4], "4.0");
  // 4.0 ms in total less the 2.5 ms already reported.
  EXPECT_EQ(m[5], "1.5");
}

}  // namespace
}  // namespace gbavantro::testing
