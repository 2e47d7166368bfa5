// The armed shadow mixer hears every output sample, including the ones a sound-register write
// mixes ahead of their event: a trusted shadow then replaces the direct-sound part of each one,
// and its verifier is fed the same stream of samples in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gba/audio/audio_rig.h"
#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_regs.h"
#include "gba/audio_addons/audio_shadow.h"
#include "gba/audio_addons/gba_m4a.h"
#include "shadow_guest.h"

namespace gba {
namespace {

using testing::Guest;
using testing::kDriverRam;
using testing::kWave;

// SOUNDBIAS's high byte at its reset level (0x200) with the resolution field giving 65,536
// samples a second.
constexpr std::uint8_t kSoundbiasHiFastRate = 0x42;
constexpr std::size_t kEvents = 51;
// Sample 0.5 at volume 1 on both sides, the shadow's quarter output scale, the unit's 24,000.
constexpr std::int16_t kShadowLevel = static_cast<std::int16_t>(0.5 * 0.25 * 24000);

struct Case {
  const char* name;
  bool fast_rate;                      // 65,536 instead of 32,768 samples a second
  std::vector<std::uint32_t> writes;   // cycles into each event at which SOUND1CNT_L is written
};

// A sound unit with an armed, trusted shadow playing one constant voice, powered on with its
// first event already run.
std::unique_ptr<GbaAudio> trusted_constant_voice(Guest& g, bool fast_rate) {
  auto audio = std::make_unique<GbaAudio>();
  g.plant_wave(kWave, std::vector<std::uint8_t>(16, 64), 16, 0, true);  // 0.5 throughout
  audio->configure_shadow({{0x100, kDriverRam}}, g.rom.data(), g.rom.size(), g.ewram.data(), g.ewram.size(),
                          g.iwram.data(), g.iwram.size(), true);
  Mp2kShadow& shadow = audio->shadow;
  Mp2kShadow::Voice& v = shadow.voices[0];
  EXPECT_TRUE(shadow.note_on(v, g.view(), 0, 0, kWave));
  v.active = true;
  v.step = 1.0;
  v.volume_start = v.volume_end = {1.0f, 1.0f};
  shadow.state_valid = true;
  shadow.verifier->trusted = true;

  // Powering on writes registers while the first event is due: its samples are mixed early.
  testing::power_on(*audio, 0);
  if (fast_rate) audio->write_io8(sound::SOUNDBIAS_HI, kSoundbiasHiFastRate);
  audio->tick(0);
  return audio;
}

TEST(ShadowEverySample, RegisterWritesAnywhereInTheEventKeepEverySampleInTheShadow) {
  unsetenv("GBAVANTRO_AUDIO_SHADOW");
  const std::vector<std::uint32_t> many = {1, 100, 255, 256, 300, 511, 512, 513, 700, 800, 1000, 1023};
  const Case cases[] = {
      {"none, 32768 Hz", false, {}},
      {"one at 1, 32768 Hz", false, {1}},
      {"one at 512, 32768 Hz", false, {512}},
      {"one at 800, 32768 Hz", false, {800}},
      {"one at 1023, 32768 Hz", false, {1023}},
      {"many, 32768 Hz", false, many},
      {"none, 65536 Hz", true, {}},
      {"one at 300, 65536 Hz", true, {300}},
      {"one at 800, 65536 Hz", true, {800}},
      {"many, 65536 Hz", true, many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guest g;
    auto audio = trusted_constant_voice(g, c.fast_rate);
    ASSERT_NE(audio->shadow_armed, 0);
    ASSERT_EQ(audio->cycles_per_sample, c.fast_rate ? 256u : 512u);
    // Stay below one hook interval and one verifier window, so the voice and the trust stay as set.
    ASSERT_LT(kEvents * audio->samples_per_event(), audio->samples_per_frame);

    for (std::size_t e = 0; e < kEvents; ++e) {
      std::uint32_t at = 0;
      for (const std::uint32_t w : c.writes) {
        audio->tick(w - at);
        audio->write_io8(sound::SOUND1CNT_L, static_cast<std::uint8_t>(e & 0x7));
        at = w;
      }
      audio->tick(kSampleEventCycles - at);
    }

    EXPECT_EQ(audio->shadow_sample_counter, audio->samples_generated)
        << "samples rendered by the shadow of " << audio->samples_generated;
    std::vector<std::int16_t> out(audio->samples_generated);
    out.resize(audio->drain_samples(out.data(), out.size()));
    ASSERT_EQ(out.size(), (kEvents + 1) * audio->samples_per_event());
    std::size_t replaced = 0;
    for (const std::int16_t s : out) replaced += s == kShadowLevel ? 1 : 0;
    EXPECT_EQ(replaced, out.size()) << "samples carrying the shadow's output";
    // One render per sample: the looping voice stepped once for each of them (it wraps to the
    // loop start only when the next sample is asked for).
    const Mp2kShadow::Voice& v = audio->shadow.voices[0];
    EXPECT_DOUBLE_EQ(v.position, static_cast<double>((out.size() - 1) % v.length + 1));
  }
}

}  // namespace
}  // namespace gba
