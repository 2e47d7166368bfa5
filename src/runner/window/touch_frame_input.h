// What the game runner hands a game's touch provider once per frame: the touch hub's new
// events, gestures and pointers, the presentation they were measured in, and the host's keys.
// The provider answers with the keys it synthesises (active low, low 10 bits used).
#pragma once

#include <cstdint>

#include "host/touch/touch_types.h"

namespace gbavantro {

struct TouchFrameInput {
  std::uint64_t frame = 0;
  std::uint32_t clock_ms = 0;       // the drain's touch time
  std::uint16_t host_keys = 0x3FF;  // physical keys before synthesis, active low
  std::uint16_t reserved0 = 0;
  std::uint32_t view_width = 0, view_height = 0;
  std::uint32_t margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  std::int32_t drawable_width = 0, drawable_height = 0;
  std::int32_t rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
  std::int32_t integer_factor = 0;
  float drawable_px_per_mm = 0;
  float view_px_per_mm = 0;
  std::int32_t inset_left = 0, inset_top = 0, inset_right = 0, inset_bottom = 0;
  std::uint8_t pad_visible = 0;
  std::uint8_t reserved1[3] = {0, 0, 0};
  const TouchEvent* events = nullptr;
  std::uint64_t event_count = 0;
  const Gesture* gestures = nullptr;
  std::uint64_t gesture_count = 0;
  const TouchPointSnapshot* points = nullptr;
  std::uint64_t point_count = 0;
};

}  // namespace gbavantro
