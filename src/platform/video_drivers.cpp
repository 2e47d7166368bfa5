#include "platform/video_drivers.h"

#include <optional>

#include "platform/env_switch.h"

namespace gbavantro::platform {
namespace {

// A plain value: a set, non-empty variable names a display.
bool names_display(const char* variable) {
  const std::optional<std::string> value = env::value(variable);
  return value && !value->empty();
}

}  // namespace

std::string real_video_drivers() {
  std::string drivers;
  if (names_display("DISPLAY")) drivers += "x11,";
  // WAYLAND_SOCKET is a connection the parent process handed over; its value is a descriptor.
  if (names_display("WAYLAND_DISPLAY") || names_display("WAYLAND_SOCKET")) drivers += "wayland,";
  drivers += "KMSDRM";
  return drivers;
}

}  // namespace gbavantro::platform
