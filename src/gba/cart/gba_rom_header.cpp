/*
 * Reads a cartridge image's header into a RomHeader and searches the whole image for a
 * save-library tag. parse_rom() fills in every field it can before it judges the header, so a
 * refused ROM that is large enough still carries its title, codes and save type. The entry branch,
 * the fixed byte and the unit code decide ok; the logo and complement results are reported without
 * affecting it.
 */
#include "gba/cart/gba_rom_header.h"

#include <cstring>

namespace gba {

namespace {

// ARM B/BL with condition "always": cond 0xE in bits 31-28, 101 in bits 27-25.
constexpr std::uint32_t kBranchMask = 0xFE000000;
// The mask leaves out bit 24, the link flag, so a top byte of 0xEB (BL) passes as well as 0xEA
// (B).
constexpr std::uint32_t kBranchAlways = 0xEA000000;
constexpr std::uint32_t kBranchOffsetMask = 0x00FFFFFF;
constexpr std::uint32_t kBranchOffsetSign = 0x00800000;
constexpr std::uint32_t kArmPipelineAhead = 8;  // a branch is relative to its address + 8

// The logo area counts as blank when more than this many of its bytes are 0x00 (or 0xFF).
constexpr int kLogoBlankLimit = 140;

// The complement makes the bytes 0xA0..0xBC plus 0x19 sum to zero.
constexpr std::uint32_t kComplementFirst = kHeaderTitleOffset;
constexpr std::uint32_t kComplementLast = kHeaderVersionOffset;
constexpr std::uint8_t kComplementBias = 0x19;

// A tag is only looked for where 16 bytes (tag and version digits) fit before the end.
constexpr std::uint64_t kSignatureWindow = 16;
constexpr std::uint64_t kSignatureAlign = 4;

std::uint32_t read_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string bytes_at(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count) {
  // The explicit count keeps NUL bytes inside the string, where a plain C string conversion would
  // stop at the first one.
  return std::string(reinterpret_cast<const char*>(data + offset), count);
}

}  // namespace

const char* save_type_name(SaveType type) {
  switch (type) {
    case SaveType::none: return "unknown";
    case SaveType::sram: return "SRAM";
    case SaveType::flash512: return "Flash 64KB (512 Kbit)";
    case SaveType::flash1m: return "Flash 128KB (1 Mbit)";
    case SaveType::eeprom: return "EEPROM";
  }
  return "?";
}

// Returns the match at the lowest aligned offset. Either output may be null, and both are left
// untouched when nothing matches, so callers should initialise them.
SaveType detect_save_type(const std::uint8_t* data, std::uint64_t size, std::uint32_t* offset_out,
                          std::string* tag_out) {
  if (data == nullptr || size <= kSignatureWindow) return SaveType::none;
  for (std::uint64_t offset = 0; offset + kSignatureWindow < size; offset += kSignatureAlign) {
    // If two tags match at the same offset, the one listed first wins, so order matters when one
    // tag is a prefix of another.
    for (const SaveSignature& sig : kSaveSignatures) {
      // Comparing the first byte up front spares most offsets the strlen and memcmp calls, which
      // matters when scanning a whole image.
      if (data[offset] != static_cast<std::uint8_t>(sig.tag[0]) ||
          std::memcmp(data + offset, sig.tag, std::strlen(sig.tag)) != 0) {
        continue;
      }
      if (offset_out != nullptr) *offset_out = static_cast<std::uint32_t>(offset);
      if (tag_out != nullptr) *tag_out = sig.tag;
      return sig.type;
    }
  }
  return SaveType::none;
}

RomHeader parse_rom(const std::uint8_t* data, std::uint64_t size) {
  RomHeader header;
  // This one check covers the fixed-offset header reads below, which have no bounds tests of their
  // own.
  if (data == nullptr || size < kRomHeaderSize) {
    header.error = "rom smaller than header (need at least 0xC0 bytes)";
    return header;
  }

  header.entry_word = read_le32(data + kHeaderEntryOffset);
  if ((header.entry_word & kBranchMask) == kBranchAlways) {
    header.entry_is_branch = true;
    std::uint32_t words = header.entry_word & kBranchOffsetMask;
    if (words & kBranchOffsetSign) words |= ~kBranchOffsetMask;  // sign-extend the 24-bit field
    // The field counts 4-byte words. 0x00002E gives 0xB8 + 8, so the target is kRomBase + 0xC0.
    // 0xFFFFFE extends to -2 words, or -8 bytes, and lands on kRomBase itself through unsigned
    // wraparound.
    header.entry_target = (words << 2) + kRomBase + kArmPipelineAhead;
  }

  int zeros = 0;
  int ones = 0;
  for (std::uint32_t i = 0; i < kHeaderLogoSize; ++i) {
    const std::uint8_t b = data[kHeaderLogoOffset + i];
    zeros += b == 0x00;
    ones += b == 0xFF;
  }
  // Exactly 140 blank bytes of either kind still pass; 141 fail.
  header.logo_plausible = zeros <= kLogoBlankLimit && ones <= kLogoBlankLimit;

  header.title = bytes_at(data, kHeaderTitleOffset, kHeaderTitleSize);
  // Strips padding from the end only, so a NUL or space inside the title survives. The game and
  // maker codes below are kept at full length.
  while (!header.title.empty() && (header.title.back() == '\0' || header.title.back() == ' ')) {
    header.title.pop_back();
  }
  header.game_code = bytes_at(data, kHeaderGameCodeOffset, kHeaderGameCodeSize);
  header.maker_code = bytes_at(data, kHeaderMakerOffset, kHeaderMakerSize);
  header.fixed_byte = data[kHeaderFixedOffset];
  header.unit_code = data[kHeaderUnitOffset];
  header.version = data[kHeaderVersionOffset];
  header.complement = data[kHeaderComplementOffset];

  std::uint8_t sum = 0;
  // The sum wraps modulo 256 on purpose, since only its low byte counts. It stops at the version
  // byte, so the stored complement is not part of it.
  for (std::uint32_t i = kComplementFirst; i <= kComplementLast; ++i) sum += data[i];
  // If the summed bytes were all zero, the result would be 0x100 - 0x19 = 0xE7.
  header.computed_complement = static_cast<std::uint8_t>(0 - sum - kComplementBias);
  header.complement_ok = header.complement == header.computed_complement;

  header.save_type =
      detect_save_type(data, size, &header.save_signature_offset, &header.save_signature);

  // Only the first failing check is reported, so a header with several faults names the entry word
  // before the fixed byte, and the unit code last.
  if (!header.entry_is_branch) {
    header.error = "entry word is not an ARM B/BL";
  } else if (header.fixed_byte != kHeaderFixedValue) {
    header.error = "fixed byte 0xB2 != 0x96";
  } else if (header.unit_code != 0) {
    header.error = "main unit code != 0";
  } else {
    header.ok = true;
  }
  return header;
}

}  // namespace gba
