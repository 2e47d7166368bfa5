// Setting up the sound-driver shadow mixer inside the sound unit.
#include <cstdio>

#include "gba/audio/gba_audio.h"
#include "platform/env_switch.h"

namespace gba {

void GbaAudio::configure_shadow(const std::vector<Mp2kSig>& signatures, const std::uint8_t* rom,
                                std::uint64_t rom_size, const std::uint8_t* ewram,
                                std::uint64_t ewram_size, const std::uint8_t* iwram,
                                std::uint64_t iwram_size, bool enable) {
  mem_view = MemView{rom, rom_size, ewram, ewram_size, iwram, iwram_size};
  shadow.init(signatures);

  constexpr std::uint32_t kHooksPerSecond = 60;
  shadow_sample_counter = 0;
  frame_sample_counter = 0;
  const std::uint32_t rate = kCpuClockHz / cycles_per_sample;
  samples_per_frame = rate < kHooksPerSecond ? kMp2kFrameSamples : rate / kHooksPerSecond;

  // GBAVANTRO_AUDIO_SHADOW, read here each time: exactly "0" keeps the shadow off, any other
  // value (empty included) asks for it, unset leaves the decision to the caller's setting.
  const bool took_driver = shadow.driver_count > 0;
  const std::optional<std::string> forced = gbavantro::env::value("GBAVANTRO_AUDIO_SHADOW");
  const bool wanted = forced ? *forced != "0" : enable;
  shadow_armed = (wanted && took_driver) ? 1 : 0;
  if (shadow_armed) {
    std::fprintf(stderr,
                 "[audio] MP2K shadow mixer ARMED (verified-enhancement; reverts to hardware mix "
                 "on divergence)\n");
  }
}

}  // namespace gba
