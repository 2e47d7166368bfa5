// Slot keys, and the generation dance of writing and reading a slot: the new generation goes to
// key.tmp and onto the storage device first, the current one becomes key.bak, then key.tmp takes
// its place. A reader that finds key.mods missing or damaged falls back to key.bak.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "debug/mod_state_slot.h"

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
  fs::path pending;  // key.tmp
};

SlotFiles slot_files(const fs::path& directory, const std::string& key) {
  return {directory / (key + ".mods"), directory / (key + ".bak"), directory / (key + ".tmp")};
}

// Puts the written bytes on the storage device before anything is renamed over them.
bool flush_to_device(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

bool write_image(const fs::path& file, const std::vector<std::uint8_t>& image) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  return !out.fail();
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
  if (!write_image(files.pending, build_sidecar_image(identity, payload))) {
    return refuse(error, "mod state: temporary sidecar write failed");
  }
  if (!flush_to_device(files.pending)) {
    fs::remove(files.pending, ec);
    return refuse(error, "mod state: temporary sidecar flush failed");
  }
  if (fs::exists(files.current, ec)) {
    fs::remove(files.backup, ec);  // a stale backup that cannot go is replaced by the rename below
    fs::rename(files.current, files.backup, ec);
    if (ec) {
      fs::remove(files.pending, ec);
      return refuse(error, "mod state: cannot make sidecar backup");
    }
  }
  fs::rename(files.pending, files.current, ec);
  if (ec) return refuse(error, "mod state: atomic sidecar replacement failed (backup retained)");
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
