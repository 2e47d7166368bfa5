// The live picture of the sound driver, read through the bus exactly as the guest would see it.
// It may run on the debug server's thread while the guest runs, so one dump need not come from
// one instant; it only reads.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "gba/bus/gba_bus.h"
#include "gba/audio_addons/gba_m4a.h"
#include "gba/audio_addons/gba_m4a_layout.h"

namespace gba {

namespace {

// Appends printf-style text whole, however long it formats.
[[gnu::format(printf, 2, 3)]] void append_format(std::string& out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    out.resize(start + static_cast<std::size_t>(length));
  }
  va_end(args);
}

const char* boolean(bool value) { return value ? "true" : "false"; }

// Returns whether the channel is corrupt: a sample channel whose wave or play position does not
// lie in memory the driver could read.
bool dump_channel(GbaBus& bus, std::uint32_t record, int index, std::string& out) {
  const std::uint8_t status = bus.read8(record + m4a::kChStatus);
  const std::uint8_t type = bus.read8(record + m4a::kChType);
  const std::uint32_t count = bus.read32(record + m4a::kChCount);
  const std::uint32_t wave = bus.read32(record + m4a::kChWave);
  const bool active = (status & m4a::kStatusActiveMask) != 0;
  const bool region_ok = m4a::in_ram_or_rom(wave);
  std::uint32_t wave_size = 0;
  std::uint32_t wave_loop = 0;
  bool header_ok = false;
  bool loop = false;
  if (region_ok) {
    wave_loop = bus.read32(wave + m4a::kWaveLoopStart);
    wave_size = bus.read32(wave + m4a::kWaveSize);
    header_ok = wave_size >= 1 && wave_size <= m4a::kWaveMaxSize && wave_size >= wave_loop;
    loop = bus.read16(wave + m4a::kWaveStatus) > m4a::kWaveLoopingAbove;
  }
  const bool sample_channel = (type & m4a::kTypeToneMask) == 0;
  const bool playable = region_ok && header_ok && m4a::in_ram_or_rom(wave + count);
  const bool corrupt = active && sample_channel && !playable;

  append_format(out,
                "%s{\"ch\":%d,\"active\":%s,\"status\":%u,\"type\":%u,\"vol_r\":%u,\"vol_l\":%u,"
                "\"env\":%u,\"count\":%u,\"freq\":%u,\"wav\":%u,\"wav_region_ok\":%s,"
                "\"wav_hdr_ok\":%s,\"wav_size\":%u,\"wav_loop\":%u,\"loop\":%s,\"corrupt\":%s}",
                index == 0 ? "" : ",", index, boolean(active), unsigned{status}, unsigned{type},
                unsigned{bus.read8(record + m4a::kChRightVolume)},
                unsigned{bus.read8(record + m4a::kChLeftVolume)},
                unsigned{bus.read8(record + m4a::kChEnvelope)}, count,
                bus.read32(record + m4a::kChFrequency), wave, boolean(region_ok),
                boolean(header_ok), wave_size, wave_loop, boolean(loop), boolean(corrupt));
  return corrupt;
}

}  // namespace

void mp2k_dump_live(GbaBus& bus, std::string& out) {
  const std::uint32_t info = bus.read32(m4a::kSoundInfoPointer);
  if (!m4a::in_work_ram(info)) {
    append_format(out,
                  "{\"ok\":true,\"live\":false,\"reason\":\"SoundInfo ptr 0x%08x out of RAM\","
                  "\"sound_info\":%u}",
                  info, info);
    return;
  }
  const std::uint32_t ident = bus.read32(info + m4a::kInfoIdent);
  const unsigned channels =
      std::clamp<unsigned>(bus.read8(info + m4a::kInfoChannelCount), 1, m4a::kChannelCount);
  append_format(out,
                "{\"ok\":true,\"sound_info\":%u,\"ident\":%u,\"live\":%s,\"master_vol\":%u,"
                "\"reverb\":%u,\"max_chans\":%u,\"pcm_freq\":%u,\"spv\":%u,\"channels\":[",
                info, ident, boolean(ident == m4a::kIdentLive),
                unsigned{bus.read8(info + m4a::kInfoMasterVolume)} & m4a::kMasterVolumeMask,
                unsigned{bus.read8(info + m4a::kInfoReverb)} & m4a::kReverbMask, channels,
                bus.read32(info + m4a::kInfoPcmRate), bus.read32(info + m4a::kInfoSamplesPerFrame));
  // All twelve records, whatever the channel count says: a driver that has just lowered the
  // count may still be winding down the channels above it.
  bool any_corrupt = false;
  for (std::uint32_t i = 0; i < m4a::kChannelCount; ++i) {
    const std::uint32_t record = info + m4a::kInfoChannels + m4a::kChannelStride * i;
    any_corrupt = dump_channel(bus, record, static_cast<int>(i), out) || any_corrupt;
  }
  append_format(out, "],\"any_corrupt\":%s}", boolean(any_corrupt));
}

}  // namespace gba
