// Framing checks of a "GBAS" container: magic, version, ROM SHA-1, header length, section count,
// the section walk and the catalog each version accepts. Payloads are not looked at here.
#include <algorithm>
#include <cstring>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "debug/snapshot/snapshot_sections.h"

namespace gbavantro::debug {

namespace {

// The walk may visit millions of sections in a damaged file, so duplicates are found after it
// from one sorted array rather than from a growing map: tag in the high half, index in the low.
constexpr unsigned kTagKeyShift = 32;
constexpr std::uint64_t kIndexKeyMask = 0xFFFFFFFFu;

// Index of the first section whose tag an earlier section already had, or `limit`. Sorted by
// tag and then index, every key that repeats its predecessor's tag is a duplicate.
std::uint64_t first_duplicate(std::vector<std::uint64_t>& keys, std::uint64_t limit) {
  std::sort(keys.begin(), keys.end());
  std::uint64_t first = limit;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if ((keys[i] >> kTagKeyShift) == (keys[i - 1] >> kTagKeyShift)) first = std::min(first, keys[i] & kIndexKeyMask);
  }
  return first;
}

bool fail(std::string& message, const char* text) {
  message = text;
  return false;
}

std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Walks `count` sections from the end of the header. Framing errors and duplicates are reported
// in walk order: whichever the walk would meet first.
bool walk_sections(const std::uint8_t* data, std::uint64_t size, SectionCatalog& catalog, std::string& message) {
  std::vector<std::uint64_t> keys;
  keys.reserve(std::min<std::uint64_t>(catalog.count, kKnownSectionCount * 2));
  std::vector<Span> spans;
  spans.reserve(keys.capacity());
  const char* framing_error = nullptr;
  std::uint64_t pos = kHeaderSize;
  std::uint64_t index = 0;
  for (; index < catalog.count; ++index) {
    if (size - pos < kSectionHeaderSize) {
      framing_error = "snapshot: truncated section header";
      break;
    }
    const std::uint32_t tag = load_le32(data + pos);
    const std::uint64_t length = load_le32(data + pos + 4);
    const std::uint64_t payload = pos + kSectionHeaderSize;
    if (length > size - payload) {
      framing_error = "snapshot: section overruns file";
      break;
    }
    keys.push_back(static_cast<std::uint64_t>(tag) << kTagKeyShift | index);
    spans.push_back(Span{payload, length});
    pos = payload + length;
  }
  if (first_duplicate(keys, index) < index) return fail(message, "snapshot: duplicate section");
  if (framing_error != nullptr) return fail(message, framing_error);
  if (pos != size) return fail(message, "snapshot: trailing container data");

  for (std::uint64_t key : keys) {
    const auto tag = static_cast<std::uint32_t>(key >> kTagKeyShift);
    const auto it = std::find(kSectionTags.begin(), kSectionTags.end(), tag);
    if (it != kSectionTags.end()) {
      catalog.known[static_cast<std::size_t>(it - kSectionTags.begin())] = spans[key & kIndexKeyMask];
    }
  }
  return true;
}

}  // namespace

std::array<std::uint8_t, kRomSha1FieldSize> rom_sha1_field(const char* rom_sha1_hex) {
  std::array<std::uint8_t, kRomSha1FieldSize> field{};
  if (rom_sha1_hex == nullptr) return field;
  for (std::size_t i = 0; i < kRomSha1FieldSize && rom_sha1_hex[i] != '\0'; ++i) {
    field[i] = static_cast<std::uint8_t>(rom_sha1_hex[i]);
  }
  return field;
}

bool read_section_catalog(const std::uint8_t* data, std::uint64_t size, const char* rom_sha1_hex,
                          SectionCatalog& catalog, std::string& message) {
  if (data == nullptr || size == 0) return fail(message, "snapshot: empty/unreadable memory state");
  if (size < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0) {
    return fail(message, "snapshot: bad magic (not a GBAS file)");
  }

  // The rest of the header under the reader's rule: what is missing reads as zero, and a block
  // that does not fit reads as zeros as a whole.
  SnapshotReader header(data + kMagicSize, static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize)) -
                                               kMagicSize);
  catalog.version = header.u32();
  std::array<std::uint8_t, kRomSha1FieldSize> stored_sha1{};
  header.bytes(stored_sha1.data(), stored_sha1.size());
  catalog.count = header.u32();

  if (catalog.version != kSnapshotVersion && catalog.version != kLegacySnapshotVersion) {
    message = "snapshot: version mismatch (file v" + std::to_string(catalog.version) + ", runtime v" +
              std::to_string(kSnapshotVersion) + ")";
    return false;
  }
  if (rom_sha1_hex != nullptr && rom_sha1_hex[0] != '\0' && rom_sha1_field(rom_sha1_hex) != stored_sha1) {
    return fail(message, "snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)");
  }
  if (!header.ok) return fail(message, "snapshot: truncated header");
  if (catalog.count > (size - kHeaderSize) / kSectionHeaderSize) {
    return fail(message, "snapshot: impossible section count");
  }
  if (!walk_sections(data, size, catalog, message)) return false;

  for (std::size_t i = 0; i < kRequiredSectionCount; ++i) {
    if (!catalog.known[i]) return fail(message, "snapshot: missing required section");
  }
  // Version 1 knew exactly seven sections; with no duplicates, seven sections holding the six
  // required ones and META can hold nothing else.
  if (catalog.version == kLegacySnapshotVersion &&
      (catalog.count != kBaseSectionCount || !catalog[Section::kMeta])) {
    return fail(message, "snapshot: unsupported legacy v1 section catalog");
  }
  return true;
}

}  // namespace gbavantro::debug
