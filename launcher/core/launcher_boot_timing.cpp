#include "launcher/core/launcher_boot_timing.h"

#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/env_switch.h"

namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr double kMsPerNanosecond = 1e-6;

struct BootTiming {
  int on = -1;  // -1 not yet decided
  double t0_ms = 0.0;
  double prev_ms = 0.0;
};

BootTiming s_timing;

bool monotonic_ms(double* out) {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = static_cast<double>(ts.tv_sec) * kMsPerSecond + static_cast<double>(ts.tv_nsec) * kMsPerNanosecond;
  return true;
}

// PSX_LAUNCHER_BOOT_TIMING wins whenever it is set and non-empty, even to "0"; only then is
// LNG_BOOT_TIMING asked. Either is on when non-empty and not starting with '0'.
bool wanted() {
  std::optional<std::string> value = gbavantro::env::value("PSX_LAUNCHER_BOOT_TIMING");
  if (!value || value->empty()) value = gbavantro::env::value("LNG_BOOT_TIMING");
  return value && !value->empty() && (*value)[0] != '0';
}

}  // namespace

extern "C" void launcher_boot_timing_mark(const char* label) {
  double now = 0.0;
  if (s_timing.on < 0) {
    // The first mark reads the clock once: it starts the count and prints 0.0 for itself.
    s_timing.on = 0;
    if (wanted() && monotonic_ms(&now)) {
      s_timing.on = 1;
      s_timing.t0_ms = s_timing.prev_ms = now;
    }
  } else if (s_timing.on == 1 && !monotonic_ms(&now)) {
    return;
  }
  if (s_timing.on == 0) return;
  std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", now - s_timing.prev_ms, now - s_timing.t0_ms,
               (label != nullptr && label[0] != '\0') ? label : "?");
  std::fflush(stderr);
  s_timing.prev_ms = now;
}
