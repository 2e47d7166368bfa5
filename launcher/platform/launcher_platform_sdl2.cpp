// The launcher window: SDL2 with an OpenGL 3.3 core context, sized and placed through the pure
// rules of launcher_geometry, its metrics kept current once per frame.
#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdio>
#include <cstring>
#include <optional>

#include "launcher/core/launcher_boot_timing.h"
#include "launcher/core/launcher_geometry.h"
#include "launcher/platform/launcher_platform.h"
#include "platform/env_switch.h"
#include "platform/video_drivers.h"

namespace {

namespace geo = launcher_geometry;

// Read by quit_if_owned(). A host that goes on using SDL after the launcher turns it off first.
bool s_quit_sdl = true;

// Replaces the display's real usable area in both creation_size() and place(), so the two steps
// work from the same bounds. Empty when the variable is unset or does not parse.
std::optional<geo::Size> forced_bounds() {
  const std::optional<std::string> v = gbavantro::env::value("LNG_FORCE_USABLE_BOUNDS");  // plain value
  return v ? geo::parse_usable_bounds(v->c_str()) : std::nullopt;
}

std::optional<float> forced_scale() {
  const std::optional<std::string> v = gbavantro::env::value("LNG_FORCE_SCALE");  // plain value
  return v ? geo::parse_force_scale(v->c_str()) : std::nullopt;
}

// Empty for a negative index (SDL's answer when it cannot find a window's display), a failed query
// or an area without size, so callers never fit a window into nothing.
std::optional<geo::Rect> display_usable_bounds(int display) {
  SDL_Rect r{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return std::nullopt;
  return geo::Rect{r.x, r.y, r.w, r.h};
}

// Must run before SDL_Init, since subsystems read hints as they start. SDL_SetMainReady tells SDL
// that the program supplies its own main.
void set_hints() {
  SDL_SetMainReady();
  // Windows-only DPI hints: inert on this platform, set so the window behaves the same anywhere.
  SDL_SetHintWithPriority("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2", SDL_HINT_NORMAL);
  SDL_SetHintWithPriority("SDL_WINDOWS_DPI_SCALING", "0", SDL_HINT_NORMAL);
  // Default priority gives way to a value the host has already set at normal priority.
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5", "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1", SDL_HINT_DEFAULT);
  // With "0", face buttons are reported by position and not by the letter printed on them.
  SDL_SetHintWithPriority("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0", SDL_HINT_DEFAULT);
}

#if defined(__SANITIZE_ADDRESS__)
// Called once per loaded object. The leading '/' skips entries without a file path, such as the
// main program's empty name. RTLD_NOLOAD loads nothing new and only lets RTLD_NODELETE stick to
// what is there; returning 0 continues the walk.
int keep_mapped(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // never closed: kept to the end
  }
  return 0;
}
#endif

// Leak-checked builds only: every library loaded so far stays mapped until the process ends.
// Closing the display unloads Mesa's GL driver, and the caches it still points to would then
// be reported as leaks with no module left to name (they are reachable while it is loaded).
void keep_libraries_for_leak_check() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(keep_mapped, nullptr);
#endif
}

void quit_if_owned() {
  if (!s_quit_sdl) return;
  keep_libraries_for_leak_check();
  SDL_Quit();
}

// Size for SDL_CreateWindow, before placement. A width or height of 0 or less skips the bounds and
// applies just a forced scale: 0 and 600 at 1.5 give 0 and 900.
geo::Size creation_size(int width, int height) {
  if (width <= 0 || height <= 0) {
    if (const std::optional<float> f = forced_scale()) {
      return {static_cast<int>(static_cast<float>(width) * *f), static_cast<int>(static_cast<float>(height) * *f)};
    }
    return {width, height};
  }
  std::optional<geo::Size> bounds = forced_bounds();
  if (!bounds) {
    // No window exists yet to ask for its display, so the first display stands in; place() later
    // uses the one the window landed on.
    if (const std::optional<geo::Rect> usable = display_usable_bounds(0)) bounds = geo::Size{usable->w, usable->h};
  }
  return geo::creation_size({width, height}, bounds, forced_scale());
}

// Second sizing pass, once the window exists and its display, borders and pixel ratio can be read.
// Needs launcher_platform_refresh_metrics() to have run, as it starts from p->pixel_ratio.
void place(LauncherPlatform* p, int width, int height) {
  const float r = p->pixel_ratio > 0.0f ? p->pixel_ratio : 1.0f;
  std::optional<geo::Rect> bounds;
  if (const std::optional<geo::Size> forced = forced_bounds()) {
    // Forced bounds carry only a size, so their origin is the desktop's 0,0.
    bounds = geo::Rect{0, 0, forced->w, forced->h};
  } else {
    bounds = display_usable_bounds(SDL_GetWindowDisplayIndex(p->window));
  }
  if (!bounds) {
    // Without bounds only the ratio is applied: 800 by 600 at 2.0 becomes 1600 by 1200 and is
    // centred again. At 1.0 the window already has its size and stays put.
    if (r != 1.0f) {
      SDL_SetWindowSize(p->window, static_cast<int>(static_cast<float>(width) * r),
                        static_cast<int>(static_cast<float>(height) * r));
      SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      launcher_platform_refresh_metrics(p);
    }
    return;
  }
  geo::Borders b;
  SDL_GetWindowBordersSize(p->window, &b.top, &b.left, &b.bottom, &b.right);
  const geo::Placement placed = geo::place({width, height}, r, *bounds, b);
  SDL_SetWindowSize(p->window, placed.rect.w, placed.rect.h);
  SDL_SetWindowPosition(p->window, placed.rect.x, placed.rect.y);
  if (placed.maximize) SDL_MaximizeWindow(p->window);
  // The resize made the stored sizes stale; read them again before the caller draws with them.
  launcher_platform_refresh_metrics(p);
}

}  // namespace

