// Layout of the sound driver's records in guest memory: the SoundInfo record that the word at
// 0x03007FF0 points to, its twelve channel records and the wave headers they name. All values
// are little-endian.
#pragma once

#include <cstdint>

namespace gba::m4a {

inline constexpr std::uint32_t kSoundInfoPointer = 0x03007FF0;
inline constexpr std::uint32_t kIdentLive = 0x68736D54;    // set while the driver runs
inline constexpr std::uint32_t kIdentCheck = 0x68736D53;   // the value its code compares with

// SoundInfo
inline constexpr std::uint32_t kInfoIdent = 0;
inline constexpr std::uint32_t kInfoReverb = 5;         // low 7 bits
inline constexpr std::uint32_t kInfoChannelCount = 6;
inline constexpr std::uint32_t kInfoMasterVolume = 7;   // low 4 bits
inline constexpr std::uint32_t kInfoDmaPeriod = 11;     // frames
inline constexpr std::uint32_t kInfoSamplesPerFrame = 16;
inline constexpr std::uint32_t kInfoPcmRate = 20;       // Hz
inline constexpr std::uint32_t kInfoHeaderSize = 80;
inline constexpr std::uint32_t kInfoChannels = 80;      // first channel record
inline constexpr std::uint32_t kChannelCount = 12;
inline constexpr std::uint32_t kChannelStride = 64;
inline constexpr std::uint8_t kReverbMask = 0x7F;
inline constexpr std::uint8_t kMasterVolumeMask = 0x0F;

// Channel record
inline constexpr std::uint32_t kChStatus = 0;
inline constexpr std::uint32_t kChType = 1;
inline constexpr std::uint32_t kChRightVolume = 2;
inline constexpr std::uint32_t kChLeftVolume = 3;
inline constexpr std::uint32_t kChAttack = 4;
inline constexpr std::uint32_t kChDecay = 5;
inline constexpr std::uint32_t kChSustain = 6;
inline constexpr std::uint32_t kChRelease = 7;
inline constexpr std::uint32_t kChEnvelope = 9;
inline constexpr std::uint32_t kChEchoVolume = 12;
inline constexpr std::uint32_t kChEchoLength = 13;
inline constexpr std::uint32_t kChCount = 24;
inline constexpr std::uint32_t kChFrequency = 32;
inline constexpr std::uint32_t kChWave = 36;
inline constexpr std::uint32_t kChReadSize = 40;  // every field above lies in the first 40 bytes

// Channel status flags and envelope phases (low two bits)
inline constexpr std::uint8_t kStatusStart = 0x80;
inline constexpr std::uint8_t kStatusStop = 0x40;
inline constexpr std::uint8_t kStatusEcho = 0x04;
inline constexpr std::uint8_t kStatusActiveMask = 0xC7;
inline constexpr std::uint8_t kStatusPhaseMask = 0x03;
inline constexpr std::uint8_t kPhaseAttack = 3;
inline constexpr std::uint8_t kPhaseDecay = 2;

// Channel type bits
inline constexpr std::uint8_t kTypeToneMask = 0x07;  // non-zero: a tone-generator channel
inline constexpr std::uint8_t kTypeFixedRate = 0x08;
inline constexpr std::uint8_t kTypeReverse = 0x10;
inline constexpr std::uint8_t kTypeCompressed = 0x20;

// Wave header, followed by the sample data
inline constexpr std::uint32_t kWaveStatus = 2;    // u16
inline constexpr std::uint32_t kWaveLoopStart = 8;
inline constexpr std::uint32_t kWaveSize = 12;
inline constexpr std::uint32_t kWaveHeaderSize = 16;
inline constexpr std::uint16_t kWaveLoopingAbove = 0x3FFF;
inline constexpr std::uint32_t kWaveMaxSize = 0x1000000;

// Guest regions the records may live in, by the address's top byte.
inline constexpr std::uint32_t kRegionShift = 24;
inline constexpr std::uint32_t kRegionEwram = 0x02;
inline constexpr std::uint32_t kRegionIwram = 0x03;
inline constexpr std::uint32_t kRegionIo = 0x04;
inline constexpr std::uint32_t kRegionRomFirst = 0x08;
inline constexpr std::uint32_t kRegionRomLast = 0x0D;

inline constexpr std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline constexpr std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline constexpr bool in_work_ram(std::uint32_t address) {
  const std::uint32_t region = address >> kRegionShift;
  return region == kRegionEwram || region == kRegionIwram;
}

inline constexpr bool in_ram_or_rom(std::uint32_t address) {
  const std::uint32_t region = address >> kRegionShift;
  return in_work_ram(address) || (region >= kRegionRomFirst && region <= kRegionRomLast);
}

}  // namespace gba::m4a
