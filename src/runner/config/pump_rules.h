// The host pump's pure rules: which assist actions may act, the gyro rotation, the solar
// override steps and the fast-forward multiplier bounds. Kept apart so tests need no window.
#pragma once

#include <cstdint>

namespace gbavantro {

inline constexpr int kSolarStepCount = 9;
inline constexpr std::uint32_t kSolarSteps[kSolarStepCount] = {0, 8, 16, 24, 31, 63, 95, 127, 159};
inline constexpr int kSolarOverrideOff = -1;
inline constexpr std::int32_t kGyroOffsetLimit = 1536;
inline constexpr double kMouseSteerGain = 25.0;
inline constexpr double kGyroGain = -128.0;

// The host's solar override: -1 off, else an index into kSolarSteps.
extern int g_solar_override_step;

// Assist actions act when the game does not offer assist tools, or the player left them on.
constexpr bool assist_allowed(bool offered, bool tools_enabled) { return !offered || tools_enabled; }

// The gyro sample offset for one pump: mouse steering or the gyro, times sensitivity and
// calibration (a calibration that is not finite or not above 0 reads as 1), truncated, clamped.
std::int32_t gyro_sample_offset(bool mouse_steer, std::int32_t mouse_dx, float gyro_z, float sensitivity,
                                float calibration);

// The next override index for one pump's brighter/dimmer pulses (both or neither: unchanged).
int next_solar_step(int current, bool brighter, bool dimmer);

}  // namespace gbavantro
