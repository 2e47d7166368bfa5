// A tiny hand-written translated family for the bridge's tests: a few dispatch rows whose
// functions only count their calls. The bridge never enters them; it stops where they start.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_family_calls;

#ifdef __cplusplus
}

namespace bridge_family {
inline constexpr uint32_t kArmStop = 0x08000100;    // ARM function start
inline constexpr uint32_t kArmResume = 0x08000104;  // resume row of the same function
inline constexpr uint32_t kThumbStop = 0x08000200;  // Thumb function start
inline constexpr uint32_t kBothStateSite = 0x08000300;  // code at +0 in either state
inline constexpr uint32_t kBothStateThumbRow = 0x08000302;
inline constexpr uint32_t kBothStateArmRow = 0x08000304;
}  // namespace bridge_family
#endif
