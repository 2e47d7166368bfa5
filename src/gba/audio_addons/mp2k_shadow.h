// The sound-driver shadow mixer: renders the driver's sample channels a second time, from its
// channel records in guest memory, in floating point at the sound unit's output rate (65,536
// samples per second), with linear interpolation and per-frame volume ramps where the driver
// holds samples and steps volumes. The sound unit owns one, feeds it every output sample while
// armed, and uses its output in place of the direct-sound FIFOs only while its verifier trusts
// it. The shadow never writes guest memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gba/audio_addons/gba_m4a.h"

namespace gba {

class ShadowVerifier;

// Read-only view of guest memory. Guest addresses map by their top byte: 3 internal work RAM
// (& 0x7FFF), 2 external work RAM (& 0x3FFFF), 8 to 13 ROM (& 0x1FFFFFF); anything else, a null
// region or a range that leaves the region fails.
struct MemView {
  const std::uint8_t* rom = nullptr;
  std::uint64_t rom_size = 0;
  const std::uint8_t* ewram = nullptr;
  std::uint64_t ewram_size = 0;
  const std::uint8_t* iwram = nullptr;
  std::uint64_t iwram_size = 0;

  const std::uint8_t* slice(std::uint32_t address, std::size_t length) const;  // null on failure
  bool u8(std::uint32_t address, std::uint8_t& out) const;
  bool u32(std::uint32_t address, std::uint32_t& out) const;  // little-endian, any alignment
};

inline constexpr std::size_t kMp2kVoices = 12;
inline constexpr std::uint32_t kMp2kFrameSamples = 1097;  // one frame at 65,536 samples/s
inline constexpr std::uint32_t kMp2kMaxDmaPeriod = 16;
inline constexpr std::size_t kMp2kHistoryPairs = kMp2kMaxDmaPeriod * kMp2kFrameSamples;
inline constexpr double kMp2kOutputRate = 65536.0;
inline constexpr double kMp2kAssumedPcmRate = 13379.0;  // until the driver's own rate is read

class Mp2kShadow {
 public:
  struct StereoGain {
    float right = 0.0f;
    float left = 0.0f;
  };

  struct Voice {
    bool active = false;
    std::uint32_t data = 0;  // guest address of the sample data (wave header + 16)
    std::uint32_t length = 0;
    std::uint32_t loop_start = 0;
    bool loop = false;
    bool compressed = false;
    double position = 0.0;
    double step = 0.0;
    StereoGain volume_start;
    StereoGain volume_end;
    std::uint32_t block = 0xFFFFFFFF;  // decoded compressed block, none
    std::array<std::int8_t, 64> decoded{};
    float held = 0.0f;
    double hold_countdown = 0.0;
  };

  Mp2kShadow();  // enabled, no driver, voices silent, history zeroed
  ~Mp2kShadow();
  Mp2kShadow(const Mp2kShadow&) = delete;
  Mp2kShadow& operator=(const Mp2kShadow&) = delete;

  // Takes the mixing-routine addresses of up to four detected drivers.
  void init(const std::vector<Mp2kSig>& signatures);
  // Reads the driver's state and retunes the voices; called about once per frame.
  void frame_hook(const MemView& view, std::uint64_t sample_index, std::uint32_t driver_address);
  // One output sample pair; also feeds the verifier with the hardware FIFO samples. `message`
  // is emptied, then receives the verifier's pause text when one is pending.
  void render(const MemView& view, std::int8_t fifo_a, std::int8_t fifo_b, float& out_left,
              float& out_right, std::string& message);

  // The verifier's verdict: the shadow's output may replace the hardware's direct sound.
  bool trusted() const;

  // Starts `voice` on the wave whose header is at `wave`; false when the header or the data
  // it promises cannot be read.
  bool note_on(Voice& voice, const MemView& view, std::uint8_t type, std::uint32_t count,
               std::uint32_t wave);
  // The sample at `index` as a signed 8-bit value (not scaled); 0 when unreadable.
  float fetch(Voice& voice, const MemView& view, std::uint32_t index);
  // The voice's next interpolated sample in -1..1, advancing it by its step.
  float sample_voice(Voice& voice, const MemView& view);

  std::array<std::uint32_t, kMp2kMaxDrivers> driver_ram{};
  std::uint8_t driver_count = 0;
  bool enabled = true;
  bool state_valid = false;
  std::uint64_t hooks = 0;
  std::uint64_t misses = 0;
  std::uint64_t unsupported = 0;
  std::array<Voice, kMp2kVoices> voices{};
  std::uint32_t frame_pos = 0;
  std::uint32_t frame_len = kMp2kFrameSamples;
  std::uint64_t last_hook_sample = 0;
  std::uint8_t reverb = 0;
  std::uint8_t dma_period = 7;
  std::vector<StereoGain> history;  // held-mix pairs for reverb
  std::uint64_t history_pos = 0;
  std::unique_ptr<ShadowVerifier> verifier;
  bool start_at_count = false;
  std::uint32_t toggle_votes = 0;
  double hold_ratio = kMp2kOutputRate / kMp2kAssumedPcmRate;
};

}  // namespace gba
