// Sound-driver detection on synthetic ROM images: the literal-pool scan and the checksum scan
// of the driver's main routine.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/audio_addons/gba_m4a.h"

namespace gba {

bool operator==(const Mp2kSig& a, const Mp2kSig& b) {
  return a.sound_main_off == b.sound_main_off && a.sound_main_ram == b.sound_main_ram;
}

namespace {

using Image = std::vector<std::uint8_t>;

void put32(Image& rom, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) rom[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void plant_pool(Image& rom, std::size_t at, std::uint32_t ram) {
  const std::uint32_t words[5] = {0x03007FF0, 0x68736D53, ram, 0x04000006, 0x350};
  for (int i = 0; i < 5; ++i) put32(rom, at + 4 * i, words[i]);
}

std::vector<Mp2kSig> detect(const Image& rom) { return mp2k_detect(rom.data(), rom.size()); }

// The main routine's checksum, computed bit by bit: reflected CRC-32 register after the bytes,
// starting from all ones, without the final inversion.
std::uint32_t window_register(const std::uint8_t* p, std::size_t n) {
  std::uint32_t reg = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    reg ^= p[i];
    for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320 : reg >> 1;
  }
  return reg;
}

// Forges 48 bytes at `at` whose register is the driver's: 44 arbitrary bytes, then four bytes
// found by running the register backwards from the target.
void plant_main_routine(Image& rom, std::size_t at) {
  constexpr std::uint32_t kTarget = 0xD8158030;
  for (std::size_t i = 0; i < 44; ++i) rom[at + i] = static_cast<std::uint8_t>(0x5A ^ (i * 7));
  std::uint32_t table[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
    table[n] = c;
  }
  // Each step's top byte identifies the table entry used (the top bytes are all distinct).
  std::uint32_t reg = kTarget;
  std::uint8_t index[4];
  for (int step = 3; step >= 0; --step) {
    std::uint32_t n = 0;
    while ((table[n] >> 24) != (reg >> 24)) ++n;
    index[step] = static_cast<std::uint8_t>(n);
    reg = ((reg ^ table[n]) << 8);  // the low byte is found below
  }
  // Forward again from the 44-byte register, choosing each byte to hit the recorded index.
  std::uint32_t fwd = window_register(&rom[at], 44);
  for (int step = 0; step < 4; ++step) {
    rom[at + 44 + step] = static_cast<std::uint8_t>((fwd ^ index[step]) & 0xFF);
    fwd = table[index[step]] ^ (fwd >> 8);
  }
  ASSERT_EQ(window_register(&rom[at], 48), kTarget) << "forged window";
}

TEST(Mp2kDetect, LiteralPoolRules) {
  Image rom(0x400, 0);
  plant_pool(rom, 0x40, 0x03001235);   // Thumb entry in IWRAM
  plant_pool(rom, 0x80, 0x03001235);   // same address again: one entry
  plant_pool(rom, 0xC0, 0x08001000);   // ROM, not RAM: ignored
  plant_pool(rom, 0x100, 0x02000102);  // 2 modulo 4: ignored
  plant_pool(rom, 0x142, 0x02000200);  // not word-aligned in the image: never read
  plant_pool(rom, 0x180, 0x02000200);  // ARM entry in EWRAM
  EXPECT_EQ(detect(rom), (std::vector<Mp2kSig>{{0x40, 0x03001235}, {0x180, 0x02000200}}));
}

TEST(Mp2kDetect, KeepsTheFirstFourInstances) {
  Image rom(0x400, 0);
  for (std::uint32_t i = 0; i < 5; ++i) plant_pool(rom, 0x20 + 0x40 * i, 0x03000001 + 0x100 * i);
  const std::vector<Mp2kSig> sigs = detect(rom);
  ASSERT_EQ(sigs.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sigs[i], (Mp2kSig{0x20 + 0x40 * i, 0x03000001 + 0x100 * i}));
  }
}

TEST(Mp2kDetect, ImageSizeLimits) {
  Image rom(20, 0);
  plant_pool(rom, 0, 0x03000001);
  EXPECT_EQ(detect(rom).size(), 1u) << "exactly one pool fits";
  EXPECT_TRUE(mp2k_detect(rom.data(), 19).empty());
  EXPECT_TRUE(mp2k_detect(nullptr, 1024).empty());
}

TEST(Mp2kDetect, MainRoutineChecksumFallback) {
  Image rom(0x200, 0xFF);
  plant_main_routine(rom, 0x46);  // an even, not word-aligned offset
  put32(rom, 0x46 + 116, 0x03000F01);
  EXPECT_EQ(detect(rom), (std::vector<Mp2kSig>{{0x46, 0x03000F01}}));

  put32(rom, 0x46 + 116, 0x08000F01);
  EXPECT_TRUE(detect(rom).empty()) << "the first matching window decides, even without RAM";

  Image odd(0x200, 0xFF);
  plant_main_routine(odd, 0x45);
  put32(odd, 0x45 + 116, 0x03000F01);
  EXPECT_TRUE(detect(odd).empty()) << "only even offsets are code";

  Image pool_wins = rom;
  put32(pool_wins, 0x46 + 116, 0x03000F01);
  plant_pool(pool_wins, 0x1C0, 0x02000004);
  EXPECT_EQ(detect(pool_wins), (std::vector<Mp2kSig>{{0x1C0, 0x02000004}}))
      << "the checksum scan runs only when no pool was found";
}

TEST(Mp2kDetect, MainRoutineNearTheImageEnd) {
  // The window needs 52 bytes from its start and the address word 120.
  Image rom(0x40 + 119, 0xFF);  // the address word would end one byte past the image
  plant_main_routine(rom, 0x40);
  rom[0x40 + 116] = 0x01;
  rom[0x40 + 117] = 0x00;
  rom[0x40 + 118] = 0x00;
  EXPECT_TRUE(detect(rom).empty());

  Image tiny(48 + 3, 0xFF);
  plant_main_routine(tiny, 0);
  EXPECT_TRUE(detect(tiny).empty()) << "51 bytes: too short for the scan";

  Image exact(52, 0xFF);
  plant_main_routine(exact, 4);
  EXPECT_TRUE(detect(exact).empty()) << "4 + 52 passes the end";
}

}  // namespace
}  // namespace gba
