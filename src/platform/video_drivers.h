// The display drivers a window may open on, read from the environment the program was started in.
#pragma once

#include <string>

namespace gbavantro::platform {

// SDL's video drivers worth trying here, in order of preference, as one comma-separated hint:
// X11 where DISPLAY names a server, Wayland where WAYLAND_DISPLAY or WAYLAND_SOCKET names a
// compositor, and always the console's KMSDRM. A desktop driver whose variables are absent is
// left out: there is nothing for it to find, and Wayland's client library, asked to look all the
// same, prints an "error:" line of its own on a run that has no error.
std::string real_video_drivers();

}  // namespace gbavantro::platform
