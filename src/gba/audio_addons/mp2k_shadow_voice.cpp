// One shadow voice: starting a note on a wave, fetching plain or compressed samples, and the
// interpolated read at the voice's fractional position.
#include <cmath>

#include "gba/audio_addons/gba_m4a_layout.h"
#include "gba/audio_addons/mp2k_shadow.h"

namespace gba {

namespace {

// Compressed waves: blocks of 64 samples stored in 33 bytes, the first sample raw, each later
// one a delta from this table indexed by a nibble.
constexpr std::uint32_t kBlockSamples = 64;
constexpr std::uint32_t kBlockBytes = 33;
constexpr std::uint32_t kBlockSampleMask = kBlockSamples - 1;
constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
constexpr std::int8_t kDpcmLut[16] = {0,   1,   4,   9,   16,  25, 36, 49,
                                      -64, -49, -36, -25, -16, -9, -4, -1};
constexpr std::uint8_t kNibbleMask = 0x0F;
constexpr float kSampleScale = 1.0f / 128.0f;

std::uint64_t data_bytes(std::uint32_t length, bool compressed) {
  // Rounded up to whole bytes of the 33-per-64 packing, the way the driver sizes its reads.
  return compressed ? (std::uint64_t{length} * kBlockBytes + kBlockSampleMask) >> 6 : length;
}

void decode_block(const std::uint8_t* bytes, std::array<std::int8_t, 64>& out) {
  std::uint8_t value = bytes[0];
  out[0] = static_cast<std::int8_t>(value);
  for (std::uint32_t k = 1; k < kBlockSamples; ++k) {
    // Byte 1's high nibble is unused: sample 0 is stored whole in byte 0.
    const std::uint8_t byte = bytes[(k >> 1) + 1];
    const std::uint8_t nibble = (k & 1) != 0 ? (byte & kNibbleMask) : (byte >> 4);
    value = static_cast<std::uint8_t>(value + static_cast<std::uint8_t>(kDpcmLut[nibble]));
    out[k] = static_cast<std::int8_t>(value);
  }
}

}  // namespace

bool Mp2kShadow::note_on(Voice& voice, const MemView& view, std::uint8_t type,
                         std::uint32_t count, std::uint32_t wave) {
  const std::uint8_t* header = view.slice(wave, m4a::kWaveHeaderSize);
  if (header == nullptr) return false;
  const std::uint32_t length = m4a::le32(header + m4a::kWaveSize);
  const std::uint32_t loop_start = m4a::le32(header + m4a::kWaveLoopStart);
  if (length < 1 || length > m4a::kWaveMaxSize || length < loop_start) return false;

  const bool compressed = (type & m4a::kTypeCompressed) != 0;
  const std::uint32_t data = wave + m4a::kWaveHeaderSize;
  if (view.slice(data, data_bytes(length, compressed)) == nullptr) return false;

  const std::uint16_t status = m4a::le16(header + m4a::kWaveStatus);
  voice.data = data;
  voice.length = length;
  voice.loop_start = loop_start;
  voice.loop = status > m4a::kWaveLoopingAbove;
  voice.compressed = compressed;
  voice.position = start_at_count ? static_cast<double>(count < length ? count : length) : 0.0;
  voice.block = kNoBlock;
  return true;
}

float Mp2kShadow::fetch(Voice& voice, const MemView& view, std::uint32_t index) {
  if (!voice.compressed) {
    std::uint8_t byte = 0;
    if (!view.u8(voice.data + index, byte)) return 0.0f;
    return static_cast<float>(static_cast<std::int8_t>(byte));
  }
  const std::uint32_t block = index / kBlockSamples;
  if (block != voice.block) {
    // Each block is checked again as it is decoded: guest RAM may have changed since note-on.
    const std::uint8_t* bytes = view.slice(voice.data + kBlockBytes * block, kBlockBytes);
    if (bytes == nullptr) {
      voice.decoded.fill(0);
    } else {
      decode_block(bytes, voice.decoded);
    }
    voice.block = block;
  }
  return static_cast<float>(voice.decoded[index & kBlockSampleMask]);
}

float Mp2kShadow::sample_voice(Voice& voice, const MemView& view) {
  if (voice.position >= voice.length) {
    if (!voice.loop || voice.loop_start >= voice.length) return 0.0f;
    const double span = voice.length - voice.loop_start;
    voice.position = voice.loop_start + std::fmod(voice.position - voice.loop_start, span);
  }
  const double before = voice.position;
  const auto t = static_cast<std::uint32_t>(before);
  std::uint32_t next = t + 1;
  if (next >= voice.length) next = voice.loop ? voice.loop_start : t;
  const float a = fetch(voice, view, t);
  const float b = fetch(voice, view, next);
  voice.position += voice.step;
  const auto fraction = static_cast<float>(before - t);
  return (a + (b - a) * fraction) * kSampleScale;
}

}  // namespace gba
