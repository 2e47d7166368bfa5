// The provenance probe's state, shared by its hook and its report.
#pragma once

#include <array>
#include <cstdint>

namespace gbavantro::ws_provenance_internal {

inline constexpr std::uint32_t kBufferSide = 32;
inline constexpr std::uint32_t kBufferCells = kBufferSide * kBufferSide;

struct OwnerCell {
  std::uint32_t metatile;  // (y AND 0xFFFF) << 16 OR (x AND 0xFFFF)
  std::uint8_t valid;
  std::int32_t x() const { return static_cast<std::int16_t>(metatile & 0xFFFF); }
  std::int32_t y() const { return static_cast<std::int16_t>(metatile >> 16); }
};

struct ProbeState {
  bool armed = false;
  std::uint32_t dm_pc = 0;
  std::uint32_t camera_addr = 0;
  std::uint32_t main_state_addr = 0;
  std::uint32_t field_callback = 0;
  std::uint64_t draws = 0;
  std::array<OwnerCell, kBufferCells> owner{};
};

ProbeState& state();

}  // namespace gbavantro::ws_provenance_internal
