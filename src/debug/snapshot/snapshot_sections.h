// The section tags of a "GBAS" container and the catalog a load builds from its framing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "debug/snapshot/snapshot.h"

namespace gbavantro::debug {

// A tag as stored: its four bytes read as a little-endian word.
constexpr std::uint32_t section_tag(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The sections this program knows, in the order they are written and restored.
enum class Section : std::uint8_t { kCpu, kBus, kIo, kAudio, kSave, kPpu, kMeta, kMods };
inline constexpr std::size_t kKnownSectionCount = 8;
inline constexpr std::size_t kRequiredSectionCount = 6;  // kCpu .. kPpu

inline constexpr std::array<std::uint32_t, kKnownSectionCount> kSectionTags = {
    section_tag("CPU0"), section_tag("BUS0"), section_tag("IO_0"), section_tag("AUD0"),
    section_tag("SAV0"), section_tag("PPU0"), section_tag("META"), section_tag("MODS"),
};
inline constexpr std::array<const char*, kKnownSectionCount> kSectionNames = {
    "CPU0", "BUS0", "IO_0", "AUD0", "SAV0", "PPU0", "META", "MODS",
};

constexpr std::uint32_t tag_of(Section s) { return kSectionTags[static_cast<std::size_t>(s)]; }
constexpr const char* name_of(Section s) { return kSectionNames[static_cast<std::size_t>(s)]; }

// What the framing of a container says, once it has passed every framing check.
struct SectionCatalog {
  std::uint32_t version = 0;
  std::uint32_t count = 0;
  std::array<std::optional<Span>, kKnownSectionCount> known;  // sections of other tags are skipped

  const std::optional<Span>& operator[](Section s) const { return known[static_cast<std::size_t>(s)]; }
};

// Header, SHA-1 and section framing checks in their fixed order; the first failure gives its
// message. `rom_sha1_hex` null or empty accepts any ROM field.
bool read_section_catalog(const std::uint8_t* data, std::uint64_t size, const char* rom_sha1_hex,
                          SectionCatalog& catalog, std::string& message);

// The 40-byte ROM field for a ROM text: its first 40 characters up to the terminator, the rest
// zero; all zero for null.
std::array<std::uint8_t, kRomSha1FieldSize> rom_sha1_field(const char* rom_sha1_hex);

}  // namespace gbavantro::debug
