// The "--frames" limit. Headless runs count frames since the loop started, window runs count
// presented images; either way the limit is reached once the count reaches or passes it (a
// headless run then stops at its next frame boundary, see the run loop). Passing matters: a
// window run with a limit of 0 presents one image before its first check, so an equality test
// would never fire. A negative limit means none.
#pragma once

#include <cstdint>

namespace gbavantro {

inline bool frame_limit_reached(std::int32_t limit, std::uint64_t count) {
  return limit >= 0 && count >= static_cast<std::uint64_t>(limit);
}

}  // namespace gbavantro
