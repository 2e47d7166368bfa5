/*
 * Turns guest register writes into a page table that translate() reads. Source, destination and
 * size writes are merely staged; a command write carrying a remap code then checks them and
 * rewrites the pages, so the guest has to set the three fields first. configure() decides from the
 * image whether the mapper is active, and it has to run before deserialize(), which compares the
 * stored image size with the current one.
 */
#include "gba/bus/gba_matrix_memory.h"

#include <algorithm>

namespace gba {

namespace {

constexpr std::uint32_t kDisabledSize = 0x1000;
// A fresh enable looks as if 0x1000 bytes from image offset 0x200 had been mapped to aperture
// offset 0x1000: pages 0-7 are the identity, pages 8-15 are shifted by one page.
constexpr std::uint32_t kEnabledSource = 0x200;
constexpr std::uint32_t kEnabledDest = 0x1000;
constexpr std::uint32_t kEnabledSize = 0x1000;
constexpr std::uint32_t kPageShift = 9;  // register counts 512-byte pages
constexpr std::uint32_t kLowHalf = 0xFFFF;
constexpr std::uint32_t kHighHalf = 0xFFFF0000;
constexpr std::uint64_t kSaturated = 0xFFFFFFFF;

}  // namespace

void GbaMatrixMemory::load_disabled_defaults() {
  command = 0;
  source = 0;
  dest = 0;
  size = kDisabledSize;
  remap_count = 0;
  mapped_end = 0;
  pages.fill(0);
}

void GbaMatrixMemory::load_enabled_defaults() {
  source = kEnabledSource;
  dest = kEnabledDest;
  size = kEnabledSize;
  command = 0;
  remap_count = 0;
  mapped_end = kEnabledSource + kEnabledSize;
  const std::uint32_t half = kPageCount / 2;
  for (std::uint32_t page = 0; page < half; ++page) pages[page] = page * kPageSize;
  for (std::uint32_t page = half; page < kPageCount; ++page) {
    // Page 8 gets 0x200 and page 15 gets 0x1000, so the upper half shows image bytes 0x200-0x11FF,
    // which ends at the mapped_end set above.
    pages[page] = (page - half + 1) * kPageSize;
  }
}

void GbaMatrixMemory::configure(const std::uint8_t* rom, std::uint64_t image_size) {
  rom_size = image_size;
  // The size test comes before the game code read, so a short image is not indexed at 0xAC. An
  // image of exactly 32 MiB leaves the mapper off.
  enabled = rom != nullptr && image_size > kWindowSize && rom[kGameCodeOffset] == kMapperGameCodeLetter;
  load_disabled_defaults();
  if (enabled) load_enabled_defaults();
}

// Keeps enabled and rom_size, so the image does not have to be configured again.
void GbaMatrixMemory::reset() {
  load_disabled_defaults();
  if (enabled) load_enabled_defaults();
}

bool GbaMatrixMemory::remap() {
  // One test on the combined bits proves both fields are multiples of 0x200 and below 0x2000. A
  // zero size is refused here, before the subtraction below could wrap with a zero destination.
  if (((dest | size) & ~kRemapFieldMask) != 0 || size == 0) return false;
  // Keeps first + k below 16. Destination 0x1000 with size 0x1000 ends at 0x1FFF and passes; size
  // 0x1200 would end at 0x21FF and is refused.
  if (dest + size - 1 >= kApertureSize) return false;
  const std::uint32_t first = dest / kPageSize;
  for (std::uint32_t k = 0; k < size / kPageSize; ++k) pages[first + k] = source + kPageSize * k;
  // Added in 64 bits because a source restored from a snapshot is not masked and could wrap.
  // mapped_end is a high-water mark: a later remap to a lower source does not reduce it.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{source} + size, kSaturated);
  mapped_end = std::max(mapped_end, static_cast<std::uint32_t>(end));
  return true;
}

void GbaMatrixMemory::apply_command(std::uint32_t value) {
  command = value;
  // A refused remap leaves the pages and the count alone, though the command value is still
  // stored.
  if ((value == kCommandRemap || value == kCommandRemapAlt) && remap()) ++remap_count;
}

void GbaMatrixMemory::write_register(std::uint32_t index, std::uint32_t value) {
  switch (index) {
    case kRegCommand: apply_command(value); break;
    case kRegSource: source = value & kSourceMask; break;
    case kRegDest: dest = value & kDestMask; break;
    case kRegSize:
      // The guest writes a page count and size holds bytes: 8 becomes 0x1000. Writing zero keeps
      // the previous size.
      if (value != 0) size = value << kPageShift;
      break;
    default: break;
  }
}

void GbaMatrixMemory::write32(std::uint32_t address, std::uint32_t value) {
  if (!enabled || !is_register_address(address)) return;
  write_register(address & kRegisterSelectMask, value);
}

void GbaMatrixMemory::write16(std::uint32_t address, std::uint16_t value) {
  if (!enabled || !is_register_address(address)) return;
  switch (address & kRegisterSelectMask) {
    // The merged word is what gets compared, so a halfword of 0x01 starts a remap only while the
    // upper half of command is zero.
    case kRegCommand: apply_command((command & kHighHalf) | value); break;
    case kRegSource: source = (source & kSourceHighKeep) | value; break;
    case kRegDest: dest = (dest & kDestHighKeep) | value; break;
    case kRegSize: {
      const std::uint32_t pages_written = (size & kHighHalf) | (value & kLowHalf);
      if (pages_written != 0) size = pages_written << kPageShift;
      break;
    }
    default: break;
  }
}

// The field order must match deserialize(). The total is kPayloadSize: 1 + 8 + 6 * 4 + 16 * 4 = 97
// bytes.
void GbaMatrixMemory::serialize(gbavantro::debug::SnapshotWriter& writer) const {
  writer.u8(enabled ? 1 : 0);
  writer.u64(rom_size);
  writer.u32(command);
  writer.u32(source);
  writer.u32(dest);
  writer.u32(size);
  writer.u32(remap_count);
  writer.u32(mapped_end);
  for (std::uint32_t page : pages) writer.u32(page);
}

void GbaMatrixMemory::deserialize(gbavantro::debug::SnapshotReader& reader) {
  const bool stored_enabled = reader.u8() != 0;
  // Read into a local so that rom_size keeps describing the image now loaded.
  const std::uint64_t stored_rom_size = reader.u64();
  command = reader.u32();
  source = reader.u32();
  dest = reader.u32();
  size = reader.u32();
  remap_count = reader.u32();
  mapped_end = reader.u32();
  for (std::uint32_t& page : pages) page = reader.u32();
  // A state saved with another image must never map pages into this one. Page offsets need no
  // check of their own: translate() bounds every access by the current image size.
  enabled = stored_enabled && stored_rom_size == rom_size && rom_size > kWindowSize;
  if (!enabled) load_disabled_defaults();
}

}  // namespace gba
