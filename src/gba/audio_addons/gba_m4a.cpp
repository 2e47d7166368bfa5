// Finding the sound driver in the ROM image. The driver's start-up code carries a literal pool
// that names the SoundInfo pointer, the ident, the address of its RAM mixing routine and the
// sound control register; that pool is the usual way in. Images whose pool differs are found by
// the byte checksum of the driver's main routine instead.
#include <array>

#include "gba/audio_addons/gba_m4a.h"
#include "gba/audio_addons/gba_m4a_layout.h"

namespace gba {

namespace {

using m4a::le32;

// The literal pool: SoundInfo pointer, ident, mixing routine address (any), SOUNDCNT_H, and the
// driver's 0x350 constant.
constexpr std::uint32_t kPoolSoundCntH = 0x04000006;
constexpr std::uint32_t kPoolConstant = 0x350;
constexpr std::size_t kPoolWords = 5;
constexpr std::size_t kPoolSize = kPoolWords * 4;
constexpr std::size_t kPoolStride = 4;

// The main routine's checksum: a CRC over 48 bytes with the standard reflected polynomial and
// initial value but without the final inversion.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::uint32_t kCrcInit = 0xFFFFFFFFu;
constexpr std::uint32_t kMainRoutineCrc = 0xD8158030u;
constexpr std::size_t kMainRoutineWindow = 48;
constexpr std::size_t kMainRoutineSpan = 52;     // bytes that must exist from the window start
constexpr std::size_t kMainRoutineStride = 2;    // Thumb code: every halfword
constexpr std::size_t kMainRoutineRamWord = 116; // offset of the mixing routine's address

// Tables for a checksum that slides over the image one byte at a time: appending a byte is the
// ordinary table step, and because the register is linear in the data, dropping the oldest byte
// is an XOR with that byte's contribution 48 steps later.
struct WindowCrc {
  std::array<std::uint32_t, 256> step{};
  std::array<std::uint32_t, 256> drop{};
  std::uint32_t init_part = 0;  // what the initial value contributes after 48 bytes

  WindowCrc() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (kPolynomial ^ (c >> 1)) : (c >> 1);
      step[n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t reg = append(0, static_cast<std::uint8_t>(n));
      for (std::size_t k = 0; k < kMainRoutineWindow; ++k) reg = append(reg, 0);
      drop[n] = reg;
    }
    init_part = kCrcInit;
    for (std::size_t k = 0; k < kMainRoutineWindow; ++k) init_part = append(init_part, 0);
  }

  std::uint32_t append(std::uint32_t reg, std::uint8_t byte) const {
    return step[(reg ^ byte) & 0xFF] ^ (reg >> 8);
  }
};

const WindowCrc& window_crc() {
  static const WindowCrc tables;
  return tables;
}

void scan_literal_pools(const std::uint8_t* rom, std::size_t size, std::vector<Mp2kSig>& out) {
  for (std::size_t off = 0; off + kPoolSize <= size && out.size() < kMp2kMaxDrivers;
       off += kPoolStride) {
    const std::uint8_t* p = rom + off;
    if (le32(p) != m4a::kSoundInfoPointer || le32(p + 4) != m4a::kIdentCheck) continue;
    const std::uint32_t ram = le32(p + 8);
    if (!m4a::in_work_ram(ram)) continue;
    const bool thumb_or_word = (ram & 1) != 0 || (ram & 3) == 0;
    if (!thumb_or_word || le32(p + 12) != kPoolSoundCntH || le32(p + 16) != kPoolConstant) continue;
    bool known = false;
    for (const Mp2kSig& sig : out) known = known || sig.sound_main_ram == ram;
    if (!known) out.push_back(Mp2kSig{off, ram});
  }
}

void scan_main_routine(const std::uint8_t* rom, std::size_t size, std::vector<Mp2kSig>& out) {
  if (size < kMainRoutineSpan) return;
  const WindowCrc& crc = window_crc();
  const std::uint32_t target = kMainRoutineCrc ^ crc.init_part;
  std::uint32_t reg = 0;
  for (std::size_t k = 0; k < kMainRoutineWindow; ++k) reg = crc.append(reg, rom[k]);
  const std::size_t last = size - kMainRoutineSpan;
  for (std::size_t i = 0;; ++i) {
    if (i % kMainRoutineStride == 0 && reg == target) {
      if (i + kMainRoutineRamWord + 4 > size) return;
      const std::uint32_t ram = le32(rom + i + kMainRoutineRamWord);
      if (m4a::in_work_ram(ram)) out.push_back(Mp2kSig{i, ram});
      return;
    }
    if (i == last) return;
    reg = crc.append(reg, rom[i + kMainRoutineWindow]) ^ crc.drop[rom[i]];
  }
}

}  // namespace

std::vector<Mp2kSig> mp2k_detect(const std::uint8_t* rom, std::size_t size) {
  std::vector<Mp2kSig> found;
  if (rom == nullptr || size < kPoolSize) return found;
  scan_literal_pools(rom, size, found);
  if (found.empty()) scan_main_routine(rom, size, found);
  return found;
}

}  // namespace gba
