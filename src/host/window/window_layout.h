// Where the game picture goes inside the window's drawable: the three presentation modes and
// the portrait anchor. Pure arithmetic, tested without a window.
#pragma once

#include <cstdint>

namespace gbavantro {

struct GameRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t factor = 0;  // whole-number enlargement, 0 when the picture is not one
  bool operator==(const GameRect&) const = default;
};

enum class LayoutMode : std::uint8_t {
  kFixed,        // 240 x 160, letterboxed by the renderer's logical size
  kAspectSteps,  // custom surface: exact aspect ratio in whole-pixel steps
  kFit,          // resize-driven view: fill one dimension
};

GameRect fit_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh);
GameRect aspect_step_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh);
GameRect fixed_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh);
GameRect layout_for(LayoutMode mode, std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh);

// In a portrait drawable outside the fixed mode the picture may sit at the top safe inset.
void anchor_top(GameRect& rect, LayoutMode mode, bool anchor, std::int32_t dw, std::int32_t dh, std::int32_t top_inset);

}  // namespace gbavantro
