// The widescreen sidecar's process-wide state, shared by its run-time half and its report.
#pragma once

#include <array>
#include <cstdint>

namespace gba {
class GbaBus;
}

namespace gbavantro::ws_sidecar_internal {

inline constexpr std::uint32_t kBufferSide = 32;                           // cells per row
inline constexpr std::uint32_t kBufferCells = kBufferSide * kBufferSide;   // 1024
inline constexpr std::uint32_t kCellMask = kBufferCells - 1;
inline constexpr std::uint32_t kCacheRows = 32;
inline constexpr std::uint32_t kCacheColumns = 64;
inline constexpr std::uint32_t kCacheCells = kCacheRows * kCacheColumns;   // 2048
inline constexpr std::uint32_t kLayers = 3;                                // BG1, BG2, BG3
inline constexpr std::uint32_t kNoWorld = 0xFFFFFFFF;

struct OwnerCell {
  std::int16_t world_x;
  std::int16_t world_y;
  std::uint8_t valid;
};

struct SidecarState {
  bool enabled = false;
  bool active_mode = false;
  bool in_active_fill = false;
  bool log_dm = false;
  std::uint32_t dm_pc = 0;
  std::uint32_t tilemap_ptrs = 0;
  std::uint32_t mapheader = 0;
  std::uint32_t main_state_addr = 0;
  std::uint32_t field_callback = 0;
  std::uint32_t curcoords = 0;
  std::int32_t center_x = 14;
  std::int32_t center_y = 9;
  std::int32_t center_x_c2 = 12;
  std::int32_t center_y_c2 = 14;
  std::array<OwnerCell, kBufferCells> owner{};
  std::array<std::array<std::uint16_t, kCacheCells>, kLayers> cache{};
  std::array<std::uint8_t, kCacheCells> cache_valid{};
  std::array<std::uint32_t, kCacheCells> cache_world{};
  bool cam_valid = false;
  std::int32_t cam_w0x = 0;
  std::int32_t cam_w0y = 0;
  const std::uint8_t* io_raw = nullptr;
  std::uint64_t draws = 0;
  std::uint64_t syncs = 0;
  std::uint64_t cache_fills = 0;
  std::uint64_t active_calls = 0;
};

SidecarState& state();

// Cache cell of world tile (x, y): row y mod 32, column x mod 64 (floor modulo).
std::uint32_t cache_cell(std::int32_t world_x, std::int32_t world_y);
// The cache_world word of a world tile.
std::uint32_t world_word(std::int32_t world_x, std::int32_t world_y);
std::uint32_t valid_cache_cells();

}  // namespace gbavantro::ws_sidecar_internal
