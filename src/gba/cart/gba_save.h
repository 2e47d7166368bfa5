// The cartridge's battery-backed save memory, acting as one of the three chip kinds cartridges
// carry: SRAM (plain bytes), EEPROM (bit-serial, driven through DMA) and Flash (command machine
// with unlock sequences, erase, byte program, bank switch and an ID mode). No busy time is
// modelled: every write, program and erase is complete by the access that finishes its command.
// The battery file is the raw chip image with no header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"

namespace gba {

inline constexpr std::uint64_t kSramSizeSmall = 32 * 1024;
inline constexpr std::uint64_t kSramSizeLarge = 64 * 1024;

inline constexpr std::uint64_t kEepromMaxSize = 8 * 1024;
inline constexpr std::uint64_t kEepromSmallSize = 512;  // up to this size: 6 address bits
inline constexpr std::uint32_t kEepromSmallAddressBits = 6;
inline constexpr std::uint32_t kEepromLargeAddressBits = 14;
inline constexpr std::uint32_t kEepromBlockBytes = 8;
// A request is two kind bits, the address bits, then either one closing bit (read) or 64 data
// bits and one closing bit (write).
inline constexpr std::uint32_t kEepromKindBits = 2;
inline constexpr std::uint32_t kEepromReadTailBits = 1;
inline constexpr std::uint32_t kEepromWriteTailBits = 65;
inline constexpr std::uint32_t kEepromReplyDummyBits = 4;
inline constexpr std::uint32_t kEepromReplyBits = 68;  // 4 dummy bits, then 64 data bits
// Room for the longest request plus the one bit that arrives before an overlong buffer is
// dropped.
inline constexpr std::uint32_t kEepromBitCapacity =
    kEepromKindBits + kEepromLargeAddressBits + kEepromWriteTailBits + 1;
// Whole requests in bits, one per DMA unit: 9 and 73 on the 512-byte chip, 17 and 81 on the
// 8 KiB one.
inline constexpr std::uint32_t kEepromSmallReadRequestBits = kEepromKindBits + kEepromSmallAddressBits + kEepromReadTailBits;
inline constexpr std::uint32_t kEepromSmallWriteRequestBits = kEepromKindBits + kEepromSmallAddressBits + kEepromWriteTailBits;
inline constexpr std::uint32_t kEepromLargeReadRequestBits = kEepromKindBits + kEepromLargeAddressBits + kEepromReadTailBits;
inline constexpr std::uint32_t kEepromLargeWriteRequestBits = kEepromKindBits + kEepromLargeAddressBits + kEepromWriteTailBits;

inline constexpr std::uint64_t kFlashBankSize = 64 * 1024;
inline constexpr std::uint64_t kFlashSize64K = 64 * 1024;
inline constexpr std::uint64_t kFlashSize128K = 128 * 1024;
inline constexpr std::uint8_t kFlashManufacturerId = 0xC2;  // the 1 Mbit chip (128 KiB)
inline constexpr std::uint8_t kFlashDeviceId = 0x09;
// A 64 KiB chip must answer as a 512 Kbit part: the games' save code checks the identity
// against the size it expects.
inline constexpr std::uint8_t kFlash64KManufacturerId = 0x32;
inline constexpr std::uint8_t kFlash64KDeviceId = 0x1B;

inline constexpr std::uint8_t kErasedByte = 0xFF;

// SAV0 payload: fixed part plus the three variable byte runs (EEPROM request bits, Flash array,
// SRAM image).
inline constexpr std::uint64_t kSav0FixedBytes = 8258;

// The serial bits of the EEPROM request being received: at most kEepromBitCapacity, one element
// (0 or 1) per bit in arrival order. Fixed storage, so feeding a bit never allocates.
class EepromBitBuffer {
 public:
  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() { count_ = 0; }
  void push_back(std::uint8_t bit) {
    if (count_ < kEepromBitCapacity) bits_[count_++] = bit;
  }
  std::uint8_t operator[](std::uint32_t index) const { return bits_[index]; }
  const std::uint8_t* data() const { return bits_.data(); }
  std::uint8_t* data() { return bits_.data(); }
  // For restoring, after the bits were copied through data(); never beyond the capacity.
  void set_size(std::uint32_t count) {
    count_ = count < kEepromBitCapacity ? count : kEepromBitCapacity;
  }

