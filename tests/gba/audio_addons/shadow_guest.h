// A small guest memory for the shadow mixer's tests: ROM, external and internal work RAM, with a
// sound driver's SoundInfo record and channel records planted where the driver keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "gba/audio_addons/mp2k_shadow.h"

namespace gba::testing {

// Tests write guest bytes through one address decoder, then hand all three regions to the mixer as
// a view of raw pointers. The record at this address is reached through a pointer stored near the
// top of internal work RAM, channel records follow it at a fixed distance, and each channel names
// its wave by address. Planting again overwrites the same bytes, and bytes that nothing plants
// stay zero.
inline constexpr std::uint32_t kInfo = 0x03001000;  // SoundInfo record
inline constexpr std::uint32_t kWave = 0x02000100;  // a wave header in EWRAM
inline constexpr std::uint32_t kDriverRam = 0x03000F01;

// Tests fill this with designated initialisers, which must keep the declaration order. Omitted
// fields keep their defaults, so a channel has unequal sides (255 and 128) and the wave at kWave.
struct ChannelSetup {
  std::uint8_t status = 0;
  std::uint8_t type = 0;
  std::uint8_t right = 255;
  std::uint8_t left = 128;
  std::uint8_t attack = 0;
  std::uint8_t decay = 0;
  std::uint8_t sustain = 0;
  std::uint8_t release = 0;
  std::uint8_t envelope = 0;
  std::uint8_t echo_volume = 0;
  std::uint8_t echo_length = 0;
  std::uint32_t count = 0;
  std::uint32_t frequency = 0;
  std::uint32_t wave = kWave;
};

struct Guest {
  std::vector<std::uint8_t> rom = std::vector<std::uint8_t>(0x1000);
  std::vector<std::uint8_t> ewram = std::vector<std::uint8_t>(0x40000);
  std::vector<std::uint8_t> iwram = std::vector<std::uint8_t>(0x8000);

  // The view points into the vectors, so take a new one after resizing any of them.
  MemView view() const {
    return MemView{rom.data(), rom.size(), ewram.data(), ewram.size(), iwram.data(), iwram.size()};
  }

  // The masks fold mirrors onto one array: 0x03007FF0 becomes offset 0x7FF0. An offset past a
  // vector's end throws.
  std::uint8_t& at(std::uint32_t address) {
    switch (address >> 24) {
      case 2: return ewram.at(address & 0x3FFFF);
      case 3: return iwram.at(address & 0x7FFF);
      default: return rom.at(address & 0x1FFFFFF);
    }
  }
  void put8(std::uint32_t address, std::uint8_t value) { at(address) = value; }
  void put32(std::uint32_t address, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) put8(address + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }

  void plant_info(std::uint8_t master = 15, std::uint8_t channels = 12,
                  std::uint32_t pcm_rate = 13379, std::uint32_t ident = 0x68736D54) {
    put32(0x03007FF0, kInfo);
    put32(kInfo, ident);
    put8(kInfo + 6, channels);
    put8(kInfo + 7, master);
    put8(kInfo + 11, 1);
    put32(kInfo + 16, 224);
    put32(kInfo + 20, pcm_rate);
  }

  // A wave header and its data: `samples` 8-bit values (or raw compressed bytes).
  void plant_wave(std::uint32_t header, const std::vector<std::uint8_t>& data, std::uint32_t size,
                  std::uint32_t loop_start = 0, bool loop = false) {
    put8(header + 3, loop ? 0x40 : 0x00);
    put32(header + 8, loop_start);
    put32(header + 12, size);
    // The header's size is independent of data.size(), so a test can claim a length it does not
    // back with data.
    for (std::uint32_t i = 0; i < data.size(); ++i) put8(header + 16 + i, data[i]);
  }

  void plant_channel(int index, const ChannelSetup& c) {
    // Records are 64 bytes apart, starting 80 bytes into SoundInfo: channel 2 is at kInfo + 208.
    const std::uint32_t r = kInfo + 80 + 64 * static_cast<std::uint32_t>(index);
    const std::uint8_t bytes[] = {c.status, c.type, c.right, c.left, c.attack, c.decay, c.sustain,
                                  c.release};
    for (std::uint32_t i = 0; i < 8; ++i) put8(r + i, bytes[i]);
    put8(r + 9, c.envelope);
    put8(r + 12, c.echo_volume);
    put8(r + 13, c.echo_length);
    put32(r + 24, c.count);
    put32(r + 32, c.frequency);
    put32(r + 36, c.wave);
  }
};

}  // namespace gba::testing
