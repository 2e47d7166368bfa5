/*
 * Computes the gyro offset and the solar step from plain arguments; the override step itself is a
 * global that these functions neither read nor write.
 */
#include "runner/config/pump_rules.h"

#include <algorithm>
#include <cmath>

namespace gbavantro {

int g_solar_override_step = kSolarOverrideOff;

std::int32_t gyro_sample_offset(bool mouse_steer, std::int32_t mouse_dx, float gyro_z, float sensitivity,
                                float calibration) {
  const double rotation = mouse_steer ? kMouseSteerGain * mouse_dx : kGyroGain * static_cast<double>(gyro_z);
  const double cal = std::isfinite(calibration) && calibration > 0 ? static_cast<double>(calibration) : 1.0;
  // Truncation is toward zero. Mouse movement 10 at sensitivity 1.5 gives 25 * 10 * 1.5 = 375;
  // movement 100 at 1.0 gives 2500, cut to 1536 before the integer conversion.
  const double scaled = std::trunc(rotation * static_cast<double>(sensitivity) * cal);
  return static_cast<std::int32_t>(std::clamp(scaled, double{-kGyroOffsetLimit}, double{kGyroOffsetLimit}));
}

int next_solar_step(int current, bool brighter, bool dimmer) {
  if (brighter == dimmer) return current;
  // From off, brighter enters at the darkest step and dimmer at the brightest. After that the ends
  // hold without wrapping, and no pulse leads back to off.
  if (current == kSolarOverrideOff) return brighter ? 0 : kSolarStepCount - 1;
  return brighter ? std::min(current + 1, kSolarStepCount - 1) : std::max(current - 1, 0);
}

}  // namespace gbavantro
