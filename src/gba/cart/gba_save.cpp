/*
 * Applies guest accesses to raw chip images held in memory. A configure call has to come first,
 * since until then writes to that chip are ignored and its reads give fixed values. EEPROM bits
 * collect in a buffer until their count completes a request, which either stores a block or starts
 * a reply that later reads take bit by bit. Flash writes step a state machine whose result decides
 * what the next write means, while SRAM accesses go straight to the image. The kinds share only
 * the dirty flag, which loading and configuring clear.
 */
#include "gba/cart/gba_save.h"

#include <algorithm>
#include <cstring>

namespace gba {

namespace {

// Flash command protocol: two unlock writes to fixed addresses, then the command byte.
constexpr std::uint32_t kFlashOffsetMask = 0xFFFF;
constexpr std::uint32_t kFlashCommandAddr = 0x5555;
constexpr std::uint32_t kFlashUnlockAddr = 0x2AAA;
constexpr std::uint8_t kFlashUnlockByte1 = 0xAA;
constexpr std::uint8_t kFlashUnlockByte2 = 0x55;
constexpr std::uint8_t kFlashCmdErase = 0x80;
constexpr std::uint8_t kFlashCmdEnterId = 0x90;
constexpr std::uint8_t kFlashCmdProgram = 0xA0;
constexpr std::uint8_t kFlashCmdBankSelect = 0xB0;
constexpr std::uint8_t kFlashCmdReset = 0xF0;  // also leaves ID mode
constexpr std::uint8_t kFlashCmdChipErase = 0x10;
constexpr std::uint8_t kFlashCmdSectorErase = 0x30;
// Keeps the top four bits of a 16-bit offset, so each 64 KiB bank has sixteen 4 KiB sectors.
constexpr std::uint32_t kFlashSectorMask = 0xF000;
constexpr std::uint32_t kFlashSectorSize = 0x1000;
constexpr std::uint32_t kFlashIdManufacturerOffset = 0;
constexpr std::uint32_t kFlashIdDeviceOffset = 1;

constexpr std::uint32_t kEepromReadKind = 3;   // request bits 1, 1
constexpr std::uint32_t kEepromWriteKind = 2;  // request bits 1, 0
constexpr std::uint32_t kBitsPerByte = 8;

// A null pointer passes when the count is zero, so an empty image is a valid load. A count equal
// to the capacity also passes.
bool load_refused(const std::uint8_t* data, std::uint64_t count, std::uint64_t capacity) {
  return (data == nullptr && count != 0) || count > capacity;
}

}  // namespace

// The EEPROM cells are a fixed array with no initializer of their own, unlike the SRAM and Flash
// vectors, which start empty.
GbaSave::GbaSave() { eeprom_cells.fill(kErasedByte); }

GbaSave::~GbaSave() = default;

void GbaSave::configure_sram(std::uint64_t size) {
  // Any other size, zero included, becomes 32 KiB, so the image is not empty after this call.
  if (size != kSramSizeSmall && size != kSramSizeLarge) size = kSramSizeSmall;
  sram_enabled = true;
  sram_size = size;
  sram_image.assign(size, kErasedByte);
  dirty = false;
}

void GbaSave::set_eeprom_geometry(std::uint64_t size) {
  eeprom_size = size;
  eeprom_address_bits =
      size <= kEepromSmallSize ? kEepromSmallAddressBits : kEepromLargeAddressBits;
  // A chip smaller than one block has the one block 0; size / 8 - 1 would wrap to all ones.
  const std::uint64_t blocks = size / kEepromBlockBytes;
  // 512 bytes make 64 blocks and mask 63. 8 KiB makes 1024 blocks and mask 1023, so only the low
  // 10 of its 14 address bits choose a block.
  eeprom_block_mask = blocks == 0 ? 0 : static_cast<std::uint32_t>(blocks - 1);
}

void GbaSave::configure_eeprom(std::uint64_t size) {
  eeprom_enabled = true;
  if (size == 0) {
    set_eeprom_geometry(kEepromMaxSize);
    // Must follow set_eeprom_geometry, which has just stored 14 here. Zero is what marks the chip
    // as unsized.
    eeprom_address_bits = 0;  // sized by the first request
  } else {
    set_eeprom_geometry(std::min(size, kEepromMaxSize));
  }
  eeprom_cells.fill(kErasedByte);
  reset_eeprom_transfer();
  eeprom_read_offset = 0;
  dirty = false;
}

void GbaSave::configure_flash(std::uint64_t size) {
  // Any other size gets the larger chip with two banks.
  if (size != kFlashSize64K && size != kFlashSize128K) size = kFlashSize128K;
  flash_enabled = true;
  flash_size = size;
  flash_bank_count = static_cast<std::uint32_t>(size / kFlashBankSize);
  flash_manufacturer_id = size == kFlashSize64K ? kFlash64KManufacturerId : kFlashManufacturerId;
  flash_device_id = size == kFlashSize64K ? kFlash64KDeviceId : kFlashDeviceId;
  flash_state = kFlashIdle;
  flash_id_mode = false;
  flash_bank = 0;
  flash_array.assign(size, kErasedByte);
  dirty = false;
}

// SRAM ----------------------------------------------------------------------------------------

// The image repeats through the whole save window. Its length equals sram_size whenever the
// state is sound; indexing by the length keeps a damaged state inside the image.
std::uint8_t GbaSave::sram_read(std::uint32_t offset) const {
  if (!sram_enabled || sram_image.empty()) return kErasedByte;
  // With a 32 KiB image, offset 0x8000 reaches cell 0 again.
  return sram_image[offset % sram_image.size()];
}

void GbaSave::sram_write(std::uint32_t offset, std::uint8_t value) {
  if (!sram_enabled || sram_image.empty()) return;
  std::uint8_t& cell = sram_image[offset % sram_image.size()];
  // Storing the value already present leaves dirty as it was.
  if (cell == value) return;
  cell = value;
  dirty = true;
}

// EEPROM --------------------------------------------------------------------------------------

void GbaSave::reset_eeprom_transfer() {
  eeprom_bits.clear();
  eeprom_reading = false;
  eeprom_read_index = 0;
}

// Reads the address bits that follow the two kind bits, highest first; bits not yet received count
// as 0. On the small chip 1, 1, 0, 0, 0, 1, 0, 1 gives block 5. While the chip is unsized the loop
// has no rounds and the result is block 0, so callers set the geometry first.
std::uint32_t GbaSave::command_address() const {
  std::uint32_t address = 0;
  const std::uint32_t last = kEepromKindBits + eeprom_address_bits;
  for (std::uint32_t i = kEepromKindBits; i < last; ++i) {
    const std::uint32_t bit = i < eeprom_bits.size() ? eeprom_bits[i] & 1u : 0u;
    address = (address << 1) | bit;
  }
  return address & eeprom_block_mask;
}

void GbaSave::finish_eeprom_read() {
  // Must run before the buffer is cleared, because the address is read from it. Block 5 starts at
  // byte 40.
  eeprom_read_offset = command_address() * kEepromBlockBytes;
  eeprom_read_index = 0;
  eeprom_reading = true;
  eeprom_bits.clear();
}

// Stores the 64 data bits, highest bit of each byte first. On the small chip data starts at bit 8,
// so byte 1 is built from bits 16 to 23. The closing bit is not looked at.
void GbaSave::finish_eeprom_write() {
  const std::uint64_t offset = std::uint64_t{command_address()} * kEepromBlockBytes;
  const std::uint32_t data_start = kEepromKindBits + eeprom_address_bits;
  for (std::uint32_t k = 0; k < kEepromBlockBytes; ++k) {
    std::uint8_t byte = 0;
    for (std::uint32_t b = 0; b < kBitsPerByte; ++b) {
      const std::uint32_t i = data_start + kBitsPerByte * k + b;
      const std::uint8_t bit = i < eeprom_bits.size() ? eeprom_bits[i] & 1u : 0u;
      byte = static_cast<std::uint8_t>((byte << 1) | bit);
    }
    const std::uint64_t cell = offset + k;
    if (cell >= eeprom_size || cell >= kEepromMaxSize) continue;  // past the chip: dropped
    if (eeprom_cells[cell] != byte) dirty = true;
    eeprom_cells[cell] = byte;
  }
  // Comes last because the address and the data are read from the buffer. It also ends a reply
  // still in progress, so the next read answers 1.
  reset_eeprom_transfer();
}

// A request takes effect on the bit that brings it to its exact length, whatever the value of that
// closing bit. Until then a reply already under way is left alone.
void GbaSave::eeprom_write_bit(std::uint16_t value) {
  if (!eeprom_enabled) return;
  eeprom_bits.push_back(static_cast<std::uint8_t>(value & 1u));
  const std::uint32_t n = eeprom_bits.size();
  if (n < kEepromKindBits) return;
  const std::uint32_t kind = eeprom_bits[0] * 2u + eeprom_bits[1];
  // Unsized, a request ends at the large chip's length here, or at the small chip's when the
  // game turns to reading (settle_pending_eeprom_request).
  const bool pending = eeprom_address_bits == 0;
  const std::uint32_t bits = pending ? kEepromLargeAddressBits : eeprom_address_bits;
  const std::uint32_t read_length = kEepromKindBits + bits + kEepromReadTailBits;
  const std::uint32_t write_length = kEepromKindBits + bits + kEepromWriteTailBits;
  if (kind == kEepromReadKind) {
    if (n == read_length) {
      // The address width has to be set before the request is finished, or command_address would
      // see zero address bits and pick block 0.
      if (pending) set_eeprom_geometry(kEepromMaxSize);
      finish_eeprom_read();
      return;
    }
    // A read normally ends at read_length, so a longer one can come from a restored state. It is
    // kept up to the length of a write and dropped one bit later.
    if (n <= write_length) return;
  } else if (kind == kEepromWriteKind) {
    if (n == write_length) {
      if (pending) set_eeprom_geometry(kEepromMaxSize);
      finish_eeprom_write();
      return;
    }
    if (n < write_length) return;
  }
  // A request starting with 0, or one grown past any valid length: drop it, and any reply.
  reset_eeprom_transfer();
}

void GbaSave::hear_eeprom_transfer(std::uint32_t units) {
  // If bits are already buffered, this transfer may only continue a request, so its length says
  // nothing about the address width.
  if (!eeprom_waits_for_size() || !eeprom_bits.empty()) return;
  // Setting the size here lets eeprom_write_bit end a small request at 9 or 73 bits by itself,
  // without waiting for a read. The cells are not touched, so a loaded image survives.
  switch (units) {
    case kEepromSmallReadRequestBits:
    case kEepromSmallWriteRequestBits: set_eeprom_geometry(kEepromSmallSize); break;
    case kEepromLargeReadRequestBits:
    case kEepromLargeWriteRequestBits: set_eeprom_geometry(kEepromMaxSize); break;
    default: break;  // bits fed one by one, or a transfer of no request's length
  }
}

// An unsized chip read while a request of the small chip's length waits: the game spoke 6-bit
// addresses, so the chip is the 512-byte one and the request completes now.
void GbaSave::settle_pending_eeprom_request() {
  const std::uint32_t n = eeprom_bits.size();
  if (n < kEepromKindBits) return;
  const std::uint32_t kind = eeprom_bits[0] * 2u + eeprom_bits[1];
  // Nine bits starting with 1, 1 could also be the beginning of a 17-bit request. The read that
  // led here shows that the game has finished sending.
  const bool small_read = kind == kEepromReadKind && n == kEepromSmallReadRequestBits;
  const bool small_write = kind == kEepromWriteKind && n == kEepromSmallWriteRequestBits;
  // With any other count the bits stay buffered and the size stays open.
  if (!small_read && !small_write) return;
  set_eeprom_geometry(kEepromSmallSize);
  if (small_read) {
    finish_eeprom_read();
  } else {
    finish_eeprom_write();
  }
}

// Settling comes first so that a request completed by this very read already answers with its
// first dummy bit. The bit is fetched before the index moves, and the 68th read ends the reply,
// after which reads give 1.
std::uint16_t GbaSave::eeprom_read_bit() {
  if (eeprom_enabled && eeprom_address_bits == 0) settle_pending_eeprom_request();
  const std::uint16_t result = eeprom_peek_bit();
  if (eeprom_enabled && eeprom_reading && ++eeprom_read_index >= kEepromReplyBits) {
    eeprom_reading = false;
    eeprom_read_index = 0;
  }
  return result;
}

std::uint16_t GbaSave::eeprom_peek_bit() const {
  // Not reading is also the "ready" answer after a write: writes are never busy.
  if (!eeprom_enabled || !eeprom_reading) return 1;
  const std::uint32_t i = eeprom_read_index;
  if (i < kEepromReplyDummyBits) return 0;
  // Index 4 is the top bit of the block's first byte, index 12 the top bit of the second, and
  // index 67 the lowest bit of the eighth.
  const std::uint32_t data_bit = i - kEepromReplyDummyBits;
  const std::uint64_t byte = std::uint64_t{eeprom_read_offset} + data_bit / kBitsPerByte;
  // Bytes past the end of the chip answer 0 bits, not the erased value.
  if (byte >= eeprom_size || byte >= kEepromMaxSize) return 0;
  const std::uint32_t shift = kBitsPerByte - 1 - data_bit % kBitsPerByte;
  return static_cast<std::uint16_t>((eeprom_cells[byte] >> shift) & 1u);
}

// Flash ---------------------------------------------------------------------------------------

std::uint8_t GbaSave::flash_read(std::uint32_t offset) const {
  if (!flash_enabled) return kErasedByte;
  const std::uint32_t a = offset & kFlashOffsetMask;
  // ID mode hides the whole array. It stays on through other commands until a 0xF0 reset, a
  // configure or a load ends it.
  if (flash_id_mode) {
    if (a == kFlashIdManufacturerOffset) return flash_manufacturer_id;
    if (a == kFlashIdDeviceOffset) return flash_device_id;
    return kErasedByte;
  }
  // Offset 0x1234 in bank 1 is array position 0x11234.
  const std::uint64_t position = std::uint64_t{flash_bank} * kFlashBankSize + a;
  return position < flash_array.size() ? flash_array[position] : kErasedByte;
}

// Clears every bank, whichever one is selected.
void GbaSave::flash_erase_chip() {
  std::fill(flash_array.begin(), flash_array.end(), kErasedByte);
  dirty = true;
}

void GbaSave::flash_erase_sector(std::uint32_t address) {
  // Works in the selected bank only: address 0x3ABC in bank 1 erases 0x13000 to 0x13FFF.
  const std::uint64_t start =
      std::uint64_t{flash_bank} * kFlashBankSize + (address & kFlashSectorMask);
  const std::uint64_t end = std::min<std::uint64_t>(start + kFlashSectorSize, flash_array.size());
  for (std::uint64_t i = start; i < end; ++i) flash_array[i] = kErasedByte;
  dirty = true;  // even when the sector was already erased
}

// Programming replaces the byte outright; the model does not restrict it to clearing bits.
void GbaSave::flash_program(std::uint32_t address, std::uint8_t value) {
  // The caller has already cut the address to 16 bits, so it cannot run into the next bank.
  const std::uint64_t position = std::uint64_t{flash_bank} * kFlashBankSize + address;
  if (position >= flash_array.size() || flash_array[position] == value) return;
  flash_array[position] = value;
  dirty = true;
}

void GbaSave::flash_write(std::uint32_t offset, std::uint8_t value) {
  if (!flash_enabled) return;
  const std::uint32_t a = offset & kFlashOffsetMask;
  // 0xF0 resets from any state except while a program waits for its data byte.
  if (value == kFlashCmdReset && flash_state != kFlashProgram) {
    flash_state = kFlashIdle;
    flash_id_mode = false;
    return;
  }
  // A write that does not fit the sequence falls back to idle, so the game must begin again with
  // the first unlock. This holds even for 0xAA at 0x5555 arriving when the second unlock was due.
  std::uint8_t next = kFlashIdle;
  switch (flash_state) {
    case kFlashIdle:
      if (a == kFlashCommandAddr && value == kFlashUnlockByte1) next = kFlashUnlock1;
      break;
    case kFlashUnlock1:
      if (a == kFlashUnlockAddr && value == kFlashUnlockByte2) next = kFlashCommand;
      break;
    case kFlashCommand:
      if (a != kFlashCommandAddr) break;
      if (value == kFlashCmdErase) next = kFlashErase;
      // Takes effect at once and leaves the machine idle, so the next command needs its own unlock
      // writes.
      if (value == kFlashCmdEnterId) flash_id_mode = true;
      if (value == kFlashCmdProgram) next = kFlashProgram;
      if (value == kFlashCmdBankSelect) next = kFlashBankSelect;
      break;
    // An erase needs a second pair of unlock writes after 0x80, making six writes in all.
    case kFlashErase:
      if (a == kFlashCommandAddr && value == kFlashUnlockByte1) next = kFlashEraseUnlock1;
      break;
    case kFlashEraseUnlock1:
      if (a == kFlashUnlockAddr && value == kFlashUnlockByte2) next = kFlashEraseCommand;
      break;
    case kFlashEraseCommand:
      // Chip erase is accepted only at the command address, while for sector erase the address of
      // this write names the sector.
      if (a == kFlashCommandAddr && value == kFlashCmdChipErase) {
        flash_erase_chip();
      } else if (value == kFlashCmdSectorErase) {
        flash_erase_sector(a);
      }
      break;
    // One data byte per command: the state returns to idle, so the next byte needs the full
    // sequence again.
    case kFlashProgram: flash_program(a, value); break;
    case kFlashBankSelect:
      // Any address will do here. The mask works because the bank count is a power of two: with
      // two banks, value 3 selects bank 1.
      flash_bank =
          flash_bank_count <= 1 ? 0 : static_cast<std::uint8_t>(value & (flash_bank_count - 1));
      break;
    default: break;
  }
  flash_state = next;
}

// Battery images ------------------------------------------------------------------------------

bool GbaSave::load_sram_bytes(const std::uint8_t* data, std::uint64_t count) {
  if (!sram_enabled || load_refused(data, count, sram_size)) return false;
  // Refilling before the copy keeps old bytes from surviving behind a shorter image.
  sram_image.assign(sram_size, kErasedByte);
  // The guard keeps a null pointer away from memcpy, where it is undefined even for zero bytes.
  if (count != 0) std::memcpy(sram_image.data(), data, count);
  dirty = false;
  return true;
}

bool GbaSave::load_eeprom_bytes(const std::uint8_t* data, std::uint64_t count) {
  // While the chip is unsized eeprom_size is 8 KiB, so an image up to that length is accepted, and
  // loading does not settle the size.
  if (!eeprom_enabled || load_refused(data, count, std::min(eeprom_size, kEepromMaxSize))) {
    return false;
  }
  eeprom_cells.fill(kErasedByte);
  if (count != 0) std::memcpy(eeprom_cells.data(), data, count);
  // A half-received request or an unfinished reply is dropped, so neither carries over to the new
  // image.
  reset_eeprom_transfer();
  eeprom_read_offset = 0;
  dirty = false;
  return true;
}

bool GbaSave::load_flash_bytes(const std::uint8_t* data, std::uint64_t count) {
  if (!flash_enabled || load_refused(data, count, flash_size)) return false;
  flash_array.assign(flash_size, kErasedByte);
  if (count != 0) std::memcpy(flash_array.data(), data, count);
  // Back to bank 0 and plain reads, so the first access after a load sees the start of the new
  // image.
  flash_bank = 0;
  flash_state = kFlashIdle;
  flash_id_mode = false;
  dirty = false;
  return true;
}

// Returns a copy and leaves dirty set, so clearing the flag after saving is up to the caller.
std::vector<std::uint8_t> GbaSave::sram_bytes() const {
  if (!sram_enabled) return {};
  return sram_image;
}

std::vector<std::uint8_t> GbaSave::eeprom_bytes() const {
  if (!eeprom_enabled) return {};
  // An unsized chip gives all 8 KiB. Once a request settles it as the small chip, only the first
  // 512 bytes are returned.
  const std::uint64_t size = std::min(eeprom_size, kEepromMaxSize);
  return std::vector<std::uint8_t>(eeprom_cells.begin(), eeprom_cells.begin() + size);
}

std::vector<std::uint8_t> GbaSave::flash_bytes() const {
  if (!flash_enabled) return {};
  return flash_array;
}

}  // namespace gba
