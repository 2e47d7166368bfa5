// The overlay source emitter: the complete source text of one overlay library, the guest
// function that starts at a missed address wrapped in the module frame the loader expects
// (the overlay header, the callback-table pointer and the three exports).
#pragma once

#include <cstdint>
#include <string>

namespace gbavantro {

// The interface version of the callback table, returned by every overlay's overlay_abi.
inline constexpr std::uint32_t kOverlayAbiVersion = 6;

// Finds the function that starts at (pc, thumb) in the image, whose first byte is guest address
// `base`, and returns the source text of its overlay; writes its end address (one past its last
// byte) to *end. Returns an empty text and leaves *end alone when no such function is found.
std::string emit_overlay_c(std::uint32_t pc, bool thumb, const std::uint8_t* image, std::uint64_t image_size,
                           std::uint32_t base, std::uint32_t* end);

}  // namespace gbavantro