extern "C" {

void launcher_platform_set_quit_sdl(int quit) { s_quit_sdl = quit != 0; }

int launcher_platform_open(LauncherPlatform* p, const char* title, int width, int height) {
  if (p == nullptr) return 0;
  // Zeroed first, so a failed open leaves null handles that the other calls accept. Do not pass a
  // platform that is still open: its window and context would be lost.
  std::memset(p, 0, sizeof *p);
  launcher_boot_timing_mark("vui:platform_open:begin");
  set_hints();
  // Real displays only: without one SDL would fall back to an invisible offscreen window and
  // the launcher would wait for a PLAY nobody can press. SDL_VIDEODRIVER still overrides.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, gbavantro::platform::real_video_drivers().c_str(), SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  SDL_version linked{};
  // The version loaded at run time, which can differ from the headers the program was built with.
  SDL_GetVersion(&linked);
  std::fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", linked.major, linked.minor, linked.patch,
               SDL_GetRevision());
  // SDL uses these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  const geo::Size size = creation_size(width, height);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Both variables are required, so LNG_TEST_HIDDEN alone cannot leave a player with an invisible
  // window.
  const bool hidden = gbavantro::env::is_on("LNG_SCRIPT", gbavantro::env::Rule::kPresence) &&
                      gbavantro::env::is_on("LNG_TEST_HIDDEN", gbavantro::env::Rule::kPresence);
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  p->window = SDL_CreateWindow(title != nullptr ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.w, size.h, flags);
  if (p->window == nullptr) {
    std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
    quit_if_owned();
    return 0;
  }
  p->gl_context = SDL_GL_CreateContext(p->window);
  if (p->gl_context == nullptr) {
    std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(p->window);
    // Nulled so that a later close does not destroy the window a second time.
    p->window = nullptr;
    quit_if_owned();
    return 0;
  }
  // The swap interval applies to the current context, so this comes first. An interval of 1 waits
  // for the display's refresh.
  SDL_GL_MakeCurrent(p->window, static_cast<SDL_GLContext>(p->gl_context));
  SDL_GL_SetSwapInterval(1);
  if (!hidden) SDL_RaiseWindow(p->window);
  // Must precede place(), which reads the pixel ratio set here.
  launcher_platform_refresh_metrics(p);
  if (width > 0 && height > 0) place(p, width, height);
  launcher_boot_timing_mark("vui:platform_open:window+gl_ready");
  return 1;
}

// Call after anything that may resize the window or move it to another display; layout sizes and
// scale come from these fields.
void launcher_platform_refresh_metrics(LauncherPlatform* p) {
  if (p == nullptr || p->window == nullptr) return;
  geo::MetricsInput in;
  SDL_GetWindowSize(p->window, &in.window_w, &in.window_h);
  // On high-DPI displays the drawable has more pixels than the window has units, so both sizes go
  // into the metrics.
  SDL_GL_GetDrawableSize(p->window, &in.drawable_w, &in.drawable_h);
  p->drawable_width = in.drawable_w;
  p->drawable_height = in.drawable_h;
  float hdpi = 0.0f;
  // The DPI is optional: on failure or zero, display_dpi keeps the default of MetricsInput.
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(p->window), nullptr, &hdpi, nullptr) == 0 && hdpi > 0.0f) {
    in.display_dpi = hdpi;
  }
  in.force_scale = forced_scale();
  const geo::Metrics m = geo::metrics(in);
  p->ui_scale = m.ui_scale;
  p->pixel_ratio = m.pixel_ratio;
  p->width = m.width;
  p->height = m.height;
}

void launcher_platform_present(LauncherPlatform* p) {
  if (p != nullptr && p->window != nullptr) SDL_GL_SwapWindow(p->window);
}

// Tears down in reverse order of creation: context, window, then SDL itself if the launcher owns
// it.
void launcher_platform_close(LauncherPlatform* p) {
  if (p == nullptr) return;
  if (p->gl_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(p->gl_context));
  if (p->window != nullptr) SDL_DestroyWindow(p->window);
  p->gl_context = nullptr;
  p->window = nullptr;
  // Otherwise a host that keeps SDL running would get the launcher's 3.3 core settings for its
  // next GL window.
  SDL_GL_ResetAttributes();
  quit_if_owned();
}

// A missing or unreadable image leaves the current icon in place; nothing is reported.
void launcher_platform_set_icon(LauncherPlatform* p, const char* path) {
  if (p == nullptr || p->window == nullptr || path == nullptr || *path == '\0') return;
  int w = 0, h = 0;
  unsigned char* pixels = launcher_image_load_rgba(path, &w, &h);
  if (pixels == nullptr) return;
  // Bytes R, G, B, A in memory.
  SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(pixels, w, h, 32, 4 * w, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  if (icon != nullptr) {
    SDL_SetWindowIcon(p->window, icon);
    SDL_FreeSurface(icon);
  }
  // Freed last because the surface borrows these pixels without copying them. SDL_SetWindowIcon
  // has made its own copy by then.
  launcher_image_free(pixels);
}

}  // extern "C"
