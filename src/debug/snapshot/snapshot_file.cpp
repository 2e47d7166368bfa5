// State files: a container written through the atomic writer and read back whole.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debug/snapshot/snapshot.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/run_files.h"

namespace gbavantro::debug {

namespace {

bool fail(std::string* error, const char* text, const char* path) {
  if (error != nullptr) *error = std::string(text) + path;
  return false;
}

// The atomic writer names the step that failed first in its reason; only creating the
// temporary file counts as not being able to open the target.
constexpr std::string_view kCreateFailurePrefix = "cannot create";

}  // namespace

bool save_state(const char* path, const SnapshotContext& context, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!save_state_bytes(&bytes, context, error)) return false;
  if (path == nullptr || path[0] == '\0') return fail(error, "snapshot: cannot open for write: ", "");
  // Never over the ROM, BIOS or battery save the run reads, by whatever name.
  if (const std::optional<platform::RunFile> file = platform::run_file_at(path)) {
    const std::string why = ": it is the run's " + file->role + " (" + file->path + ")";
    return fail(error, "snapshot: cannot write ", (std::string(path) + why).c_str());
  }
  // A crash or a full disk mid-write must not cost the player the slot's previous state.
  std::string reason;
  if (!platform::write_file_atomic(path, std::span<const std::uint8_t>(bytes), &reason)) {
    const bool open_failed = std::string_view(reason).starts_with(kCreateFailurePrefix);
    return fail(error, open_failed ? "snapshot: cannot open for write: " : "snapshot: write failed: ", path);
  }
  return true;
}

bool load_state(const char* path, const SnapshotContext& context, std::string* error) {
  if (path == nullptr) return fail(error, "snapshot: cannot open for read: ", "");
  // Folders, FIFOs and devices are refused without blocking; the size is checked before
  // anything is allocated: no real state comes near the cap.
  std::vector<std::uint8_t> bytes;
  platform::ReadFailure failure;
  if (!platform::read_regular_file(path, kMaxStateFileBytes, &bytes, &failure)) {
    switch (failure.status) {
      case platform::ReadStatus::too_large:
        return fail(error, "snapshot: file too large: ", path);
      case platform::ReadStatus::read_failed:
        return fail(error, "snapshot: read failed: ", (std::string(path) + ": " + failure.reason).c_str());
      default:
        return fail(error, "snapshot: cannot open for read: ", (std::string(path) + ": " + failure.reason).c_str());
    }
  }
  if (bytes.empty()) return fail(error, "snapshot: empty/unreadable: ", path);
  return load_state_bytes(bytes.data(), bytes.size(), context, error);
}

}  // namespace gbavantro::debug
