// What the game's frame callback sees of each frame. The layout is the game glue's contract:
// fields in this order, fixed widths.
#pragma once

#include <cstdint>

namespace gbavantro {

struct GameFrameInfo {
  std::uint64_t frame;          // the picture processor's frame counter
  std::uint32_t view_width;     // 240 + left + right
  std::uint32_t left_margin;
  std::uint32_t right_margin;
  std::uint32_t view_height;    // 160 + top + bottom
  std::uint32_t top_margin;
  std::uint32_t bottom_margin;
  const std::uint8_t* io_registers;
  std::uint64_t io_size;        // always 1,024
  std::uint64_t state_epoch;    // changes whenever a state is loaded
};

}  // namespace gbavantro
