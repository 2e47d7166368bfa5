// Window titles with characters beyond ASCII. SDL converts a title through the C library's
// locale, which this program leaves at "C", so on X11 a title such as the fps readout's
// "... — 59.7 fps" would never reach the window manager; the UTF-8 name is set here directly.
#pragma once

#include <SDL.h>

namespace gbavantro {

void set_window_title_utf8(SDL_Window* window, const char* title);

}  // namespace gbavantro
