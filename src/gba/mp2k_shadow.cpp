// The shadow mixer's memory view, and a stand-in mixer that never takes a driver: until the
// driver-following renderer lands, the sound unit never arms it and plays the hardware mix.
#include "gba/mp2k_shadow.h"

#include <cstring>

namespace gba {

namespace {

constexpr std::uint32_t kRegionShift = 24;
constexpr std::uint32_t kRegionEwram = 0x02;
constexpr std::uint32_t kRegionIwram = 0x03;
constexpr std::uint32_t kRegionRomFirst = 0x08;
constexpr std::uint32_t kRegionRomLast = 0x0D;
constexpr std::uint32_t kViewIwramMask = 0x7FFF;
constexpr std::uint32_t kViewEwramMask = 0x3FFFF;
constexpr std::uint32_t kViewRomMask = 0x1FFFFFF;

}  // namespace

const std::uint8_t* MemView::slice(std::uint32_t address, std::size_t length) const {
  const std::uint32_t region = address >> kRegionShift;
  const std::uint8_t* base = nullptr;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  if (region == kRegionIwram) {
    base = iwram, size = iwram_size, offset = address & kViewIwramMask;
  } else if (region == kRegionEwram) {
    base = ewram, size = ewram_size, offset = address & kViewEwramMask;
  } else if (region >= kRegionRomFirst && region <= kRegionRomLast) {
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
  out = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return true;
}

// TODO: the driver-following renderer and its verifier. Until then the shadow takes no driver
// (so it is never armed), never finds the driver's state and is never trusted, and this empty
// verifier only lets the owning pointer be destroyed; the real one replaces it.
class ShadowVerifier {};

Mp2kShadow::Mp2kShadow() : history(kMp2kHistoryPairs) {}

Mp2kShadow::~Mp2kShadow() = default;

void Mp2kShadow::init(const std::vector<Mp2kSig>& /*signatures*/) { driver_count = 0; }

void Mp2kShadow::frame_hook(const MemView& /*view*/, std::uint64_t /*sample_index*/,
                            std::uint32_t /*driver_address*/) {}

void Mp2kShadow::render(const MemView& /*view*/, std::int8_t /*fifo_a*/, std::int8_t /*fifo_b*/,
                        float& out_left, float& out_right, std::string& message) {
  message.clear();
  out_left = 0.0f;
  out_right = 0.0f;
}

bool Mp2kShadow::trusted() const { return false; }

bool Mp2kShadow::note_on(Voice& /*voice*/, const MemView& /*view*/, std::uint8_t /*type*/,
                         std::uint32_t /*count*/, std::uint32_t /*wave*/) {
  return false;
}

float Mp2kShadow::fetch(Voice& /*voice*/, const MemView& /*view*/, std::uint32_t /*index*/) {
  return 0.0f;
}

float Mp2kShadow::sample_voice(Voice& /*voice*/, const MemView& /*view*/) { return 0.0f; }

}  // namespace gba