 private:
  std::array<std::uint8_t, kEepromBitCapacity> bits_{};
  std::uint32_t count_ = 0;
};

// Command states of the Flash chip.
enum FlashState : std::uint8_t {
  kFlashIdle = 0,
  kFlashUnlock1 = 1,  // 0x5555 <- 0xAA seen
  kFlashCommand = 2,  // 0x2AAA <- 0x55 seen, awaiting the command at 0x5555
  kFlashErase = 3,    // erase announced
  kFlashEraseUnlock1 = 4,
  kFlashEraseCommand = 5,
  kFlashProgram = 6,     // the next write is data
  kFlashBankSelect = 7,  // the next write selects the bank
};
inline constexpr std::uint8_t kFlashStateCount = 8;

class GbaSave {
 public:
  bool sram_enabled = false;
  std::uint64_t sram_size = 0;
  std::vector<std::uint8_t> sram_image;

  bool eeprom_enabled = false;
  bool dirty = false;  // one flag for all three kinds: the image changed since configure/load/flush
  std::uint64_t eeprom_size = 0;
  std::uint32_t eeprom_address_bits = 0;
  std::uint32_t eeprom_block_mask = 0;
  std::array<std::uint8_t, kEepromMaxSize> eeprom_cells;
  EepromBitBuffer eeprom_bits;
  bool eeprom_reading = false;
  std::uint32_t eeprom_read_offset = 0;
  std::uint32_t eeprom_read_index = 0;

  bool flash_enabled = false;
  std::uint64_t flash_size = 0;
  std::uint32_t flash_bank_count = 1;
  std::uint8_t flash_manufacturer_id = kFlashManufacturerId;
  std::uint8_t flash_device_id = kFlashDeviceId;
  std::uint8_t flash_state = kFlashIdle;
  bool flash_id_mode = false;
  std::uint8_t flash_bank = 0;
  std::vector<std::uint8_t> flash_array;

  GbaSave();
  ~GbaSave();

  // Configuration by the game runner: one kind, before the first guest instruction. An EEPROM
  // configured with size 0 takes the size the game's first request speaks (6 address bits: 512
  // bytes, 14: 8 KiB), as a cartridge's own chip would answer; until then eeprom_size is the
  // largest and eeprom_address_bits is 0, and a loaded image sits in the cells unchanged, byte i
  // at cell i, for whichever chip the game turns out to speak to.
  void configure_sram(std::uint64_t size);
  void configure_eeprom(std::uint64_t size);
  void configure_flash(std::uint64_t size);

  // Guest accesses through the bus. Offsets are save-window offsets (address - 0x0E000000).
  std::uint8_t sram_read(std::uint32_t offset) const;
  void sram_write(std::uint32_t offset, std::uint8_t value);
  void eeprom_write_bit(std::uint16_t value);
  // The unit count of the DMA transfer that carries the bits about to arrive. The console's
  // games send every request in one transfer, so a chip still waiting for its size learns the
  // game's address width from it before the request's first bit; a count that is no whole
  // request of either chip tells nothing.
  void hear_eeprom_transfer(std::uint32_t units);
  bool eeprom_waits_for_size() const { return eeprom_enabled && eeprom_address_bits == 0; }
  std::uint16_t eeprom_read_bit();
  // The bit the next eeprom_read_bit would answer, for reports: the reply does not move on, and
  // a request still waiting for the chip's size is left waiting (and reads as ready, 1).
  std::uint16_t eeprom_peek_bit() const;
  std::uint8_t flash_read(std::uint32_t offset) const;
  void flash_write(std::uint32_t offset, std::uint8_t value);

  // Battery image in and out. A load refuses an image larger than the chip (or a null pointer
  // with a non-zero count) and then changes nothing; a shorter image leaves the rest erased.
  bool load_sram_bytes(const std::uint8_t* data, std::uint64_t count);
  bool load_eeprom_bytes(const std::uint8_t* data, std::uint64_t count);
  bool load_flash_bytes(const std::uint8_t* data, std::uint64_t count);
  std::vector<std::uint8_t> sram_bytes() const;
  std::vector<std::uint8_t> eeprom_bytes() const;
  std::vector<std::uint8_t> flash_bytes() const;

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

  // EEPROM request helpers, public for the state tools and tests.
  std::uint32_t command_address() const;
  void finish_eeprom_read();
  void finish_eeprom_write();

 private:
  void reset_eeprom_transfer();
  void set_eeprom_geometry(std::uint64_t size);
  void settle_pending_eeprom_request();
  void keep_eeprom_size(std::uint64_t size);
  void flash_erase_chip();
  void flash_erase_sector(std::uint32_t address);
  void flash_program(std::uint32_t address, std::uint8_t value);
  void deserialize_eeprom(gbavantro::debug::SnapshotReader& reader);
  void deserialize_flash(gbavantro::debug::SnapshotReader& reader);
  void deserialize_sram(gbavantro::debug::SnapshotReader& reader);
};

}  // namespace gba
