// The shadow mixer's memory view, its set-up and the per-sample render.
#include "gba/audio_addons/mp2k_shadow.h"

#include <algorithm>
#include <utility>

#include "gba/audio_addons/audio_shadow.h"
#include "gba/audio_addons/gba_m4a_layout.h"

namespace gba {

namespace {

constexpr std::uint32_t kViewIwramMask = 0x7FFF;
constexpr std::uint32_t kViewEwramMask = 0x3FFFF;
constexpr std::uint32_t kViewRomMask = 0x1FFFFFF;

// The driver's 8-bit buffers hold -128..127: the held mix saturates where they do.
constexpr float kHeldMin = -1.0f;
constexpr float kHeldMax = 127.0f / 128.0f;
constexpr float kFifoScale = 1.0f / 128.0f;
// The driver's reverb adds two neighbouring buffer pairs from one DMA period back, scaled by
// level / 128 each over the four values summed: level / 512.
constexpr float kReverbScale = 1.0f / 512.0f;
constexpr float kOutputScale = 0.25f;
constexpr std::uint32_t kFrameCountLimit = 0xFFFFFFFF;
constexpr std::uint32_t kEvenAddressMask = ~std::uint32_t{3};
constexpr std::uint32_t kToggleVotesNeeded = 2;

}  // namespace

const std::uint8_t* MemView::slice(std::uint32_t address, std::size_t length) const {
  const std::uint32_t region = address >> m4a::kRegionShift;
  const std::uint8_t* base = nullptr;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  if (region == m4a::kRegionIwram) {
    base = iwram, size = iwram_size, offset = address & kViewIwramMask;
  } else if (region == m4a::kRegionEwram) {
    base = ewram, size = ewram_size, offset = address & kViewEwramMask;
  } else if (region >= m4a::kRegionRomFirst && region <= m4a::kRegionRomLast) {
    base = rom, size = rom_size, offset = address & kViewRomMask;
  } else {
    return nullptr;
  }
  if (base == nullptr || offset > size || length > size - offset) return nullptr;
  return base + offset;
}

bool MemView::u8(std::uint32_t address, std::uint8_t& out) const {
  const std::uint8_t* p = slice(address, 1);
  if (p == nullptr) return false;
  out = *p;
  return true;
}

bool MemView::u32(std::uint32_t address, std::uint32_t& out) const {
  const std::uint8_t* p = slice(address, 4);
  if (p == nullptr) return false;
  out = m4a::le32(p);
  return true;
}

Mp2kShadow::Mp2kShadow()
    : history(kMp2kHistoryPairs), verifier(std::make_unique<ShadowVerifier>()) {}

Mp2kShadow::~Mp2kShadow() = default;

void Mp2kShadow::init(const std::vector<Mp2kSig>& signatures) {
  driver_count = 0;
  for (const Mp2kSig& sig : signatures) {
    if (driver_count == kMp2kMaxDrivers) break;
    // A Thumb entry keeps its marker bit; an ARM entry is word-aligned.
    const std::uint32_t ram = sig.sound_main_ram;
    driver_ram[driver_count++] = (ram & 1) != 0 ? ram : (ram & kEvenAddressMask);
  }
  enabled = true;
}

bool Mp2kShadow::trusted() const { return verifier->trusted; }

void Mp2kShadow::render(const MemView& view, std::int8_t fifo_a, std::int8_t fifo_b,
                        float& out_left, float& out_right, std::string& message) {
  message.clear();
  const std::uint32_t f = frame_pos;
  if (frame_pos != kFrameCountLimit) ++frame_pos;

  const std::uint64_t n = history.size();
  float rev = 0.0f;
  if (reverb > 0) {
    const std::uint64_t back = (std::uint64_t{dma_period} * kMp2kFrameSamples) % n;
    const std::uint64_t j = (history_pos + n - back) % n;
    const StereoGain& h0 = history[j];
    const StereoGain& h1 = history[(j + 1) % n];
    rev = (h0.right + h0.left + h1.right + h1.left) * static_cast<float>(reverb) * kReverbScale;
  }

  float right = rev;
  float left = rev;
  float right_held = rev;
  float left_held = rev;
  const float progress = std::min(1.0f, static_cast<float>(f) / static_cast<float>(frame_len));
  const float g = verifier->gain;
  for (Voice& voice : voices) {
    if (!voice.active) continue;
    const float s = sample_voice(voice, view);
    // The driver resamples once per driver sample and holds the value until the next one.
    voice.hold_countdown -= 1.0;
    if (voice.hold_countdown <= 0.0) {
      voice.held = s;
      voice.hold_countdown += hold_ratio;
    }
    const StereoGain& vs = voice.volume_start;
    const StereoGain& ve = voice.volume_end;
    right += (vs.right + (ve.right - vs.right) * progress) * s * g;
    left += (vs.left + (ve.left - vs.left) * progress) * s * g;
    right_held += vs.right * voice.held * g;
    left_held += vs.left * voice.held * g;
  }

  right_held = std::clamp(right_held, kHeldMin, kHeldMax);
  left_held = std::clamp(left_held, kHeldMin, kHeldMax);
  history[history_pos % n] = StereoGain{right_held, left_held};
  history_pos = (history_pos + 1) % n;

  const int verdict = verifier->judge(static_cast<float>(fifo_a) * kFifoScale,
                                      static_cast<float>(fifo_b) * kFifoScale, right_held,
                                      left_held);
  if (verdict == ShadowVerifier::kAgree) {
    toggle_votes = 0;
  } else if (verdict == ShadowVerifier::kDisagree && verifier->low_correlation &&
             !verifier->trusted) {
    // The level fits but the shape does not, again and again: the likeliest cause is that
    // notes start at the other offset than we assumed, so try the other one.
    if (++toggle_votes >= kToggleVotesNeeded) {
      start_at_count = !start_at_count;
      toggle_votes = 0;
    }
  }
  if (!verifier->message.empty()) {
    message = std::move(verifier->message);
    verifier->message.clear();
  }

  out_left = left * kOutputScale;
  out_right = right * kOutputScale;
}

}  // namespace gba
