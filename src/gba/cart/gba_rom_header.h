// The cartridge header (first 192 bytes of the ROM image) with its structural checks, and the
// save type the cartridge's save library reveals by the version tag it leaves in the image.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gba {

enum class SaveType : std::uint32_t {
  none = 0,
  sram = 1,
  flash512 = 2,
  flash1m = 3,
  eeprom = 4,
};

const char* save_type_name(SaveType type);

struct SaveSignature {
  const char* tag;
  SaveType type;
};

// Scanned in this order at each offset, so at one offset an earlier row wins.
inline constexpr std::array<SaveSignature, 5> kSaveSignatures{{
    {"EEPROM_V", SaveType::eeprom},
    {"SRAM_V", SaveType::sram},
    {"FLASH1M_V", SaveType::flash1m},
    {"FLASH512_V", SaveType::flash512},
    {"FLASH_V", SaveType::flash512},
}};

inline constexpr std::uint64_t kRomHeaderSize = 0xC0;
inline constexpr std::uint32_t kHeaderEntryOffset = 0x00;
inline constexpr std::uint32_t kHeaderLogoOffset = 0x04;
inline constexpr std::uint32_t kHeaderLogoSize = 156;
inline constexpr std::uint32_t kHeaderTitleOffset = 0xA0;
inline constexpr std::uint32_t kHeaderTitleSize = 12;
inline constexpr std::uint32_t kHeaderGameCodeOffset = 0xAC;
inline constexpr std::uint32_t kHeaderGameCodeSize = 4;
inline constexpr std::uint32_t kHeaderMakerOffset = 0xB0;
inline constexpr std::uint32_t kHeaderMakerSize = 2;
inline constexpr std::uint32_t kHeaderFixedOffset = 0xB2;
inline constexpr std::uint32_t kHeaderUnitOffset = 0xB3;
inline constexpr std::uint32_t kHeaderVersionOffset = 0xBC;
inline constexpr std::uint32_t kHeaderComplementOffset = 0xBD;
inline constexpr std::uint8_t kHeaderFixedValue = 0x96;
inline constexpr std::uint32_t kRomBase = 0x08000000;

struct RomHeader {
  std::uint32_t entry_word = 0;
  std::uint32_t entry_target = 0;  // 0 when the entry word is not a branch
  bool entry_is_branch = false;
  std::string title;       // trailing 0x00 and 0x20 bytes removed
  std::string game_code;   // the 4 bytes as stored, zero bytes included
  std::string maker_code;  // the 2 bytes as stored
  std::uint8_t fixed_byte = 0;
  std::uint8_t unit_code = 0;
  std::uint8_t version = 0;
  std::uint8_t complement = 0;
  std::uint8_t computed_complement = 0;
  bool complement_ok = false;   // informational
  bool logo_plausible = false;  // informational
  SaveType save_type = SaveType::none;
  std::uint32_t save_signature_offset = 0;
  std::string save_signature;
  bool ok = false;
  std::string error;
};

// Never fails by throwing: a bad header comes back with ok false and the reason in error.
RomHeader parse_rom(const std::uint8_t* data, std::uint64_t size);

// The save type of the tag found at the lowest 4-aligned offset; none (outputs untouched) when
// no tag is found. Either output pointer may be null.
SaveType detect_save_type(const std::uint8_t* data, std::uint64_t size, std::uint32_t* offset_out,
                          std::string* tag_out);

}  // namespace gba
