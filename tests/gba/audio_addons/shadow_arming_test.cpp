// The shadow mixer inside the sound unit: when it is armed, and when its output replaces the
// direct-sound part of the mix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "gba/audio/audio_rig.h"
#include "gba/audio_addons/audio_shadow.h"
#include "gba/audio/gba_audio.h"
#include "gba/audio_addons/gba_m4a.h"
#include "shadow_guest.h"

namespace gba {
namespace {

using testing::Guest;
using testing::kDriverRam;
using testing::kWave;

void configure(GbaAudio& audio, Guest& g, bool with_driver, bool enable) {
  std::vector<Mp2kSig> sigs;
  if (with_driver) sigs.push_back({0x100, kDriverRam});
  audio.configure_shadow(sigs, g.rom.data(), g.rom.size(), g.ewram.data(), g.ewram.size(),
                         g.iwram.data(), g.iwram.size(), enable);
}

TEST(ShadowArming, SwitchAndSettingDecideOnlyWithADriver) {
  struct Case {
    std::optional<const char*> value;  // GBAVANTRO_AUDIO_SHADOW, nullopt = unset
    bool enable;                       // the run's [audio] shadow setting
    bool with_driver;
    bool armed;
  };
  const Case cases[] = {
      {std::nullopt, true, true, true},  {std::nullopt, false, true, false},
      {"0", true, true, false},          {"00", false, true, true},
      {"", false, true, true},           {"1", false, true, true},
      {"1", true, false, false},         {std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    if (c.value) {
      setenv("GBAVANTRO_AUDIO_SHADOW", *c.value, 1);
    } else {
      unsetenv("GBAVANTRO_AUDIO_SHADOW");
    }
    auto audio = std::make_unique<GbaAudio>();
    Guest g;
    configure(*audio, g, c.with_driver, c.enable);
    EXPECT_EQ(audio->shadow_armed != 0, c.armed)
        << (c.value ? *c.value : "(unset)") << " enable=" << c.enable << " driver=" << c.with_driver;
    EXPECT_TRUE(audio->shadow.enabled);
  }
  unsetenv("GBAVANTRO_AUDIO_SHADOW");
}

TEST(ShadowArming, TrustedShadowReplacesTheDirectSoundMix) {
  unsetenv("GBAVANTRO_AUDIO_SHADOW");
  auto audio = std::make_unique<GbaAudio>();
  Guest g;
  g.plant_wave(kWave, std::vector<std::uint8_t>(16, 64), 16, 0, true);  // 0.5 throughout
  configure(*audio, g, true, true);
  ASSERT_NE(audio->shadow_armed, 0);
  testing::power_on(*audio, 0);

  Mp2kShadow& shadow = audio->shadow;
  Mp2kShadow::Voice& v = shadow.voices[0];
  ASSERT_TRUE(shadow.note_on(v, g.view(), 0, 0, kWave));
  v.active = true;
  v.step = 1.0;
  v.volume_start = v.volume_end = {1.0f, 1.0f};

  // Fewer samples than one hook interval, so the voice stays as set here.
  const std::size_t samples = 256;
  ASSERT_LT(samples, audio->samples_per_frame);
  const auto untrusted = testing::render(*audio, samples);
  for (const std::int16_t s : untrusted.out) ASSERT_EQ(s, 0) << "the hardware mix plays";

  shadow.state_valid = true;
  shadow.verifier->trusted = true;
  const auto trusted = testing::render(*audio, samples);
  // Sample 0.5 at volume 1 on both sides, the shadow's quarter output scale, the unit's 24,000.
  const auto expected = static_cast<std::int16_t>(0.5 * 0.25 * 24000);
  for (const std::int16_t s : trusted.out) ASSERT_EQ(s, expected);
}

}  // namespace
}  // namespace gba
