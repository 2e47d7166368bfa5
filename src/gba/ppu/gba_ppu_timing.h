// Dot, line and frame geometry of the display: one dot every 4 cycles of the 16.78 MHz clock,
// 308 dots a line with HBlank from dot 252, 228 lines a frame with VBlank from line 160.
#pragma once

#include <cstdint>

namespace gba {

inline constexpr std::uint32_t kScreenWidth = 240;
inline constexpr std::uint32_t kScreenHeight = 160;

// The extended view adds up to 168 columns on each side and 352 lines above and below.
inline constexpr std::uint32_t kMaxMarginX = 168;
inline constexpr std::uint32_t kMaxMarginY = 352;
inline constexpr std::uint32_t kMaxViewWidth = kScreenWidth + 2 * kMaxMarginX;    // 576
inline constexpr std::uint32_t kMaxViewHeight = kScreenHeight + 2 * kMaxMarginY;  // 864

inline constexpr std::uint32_t kCyclesPerDot = 4;
inline constexpr std::uint32_t kDotsPerLine = 308;
inline constexpr std::uint32_t kHblankStartDot = 252;
inline constexpr std::uint32_t kLinesPerFrame = 228;
inline constexpr std::uint32_t kLastVisibleLine = kScreenHeight - 1;  // 159
inline constexpr std::uint32_t kLastLine = kLinesPerFrame - 1;        // 227

inline constexpr std::uint32_t kCyclesPerLine = kDotsPerLine * kCyclesPerDot;         // 1,232
inline constexpr std::uint32_t kHblankStartCycle = kHblankStartDot * kCyclesPerDot;   // 1,008
inline constexpr std::uint32_t kCyclesPerFrame = kCyclesPerLine * kLinesPerFrame;     // 280,896

}  // namespace gba
