// Damaged inputs of every parser on the cartridge side: SAV0 and clock payloads with flipped,
// overwritten and cut bytes, and random ROM images. Run under the sanitizers, they must neither
// touch memory outside the images nor allocate more than the bytes present.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/cart/gba_rom_header.h"
#include "gba/devices/gba_rtc.h"
#include "gba/cart/gba_save.h"

namespace {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

constexpr int kRounds = 1500;

template <typename T>
std::vector<std::uint8_t> payload_of(const T& component) {
  SnapshotWriter writer;
  component.serialize(writer);
  return writer.buffer;
}

// Damages a copy of `good` in one of several ways, biased towards the fields that carry sizes.
std::vector<std::uint8_t> damage(const std::vector<std::uint8_t>& good, std::mt19937& rng,
                                 const std::vector<std::size_t>& hot_offsets) {
  std::vector<std::uint8_t> bytes = good;
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  switch (pick(4)) {
    case 0:  // cut short
      bytes.resize(pick(bytes.size() + 1));
      break;
    case 1:  // a size field overwritten
      if (!hot_offsets.empty()) {
        const std::size_t at = hot_offsets[pick(hot_offsets.size())];
        for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
          bytes[at + i] = static_cast<std::uint8_t>(rng());
      }
      break;
    case 2:  // random bytes flipped
      for (int i = 0; i < 8 && !bytes.empty(); ++i)
        bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(rng());
      break;
    default:  // extra bytes appended
      for (std::size_t i = pick(64); i > 0; --i) bytes.push_back(static_cast<std::uint8_t>(rng()));
      break;
  }
  return bytes;
}

void exercise(gba::GbaSave& save, std::mt19937& rng) {
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t offset = static_cast<std::uint32_t>(rng());
    const std::uint8_t value = static_cast<std::uint8_t>(rng());
    save.sram_write(offset, value);
    save.sram_read(offset);
    save.flash_write(offset & 1 ? 0x5555 : offset, value);
    save.flash_read(offset);
    save.eeprom_write_bit(value);
    save.eeprom_read_bit();
  }
  save.sram_bytes();
  save.flash_bytes();
  save.eeprom_bytes();
}

TEST(PayloadFuzz, SaveChipDeserializeStaysInBounds) {
  std::mt19937 rng(20261216);
  std::vector<std::vector<std::uint8_t>> sources;
  {
    gba::GbaSave s;
    s.configure_sram(32768);
    sources.push_back(payload_of(s));
  }
  {
    gba::GbaSave s;
    s.configure_eeprom(512);
    for (int i = 0; i < 5; ++i) s.eeprom_write_bit(1);
    sources.push_back(payload_of(s));
  }
  {
    gba::GbaSave s;
    s.configure_flash(65536);
    sources.push_back(payload_of(s));
  }
  for (int round = 0; round < kRounds; ++round) {
    const auto& good = sources[static_cast<std::size_t>(round) % sources.size()];
    // Offsets of the size fields in each payload (EEPROM size and the three run lengths).
    const std::uint32_t lb = good[8210];
    const std::size_t b = 8214 + lb;
    const std::uint64_t lf = good[b + 27] | good[b + 28] << 8 | good[b + 29] << 16;
    const std::size_t c = b + 31 + lf;
    const std::vector<std::size_t> hot = {2,      10,     14,     8210,   b + 1, b + 5, b + 10,
                                          b + 18, b + 24, b + 26, b + 27, c + 1, c + 9};
    const auto bytes = damage(good, rng, hot);
    gba::GbaSave save;
    SnapshotReader reader(bytes.data(), bytes.size());
    save.deserialize(reader);
    EXPECT_LE(save.sram_image.size() + save.flash_array.size(), bytes.size());
    exercise(save, rng);
  }
}

TEST(PayloadFuzz, ClockDeserializeStaysInBounds) {
  std::mt19937 rng(42);
  gba::GbaRtc source;
  const auto good = payload_of(source);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::uint8_t> bytes = damage(good, rng, {4, 6, 7, 15, 30, 33});
    if (round % 3 == 0) {
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    }
    gba::GbaRtc rtc;
    SnapshotReader reader(bytes.data(), bytes.size());
    rtc.deserialize(reader);
    for (int i = 0; i < 300; ++i) rtc.gpio_write(static_cast<std::uint8_t>(rng()));
    rtc.current_seconds();
    rtc.now();
  }
}

TEST(PayloadFuzz, RomParsingTakesAnyBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::uint8_t> rom(std::uniform_int_distribution<std::size_t>(0, 400)(rng));
    for (auto& b : rom) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 'S' : rng());
    const gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
    EXPECT_EQ(h.ok, h.error.empty());
  }
}

}  // namespace
