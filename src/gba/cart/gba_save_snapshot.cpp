// SAV0 payload of the save chip: the EEPROM group, then the Flash group, then the SRAM group.
// The groups are optional from the back, so payloads written before Flash or SRAM existed still
// load. Every size, length and index is checked before use: a payload that breaks an invariant
// clears the reader's ok flag, leaves the chip in a state that cannot address outside its images,
// and allocates nothing beyond the bytes actually present.
#include <algorithm>

#include "gba/cart/gba_save.h"

namespace gba {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

namespace {

constexpr std::uint32_t kEepromMaxBlockMask = kEepromMaxSize / kEepromBlockBytes - 1;

void write_run(SnapshotWriter& writer, const std::uint8_t* data, std::uint32_t count) {
  writer.u32(count);
  writer.bytes(data, count);
}

// A length-prefixed run into a vector. A run that is longer than the bytes left, or than the
// owner allows, is refused before anything is allocated: the vector is emptied and ok cleared.
void read_run(SnapshotReader& reader, std::vector<std::uint8_t>& out, std::uint64_t limit) {
  const std::uint32_t length = reader.u32();
  if (length > reader.remaining() || length > limit) {
    out.clear();
    reader.invalidate();
    return;
  }
  out.resize(length);
  reader.bytes(out.data(), length);
}

bool is_flash_size(std::uint64_t size) {
  return size == 0 || size == kFlashSize64K || size == kFlashSize128K;
}

bool is_sram_size(std::uint64_t size) {
  return size == 0 || size == kSramSizeSmall || size == kSramSizeLarge;
}

}  // namespace

void GbaSave::serialize(SnapshotWriter& writer) const {
  writer.u8(eeprom_enabled ? 1 : 0);
  writer.u8(dirty ? 1 : 0);
  writer.u64(eeprom_size);
  writer.u32(eeprom_address_bits);
  writer.u32(eeprom_block_mask);
  writer.bytes(eeprom_cells.data(), eeprom_cells.size());
  write_run(writer, eeprom_bits.data(), eeprom_bits.size());
  writer.u8(eeprom_reading ? 1 : 0);
  writer.u32(eeprom_read_offset);
  writer.u32(eeprom_read_index);

  writer.u8(flash_enabled ? 1 : 0);
  writer.u64(flash_size);
  writer.u32(flash_bank_count);
  writer.u8(flash_manufacturer_id);
  writer.u8(flash_device_id);
  writer.u8(flash_state);
  writer.u8(flash_id_mode ? 1 : 0);
  writer.u8(flash_bank);
  write_run(writer, flash_array.data(), static_cast<std::uint32_t>(flash_array.size()));

  writer.u8(sram_enabled ? 1 : 0);
  writer.u64(sram_size);
  write_run(writer, sram_image.data(), static_cast<std::uint32_t>(sram_image.size()));
}

void GbaSave::deserialize(SnapshotReader& reader) {
  deserialize_eeprom(reader);
  if (reader.at_end()) return;  // payload without the Flash and SRAM groups
  deserialize_flash(reader);
  if (reader.at_end()) return;  // payload without the SRAM group
  deserialize_sram(reader);
}

void GbaSave::deserialize_eeprom(SnapshotReader& reader) {
  const bool was_sized = eeprom_enabled && eeprom_address_bits != 0;
  const std::uint64_t sized_at = eeprom_size;
  eeprom_enabled = reader.u8() != 0;
  dirty = reader.u8() != 0;
  eeprom_size = reader.u64();
  eeprom_address_bits = reader.u32();
  eeprom_block_mask = reader.u32();
  if (eeprom_size > kEepromMaxSize || eeprom_address_bits > kEepromLargeAddressBits ||
      eeprom_block_mask > kEepromMaxBlockMask) {
    reader.invalidate();
    eeprom_size = std::min(eeprom_size, kEepromMaxSize);
    eeprom_address_bits = std::min(eeprom_address_bits, kEepromLargeAddressBits);
    eeprom_block_mask &= kEepromMaxBlockMask;
  }
  reader.bytes(eeprom_cells.data(), eeprom_cells.size());

  // The longest request still being collected is a whole write; one more bit then drops it.
  const std::uint32_t request_bits = eeprom_address_bits == 0 ? kEepromLargeAddressBits : eeprom_address_bits;
  const std::uint32_t bit_limit = kEepromKindBits + request_bits + kEepromWriteTailBits;
  const std::uint32_t bit_count = reader.u32();
  eeprom_bits.clear();
  if (bit_count > bit_limit || bit_count > reader.remaining()) {
    reader.invalidate();
  } else {
    reader.bytes(eeprom_bits.data(), bit_count);
    eeprom_bits.set_size(bit_count);
    bool bits_ok = true;
    for (std::uint32_t i = 0; i < bit_count; ++i) bits_ok = bits_ok && eeprom_bits[i] <= 1;
    if (!bits_ok) {
      reader.invalidate();
      eeprom_bits.clear();
    }
  }

  eeprom_reading = reader.u8() != 0;
  eeprom_read_offset = reader.u32();
  eeprom_read_index = reader.u32();
  if (eeprom_read_index >= kEepromReplyBits || eeprom_read_offset >= kEepromMaxSize) {
    reader.invalidate();
    eeprom_reading = false;
    eeprom_read_offset = 0;
    eeprom_read_index = 0;
  }
  if (was_sized && eeprom_enabled && eeprom_address_bits == 0) keep_eeprom_size(sized_at);
}

// A state taken before the game first spoke to its chip, loaded once the chip has its size: the
// size is the cartridge's, not the moment's, so the chip keeps it, and the game, speaking again
// from the state on, finds the chip it already spoke to. A request the state left half-sent
// that is too long for this chip is dropped, as the chip would drop it at the next bit.
void GbaSave::keep_eeprom_size(std::uint64_t size) {
  set_eeprom_geometry(size);
  if (eeprom_bits.size() > kEepromKindBits + eeprom_address_bits + kEepromWriteTailBits) eeprom_bits.clear();
}

void GbaSave::deserialize_flash(SnapshotReader& reader) {
  flash_enabled = reader.u8() != 0;
  flash_size = reader.u64();
  flash_bank_count = reader.u32();
  flash_manufacturer_id = reader.u8();
  flash_device_id = reader.u8();
  flash_state = reader.u8();
  flash_id_mode = reader.u8() != 0;
  flash_bank = reader.u8();
  read_run(reader, flash_array, kFlashSize128K);

  const std::uint64_t banks = std::max<std::uint64_t>(1, flash_size / kFlashBankSize);
  if (!is_flash_size(flash_size) || flash_array.size() != flash_size || flash_bank_count != banks ||
      flash_bank >= flash_bank_count || flash_state >= kFlashStateCount) {
    reader.invalidate();
    flash_size = flash_array.size();
    flash_bank_count = 1;
    flash_bank = 0;
    flash_state = kFlashIdle;
  }
}

void GbaSave::deserialize_sram(SnapshotReader& reader) {
  sram_enabled = reader.u8() != 0;
  sram_size = reader.u64();
  read_run(reader, sram_image, kSramSizeLarge);
  if (!is_sram_size(sram_size) || sram_image.size() != sram_size) {
    reader.invalidate();
    sram_size = sram_image.size();
  }
}

}  // namespace gba
