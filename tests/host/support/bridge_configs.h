// The bridge configuration the audio output uses, written out here independently of it, so the
// bridge's tests run on the figures the game hears.
#pragma once

#include "host/audio/audio_bridge.h"

namespace gbavantro::testing {

inline pcmq_config output_bridge_config(double out_rate) {
  pcmq_config c{};
  c.channels = 1;
  c.in_rate = 65536.0;
  c.out_rate = out_rate;
  c.taps = 32;
  c.phases = 512;
  c.target_ms = 60.0;
  c.max_latency_ms = 150.0;
  c.servo_gain = 0.02;
  c.max_correction = 0.005;
  c.smooth_ms = 75.0;
  c.max_slew = 0.75;
  c.deadband_ms = 1.0;
  c.prefill_ms = 250.0;
  c.stretch_enabled = 1;
  c.stretch_min_period_ms = 5.0;
  c.stretch_max_period_ms = 25.0;
  c.crossfade_ms = 4.0;
  c.stretch_max_ms = 80.0;
  return c;
}

}  // namespace gbavantro::testing
