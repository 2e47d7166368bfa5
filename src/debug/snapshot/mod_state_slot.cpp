// Slot keys, and the generation dance of writing and reading a slot: the current generation is
// copied to key.bak, then the new one replaces key.mods, both through the atomic writer, so
// neither file is ever half-written. A reader that finds key.mods missing or damaged falls back to
// key.bak.
#include <span>
#include <system_error>

#include "debug/snapshot/mod_state_slot.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace gbavantro::debug {

namespace fs = std::filesystem;

namespace {

bool refuse(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

struct SlotFiles {
  fs::path current;  // key.mods
  fs::path backup;   // key.bak
};

SlotFiles slot_files(const fs::path& directory, const std::string& key) {
  return {directory / (key + ".mods"), directory / (key + ".bak")};
}

// The bytes of the current generation, for the backup. A file larger than any slot image is no
// generation a reader would accept: it is not copied (false), and the older backup stays.
bool read_generation(const fs::path& file, std::vector<std::uint8_t>* bytes) {
  constexpr std::uint64_t kMaxImage = std::uint64_t{kModSlotHeaderSize} + kMaxModSlotIdentity + kMaxModSlotPayload;
  return platform::read_regular_file(file.string(), kMaxImage, bytes, nullptr);
}

// Key and folder checks shared by writing and reading.
bool open_slot(const fs::path& directory, const std::string& key, std::string& canonical, std::string* error) {
  if (!canonical_mod_slot_key(key, &canonical, error)) return false;
  if (is_drive_relative_path(directory)) return refuse(error, "mod state: drive-relative sidecar directory rejected");
  return true;
}

}  // namespace

bool canonical_mod_slot_key(const std::string& key, std::string* canonical, std::string* error) {
  if (canonical == nullptr || key.empty() || key.size() > kMaxModSlotKeyLength) {
    return refuse(error, "mod state: invalid slot key");
  }
  std::string folded = key;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!is_lower_or_digit(c) && c != '-' && c != '_') {
      return refuse(error, "mod state: slot key contains unsafe characters");
    }
  }
  if (!is_lower_or_digit(folded[0])) return refuse(error, "mod state: slot key must start alphanumeric");
  *canonical = std::move(folded);
  return true;
}

bool write_mod_state_slot(const fs::path& directory, const std::string& key, const std::string& identity,
                          const std::vector<std::uint8_t>& payload, std::string* error) {
  std::string canonical;
  if (!open_slot(directory, key, canonical, error)) return false;
  if (identity.size() > kMaxModSlotIdentity || payload.size() > kMaxModSlotPayload) {
    return refuse(error, "mod state: sidecar identity or payload too large");
  }
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) return refuse(error, "mod state: cannot create sidecar directory");

  const SlotFiles files = slot_files(directory, canonical);
  if (fs::exists(files.current, ec)) {
    std::vector<std::uint8_t> previous;
    if (read_generation(files.current, &previous) &&
        !platform::write_file_atomic(files.backup.string(), std::span<const std::uint8_t>(previous), nullptr)) {
      return refuse(error, "mod state: cannot make sidecar backup");
    }
  }
  platform::AtomicWriteFailure failure;
  const std::vector<std::uint8_t> image = build_sidecar_image(identity, payload);
  if (!platform::write_file_atomic(files.current.string(), std::span<const std::uint8_t>(image), failure)) {
    switch (failure.stage) {
      case platform::AtomicWriteStage::check:
      case platform::AtomicWriteStage::not_regular:
        return refuse(error, "mod state: sidecar slot is not a regular file");
      case platform::AtomicWriteStage::replace:
        return refuse(error, "mod state: atomic sidecar replacement failed (backup retained)");
      default:
        return refuse(error, "mod state: temporary sidecar write failed");
    }
  }
  return true;
}

bool read_mod_state_slot(const fs::path& directory, const std::string& key, const std::string& identity,
                         std::vector<std::uint8_t>* payload, std::string* error) {
  std::string canonical;
  if (!open_slot(directory, key, canonical, error)) return false;
  const SlotFiles files = slot_files(directory, canonical);

  // Read into a vector of our own: the caller's stays untouched unless the read succeeds.
  std::vector<std::uint8_t> stored;
  switch (read_sidecar_file(files.current, identity, &stored)) {
    case SidecarRead::kValid:
      if (payload != nullptr) *payload = std::move(stored);
      return true;
    case SidecarRead::kIdentityMismatch:
      return refuse(error, "mod state: sidecar identity mismatch");
    case SidecarRead::kMissing:
    case SidecarRead::kInvalid:
      break;
  }
  switch (read_sidecar_file(files.backup, identity, &stored)) {
    case SidecarRead::kValid:
      if (payload != nullptr) *payload = std::move(stored);
      return true;
    case SidecarRead::kIdentityMismatch:
      return refuse(error, "mod state: backup identity mismatch");
    case SidecarRead::kMissing:
    case SidecarRead::kInvalid:
      break;
  }
  return refuse(error, "mod state: no valid sidecar slot");
}

}  // namespace gbavantro::debug
