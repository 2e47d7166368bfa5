// State files: a container written through the atomic writer and read back whole.
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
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

// The reason a state write failed: what stands at a refused target (states are written only to
// files), else the system's own reason, else the writer's ("<what> <path>: <reason>").
std::string write_failure_reason(const platform::AtomicWriteFailure& failure) {
  if (failure.stage == platform::AtomicWriteStage::not_regular) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(failure.path, ec);
    if (!ec && std::filesystem::is_directory(status)) return "is a folder";
    if (!ec && std::filesystem::is_fifo(status)) return "is a FIFO; states are written only to files";
  } else if (failure.error_number != 0) {
    return std::strerror(failure.error_number);
  }
  const std::string named = failure.path + ": ";
  const std::size_t at = failure.message.find(named);
  return at == std::string::npos ? failure.message : failure.message.substr(at + named.size());
}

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
  platform::AtomicWriteFailure failure;
  if (!platform::write_file_atomic(path, std::span<const std::uint8_t>(bytes), failure)) {
    const bool open_failed = failure.stage == platform::AtomicWriteStage::create;
    // The path as given: a debug-server reply escapes it as JSON, a terminal line as it prints.
    const std::string named = std::string(path) + ": " + write_failure_reason(failure);
    return fail(error, open_failed ? "snapshot: cannot open for write: " : "snapshot: write failed: ", named.c_str());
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
