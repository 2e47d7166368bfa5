// The live picture of the sound driver, read through the bus's peeks: what the guest would see,
// with no read's side effects, since a wave pointer may name the EEPROM window or an I/O
// register. Its callers (the debug command, the hang dump) run it where no guest code runs
// beside it: on the game's thread, or while the guest is parked.
#include <algorithm>
#include <cstdio>

#include "debug/server/json_writer.h"
#include "gba/bus/gba_bus.h"
#include "gba/audio_addons/gba_m4a.h"
#include "gba/audio_addons/gba_m4a_layout.h"

namespace gba {

namespace {

using gbavantro::debug::JsonWriter;

// Returns whether the channel is corrupt: a sample channel whose wave or play position does not
// lie in memory the driver could read.
bool dump_channel(const GbaBus& bus, std::uint32_t record, int index, JsonWriter& w) {
  const std::uint8_t status = bus.peek8(record + m4a::kChStatus);
  const std::uint8_t type = bus.peek8(record + m4a::kChType);
  const std::uint32_t count = bus.peek32(record + m4a::kChCount);
  const std::uint32_t wave = bus.peek32(record + m4a::kChWave);
  const bool active = (status & m4a::kStatusActiveMask) != 0;
  const bool region_ok = m4a::in_ram_or_rom(wave);
  std::uint32_t wave_size = 0;
  std::uint32_t wave_loop = 0;
  bool header_ok = false;
  bool loop = false;
  if (region_ok) {
    wave_loop = bus.peek32(wave + m4a::kWaveLoopStart);
    wave_size = bus.peek32(wave + m4a::kWaveSize);
    header_ok = wave_size >= 1 && wave_size <= m4a::kWaveMaxSize && wave_size >= wave_loop;
    loop = bus.peek16(wave + m4a::kWaveStatus) > m4a::kWaveLoopingAbove;
  }
  const bool sample_channel = (type & m4a::kTypeToneMask) == 0;
  const bool playable = region_ok && header_ok && m4a::in_ram_or_rom(wave + count);
  const bool corrupt = active && sample_channel && !playable;

  w.begin_object().member("ch", index).member("active", active).member("status", unsigned{status});
  w.member("type", unsigned{type}).member("vol_r", unsigned{bus.peek8(record + m4a::kChRightVolume)});
  w.member("vol_l", unsigned{bus.peek8(record + m4a::kChLeftVolume)});
  w.member("env", unsigned{bus.peek8(record + m4a::kChEnvelope)}).member("count", count);
  w.member("freq", bus.peek32(record + m4a::kChFrequency)).member("wav", wave).member("wav_region_ok", region_ok);
  w.member("wav_hdr_ok", header_ok).member("wav_size", wave_size).member("wav_loop", wave_loop);
  w.member("loop", loop).member("corrupt", corrupt).end_object();
  return corrupt;
}

}  // namespace

void mp2k_dump_live(const GbaBus& bus, std::string& out) {
  const std::uint32_t info = bus.peek32(m4a::kSoundInfoPointer);
  JsonWriter w(out);
  if (!m4a::in_work_ram(info)) {
    char reason[48];  // 35 characters whatever the pointer
    std::snprintf(reason, sizeof reason, "SoundInfo ptr 0x%08x out of RAM", info);
    w.begin_object().member("ok", true).member("live", false).member("reason", reason).member("sound_info", info);
    w.end_object();
    return;
  }
  const std::uint32_t ident = bus.peek32(info + m4a::kInfoIdent);
  const unsigned channels =
      std::clamp<unsigned>(bus.peek8(info + m4a::kInfoChannelCount), 1, m4a::kChannelCount);
  w.begin_object().member("ok", true).member("sound_info", info).member("ident", ident);
  w.member("live", ident == m4a::kIdentLive);
  w.member("master_vol", unsigned{bus.peek8(info + m4a::kInfoMasterVolume)} & m4a::kMasterVolumeMask);
  w.member("reverb", unsigned{bus.peek8(info + m4a::kInfoReverb)} & m4a::kReverbMask).member("max_chans", channels);
  w.member("pcm_freq", bus.peek32(info + m4a::kInfoPcmRate));
  w.member("spv", bus.peek32(info + m4a::kInfoSamplesPerFrame)).key("channels").begin_array();
  // All twelve records, whatever the channel count says: a driver that has just lowered the
  // count may still be winding down the channels above it.
  bool any_corrupt = false;
  for (std::uint32_t i = 0; i < m4a::kChannelCount; ++i) {
    const std::uint32_t record = info + m4a::kInfoChannels + m4a::kChannelStride * i;
    any_corrupt = dump_channel(bus, record, static_cast<int>(i), w) || any_corrupt;
  }
  w.end_array().member("any_corrupt", any_corrupt).end_object();
}

}  // namespace gba
