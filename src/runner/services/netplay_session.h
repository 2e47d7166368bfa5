// The netplay hand-off object of the launch description. While it is present and active, the
// verified ROM and BIOS go to the session instead of a local run and the launcher never shows.
#pragma once

#include <cstdint>

namespace gbavantro {

struct NetplaySession {
  std::uint8_t active = 0;  // non-zero: a session takes the boot over
};

}  // namespace gbavantro
