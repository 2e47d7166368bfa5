// The test host's run-service callbacks: rewind history, the resize-driven view with a view
// policy, suspend resume, a frame callback that logs every GameFrameInfo, a diagnostics callback
// and a solar provider.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <SDL.h>

#include "runner/loop/game_frame_info.h"
#include "test_host.h"

namespace gbavantro::test_host {
namespace {

// Null until --frame-log opens it. Both log functions check it, because --resize and --lifecycle
// install them without a log.
std::FILE* g_frame_log = nullptr;
std::string g_diagnostics;
std::int32_t g_solar_level = 0;
bool g_keep_fixed = false;
bool g_anchor_top = false;

// A desktop sends no lifecycle events, so the host makes them: at the chosen frame it pushes
// "terminating", or "background" followed a little later (from another thread, while the pump
// waits for it) by "foreground".
std::uint64_t g_lifecycle_frame = 0;
// Zero means there is nothing left to push. push_lifecycle clears it after the push, so the event
// goes out once and not again on every later frame.
std::uint32_t g_lifecycle_event = 0;
constexpr int kForegroundDelayMs = 300;

// SDL copies the event into its queue, so a local is enough. The zero initialisation leaves no
// field undefined.
void push_event(std::uint32_t type) {
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void push_lifecycle(std::uint64_t frame) {
  // The test is "at or after", not equality, so the event still goes out if the callback does not
  // see that exact frame number.
  if (g_lifecycle_event == 0 || frame < g_lifecycle_frame) return;
  push_event(g_lifecycle_event);
  if (g_lifecycle_event == SDL_APP_WILLENTERBACKGROUND) {
    // The thread captures nothing and is detached, so the frame callback returns at once instead
    // of sitting out the delay.
    std::thread([] {
      SDL_Delay(kForegroundDelayMs);
      push_event(SDL_APP_DIDENTERFOREGROUND);
    }).detach();
  }
  g_lifecycle_event = 0;
}

void log_frame_info(const GameFrameInfo* info) {
  // This comes before the null check so that --lifecycle works without --frame-log.
  push_lifecycle(info->frame);
  if (g_frame_log == nullptr) return;
  std::fprintf(g_frame_log,
               "frame_info frame=%" PRIu64 " logical=%ux%u margins=%u/%u/%u/%u io=%" PRIu64 " epoch=%" PRIu64 "\n",
               info->frame, info->view_width, info->view_height, info->left_margin, info->right_margin,
               info->top_margin, info->bottom_margin, info->io_size, info->state_epoch);
  // Nothing here closes the log, so each line is flushed to be on disk however the process ends.
  std::fflush(g_frame_log);
}

void log_margins(std::uint32_t left) {
  if (g_frame_log == nullptr) return;
  std::fprintf(g_frame_log, "view_margins_changed left=%u\n", left);
  std::fflush(g_frame_log);
}

void view_policy(bool* keep_fixed_view, bool* anchor_top) {
  *keep_fixed_view = g_keep_fixed;
  *anchor_top = g_anchor_top;
}

// With an empty text the writer is not called at all, which is how "silent" differs from having no
// callback installed.
void write_diagnostics(GameTextWriter write, void* sink) {
  if (!g_diagnostics.empty()) write(sink, g_diagnostics.data(), g_diagnostics.size());
}

std::int32_t solar_provider(const gba::GbaSolarSensor*) { return g_solar_level; }

// Base 0 accepts decimal, 0x hex and leading-zero octal. Empty text and trailing characters are
// refused, and the range check matters where unsigned long has 64 bits.
bool parse_u32(const char* text, std::uint32_t* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || v > 0xFFFFFFFFul) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

// "WxH", each at most 16 bits.
bool parse_size(const char* text, std::uint32_t* w, std::uint32_t* h) {
  // The split is at the first x, so "240x160" gives 240 and 160. The height may be written in hex,
  // but the width may not, since its own x would end it at "0".
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) return false;
  const std::string width(text, x);
  return parse_u32(width.c_str(), w) && parse_u32(x + 1, h) && *w <= 0xFFFF && *h <= 0xFFFF;
}

}  // namespace

// A value that does not parse falls through the remaining comparisons to the final 0, which the
// caller reports as an unknown or incomplete option.
int parse_service_option(int argc, char** argv, int i, RunOptions* o) {
  const char* arg = argv[i];
  const bool has_value = i + 1 < argc;
  std::uint32_t n = 0;
  std::uint32_t m = 0;
  if (std::strcmp(arg, "--resume-suspend") == 0) {
    o->resume_suspend = true;
    return 1;
  }
  // From here on argv[i + 1] exists; --resume-suspend is the one option that stands alone.
  if (!has_value) return 0;
  const char* value = argv[i + 1];
  // The field has 8 bits, so 256 would wrap to 0 without the bound.
  if (std::strcmp(arg, "--rewind") == 0 && parse_u32(value, &n) && n <= 255) {
    o->rewind_seconds = static_cast<std::uint8_t>(n);
    return 2;
  }
  if (std::strcmp(arg, "--rewind-interval") == 0 && parse_u32(value, &n) && n <= 255) {
    o->rewind_interval = static_cast<std::uint8_t>(n);
    return 2;
  }
  if (std::strcmp(arg, "--resize") == 0 && parse_size(value, &n, &m)) {
    o->resize_view_capable = true;
    // parse_size has limited both numbers to 16 bits, so these casts lose nothing.
    o->max_view_width = static_cast<std::uint16_t>(n);
    o->resize_view_max_width = static_cast<std::uint16_t>(n);
    o->resize_view_max_height = static_cast<std::uint16_t>(m);
    o->resizable_window = true;
    o->view_margins_changed = &log_margins;
    return 2;
  }
  if (std::strcmp(arg, "--view-policy") == 0) {
    // "none" matches neither name, so both flags are false while the callback is still installed.
    g_keep_fixed = std::strcmp(value, "keep") == 0;
    g_anchor_top = std::strcmp(value, "anchor-top") == 0;
    o->view_policy = &view_policy;
    return 2;
  }
  if (std::strcmp(arg, "--frame-log") == 0) {
    g_frame_log = std::fopen(value, "w");
    if (g_frame_log == nullptr) return 0;
    o->frame_callback = &log_frame_info;
    return 2;
  }
  if (std::strcmp(arg, "--lifecycle") == 0) {
    const char* colon = std::strchr(value, ':');
    // The part before the colon is copied to give parse_u32 a terminated string: "120:background"
    // yields frame 120 and "background".
    if (colon == nullptr || !parse_u32(std::string(value, colon).c_str(), &n)) return 0;
    if (std::strcmp(colon + 1, "terminating") == 0) {
      g_lifecycle_event = SDL_APP_TERMINATING;
    } else if (std::strcmp(colon + 1, "background") == 0) {
      g_lifecycle_event = SDL_APP_WILLENTERBACKGROUND;
    } else {
      return 0;
    }
    g_lifecycle_frame = n;
    // This is the same callback that --frame-log installs, so the two options combine in either
    // order.
    o->frame_callback = &log_frame_info;
    return 2;
  }
  if (std::strcmp(arg, "--diagnostics") == 0) {
    g_diagnostics = std::strcmp(value, "silent") == 0 ? "" : value;
    o->game_diagnostics = &write_diagnostics;
    return 2;
  }
  if (std::strcmp(arg, "--solar") == 0 && parse_u32(value, &n)) {
    g_solar_level = static_cast<std::int32_t>(n);
    o->solar_sensor = true;
    o->solar_provider = &solar_provider;
    return 2;
  }
  return 0;
}

}  // namespace gbavantro::test_host
