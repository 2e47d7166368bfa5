// State files: a container written through the atomic writer and read back whole.
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>

#include "debug/snapshot.h"
#include "platform/atomic_file.h"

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
  // A folder opens as a stream on this platform; it is no more a state than a missing file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail(error, "snapshot: cannot open for read: ", path);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(error, "snapshot: cannot open for read: ", path);
  const std::streamoff end = in.tellg();
  if (end <= 0) return fail(error, "snapshot: empty/unreadable: ", path);
  // Checked before anything is allocated: no real state comes near the cap.
  if (static_cast<std::uint64_t>(end) > kMaxStateFileBytes) return fail(error, "snapshot: file too large: ", path);

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), end)) return fail(error, "snapshot: read failed: ", path);
  return load_state_bytes(bytes.data(), bytes.size(), context, error);
}

}  // namespace gbavantro::debug
