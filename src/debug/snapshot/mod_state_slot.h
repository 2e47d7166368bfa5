// Mod state slot files: small named files a mod keeps beside the game, one per slot key, bound to
// an identity text the reader must present again and tested by size and CRC-32 when read back.
//
// A slot key names three files in the slot's folder:
//   key.mods  the current generation
//   key.bak   the previous generation, kept after every successful replacement
//   key.tmp   the generation being written; never read
// A write is flushed to the device before the current generation is moved aside, so an
// interrupted write never leaves a slot that was once written without a readable generation.
//
// "GBAMODS1" file, little-endian, no padding, exactly 24 + n + m bytes:
//   8 magic | u32 version (1) | u32 identity length n (<= 256) | u32 payload length m (<= 16 MiB)
//   | u32 CRC-32 of the whole file with this field zero | identity | payload
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gbavantro::debug {

inline constexpr std::size_t kMaxModSlotKeyLength = 48;
inline constexpr std::uint32_t kMaxModSlotIdentity = 256;
inline constexpr std::uint32_t kMaxModSlotPayload = 16 * 1024 * 1024;
inline constexpr std::size_t kModSlotHeaderSize = 24;
inline constexpr std::uint32_t kModSlotVersion = 1;

// Folds ASCII upper case to lower; then 1-48 of [a-z0-9_-], first [a-z0-9].
bool canonical_mod_slot_key(const std::string& key, std::string* canonical, std::string* error);

bool write_mod_state_slot(const std::filesystem::path& directory, const std::string& key, const std::string& identity,
                          const std::vector<std::uint8_t>& payload, std::string* error);

// Reads key.mods, falling back to key.bak when the current generation is missing or damaged.
// On success *payload holds exactly the stored payload; on failure it is left unchanged.
bool read_mod_state_slot(const std::filesystem::path& directory, const std::string& key, const std::string& identity,
                         std::vector<std::uint8_t>* payload, std::string* error);

// Internal to the slot files, exposed for their tests.
enum class SidecarRead : std::uint8_t { kValid, kMissing, kInvalid, kIdentityMismatch };

// A folder written "C:" or "C:relative" names a drive's current folder, which depends on the
// process's past; such folders are refused on every platform so a slot means the same
// everywhere.
bool is_drive_relative_path(const std::filesystem::path& path);
SidecarRead read_sidecar_file(const std::filesystem::path& file, const std::string& identity,
                              std::vector<std::uint8_t>* payload);
std::vector<std::uint8_t> build_sidecar_image(const std::string& identity, const std::vector<std::uint8_t>& payload);

}  // namespace gbavantro::debug
