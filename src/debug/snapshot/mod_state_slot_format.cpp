// The "GBAMODS1" slot file image: building one, and classifying a file on disk.
#include <cstring>
#include <system_error>

#include "debug/snapshot/mod_state_slot.h"
#include "debug/snapshot/snapshot_io.h"
#include "gba/digest/crc32.h"
#include "platform/regular_file.h"

namespace gbavantro::debug {

namespace {

constexpr char kSlotMagic[8] = {'G', 'B', 'A', 'M', 'O', 'D', 'S', '1'};
constexpr std::size_t kCrcFieldOffset = 20;
constexpr std::size_t kCrcFieldSize = 4;
// The largest image the two limits allow: 24 + 256 + 16777216 = 16777496 bytes.
constexpr std::uint64_t kMaxSlotFileBytes =
    std::uint64_t{kModSlotHeaderSize} + kMaxModSlotIdentity + kMaxModSlotPayload;

// CRC-32 of the image as if its CRC field held zero.
std::uint32_t image_crc(std::vector<std::uint8_t>& image) {
  // The field is zeroed in place and then put back, which spares copying an image of up to 16 MiB.
  // The caller's bytes come out unchanged, but the image must already hold the full 24-byte
  // header.
  std::uint8_t saved[kCrcFieldSize];
  std::memcpy(saved, image.data() + kCrcFieldOffset, kCrcFieldSize);
  std::memset(image.data() + kCrcFieldOffset, 0, kCrcFieldSize);
  const std::uint32_t crc = gba::crc32(image.data(), image.size());
  std::memcpy(image.data() + kCrcFieldOffset, saved, kCrcFieldSize);
  return crc;
}

}  // namespace

// True for "C:" and "C:saves"; false for "C:/saves", "C:\saves", "saves" and anything shorter than
// two bytes.
bool is_drive_relative_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  if (text.size() < 2) return false;
  const char letter = static_cast<char>(text[0]);
  const bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  if (!is_letter || text[1] != u8':') return false;
  return text.size() == 2 || (text[2] != u8'/' && text[2] != u8'\\');
}

std::vector<std::uint8_t> build_sidecar_image(const std::string& identity, const std::vector<std::uint8_t>& payload) {
  SnapshotWriter w;
  w.buffer.reserve(kModSlotHeaderSize + identity.size() + payload.size());
  w.bytes(kSlotMagic, sizeof kSlotMagic);
  w.u32(kModSlotVersion);
  // Neither length is checked here: the caller keeps both within their limits, since
  // read_sidecar_file refuses an image that exceeds them.
  w.u32(static_cast<std::uint32_t>(identity.size()));
  w.u32(static_cast<std::uint32_t>(payload.size()));
  w.u32(0);  // CRC, filled in below
  w.bytes(identity.data(), identity.size());
  w.bytes(payload.data(), payload.size());
  const std::uint32_t crc = image_crc(w.buffer);
  // Low byte first, as r.u32() reads it back: a CRC of 0x11223344 is stored as 44 33 22 11 at
  // offsets 20 to 23.
  for (std::size_t i = 0; i < kCrcFieldSize; ++i) {
    w.buffer[kCrcFieldOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  // A member is not moved implicitly on return; without std::move the whole image would be copied.
  return std::move(w.buffer);
}

SidecarRead read_sidecar_file(const std::filesystem::path& file, const std::string& identity,
                              std::vector<std::uint8_t>* payload) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) || ec) return SidecarRead::kMissing;

  // A folder, FIFO or device is no slot image, and one larger than any image is never read.
  std::vector<std::uint8_t> image;
  // With at least 24 bytes present, the header reads below cannot run short, so r.ok needs no
  // test.
  if (!platform::read_regular_file(file.string(), kMaxSlotFileBytes, &image, nullptr) ||
      image.size() < kModSlotHeaderSize) {
    return SidecarRead::kInvalid;
  }

  SnapshotReader r(image.data(), image.size());
  char magic[sizeof kSlotMagic];
  r.bytes(magic, sizeof magic);
  const std::uint32_t version = r.u32();
  const std::uint32_t identity_length = r.u32();
  const std::uint32_t payload_length = r.u32();
  const std::uint32_t stored_crc = r.u32();
  // The cheap tests come first, and the CRC runs over the image only once its size matches its
  // lengths exactly. The sum is 64-bit, so large length fields cannot wrap it.
  if (std::memcmp(magic, kSlotMagic, sizeof magic) != 0 || version != kModSlotVersion ||
      identity_length > kMaxModSlotIdentity || payload_length > kMaxModSlotPayload ||
      image.size() != kModSlotHeaderSize + std::uint64_t{identity_length} + payload_length ||
      image_crc(image) != stored_crc) {
    return SidecarRead::kInvalid;
  }

  const std::uint8_t* stored_identity = image.data() + kModSlotHeaderSize;
  const std::uint8_t* image_end = image.data() + image.size();
  // Tested after the CRC, so a mismatch means an intact file bound to another identity, not a
  // damaged one.
  if (identity_length != identity.size() || std::memcmp(stored_identity, identity.data(), identity_length) != 0) {
    return SidecarRead::kIdentityMismatch;
  }
  // The only write to *payload, so every other result leaves it as it was. A null payload just
  // classifies the file.
  if (payload != nullptr) payload->assign(stored_identity + identity_length, image_end);
  return SidecarRead::kValid;
}

}  // namespace gbavantro::debug
