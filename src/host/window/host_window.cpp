// Opening and closing the game window: SDL set-up with the renderer fallbacks, density and
// insets, default bindings, the colour table and the cadence recorder; teardown in reverse.
#include "host/window/host_window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/window/window_backend.h"
#include "platform/env_switch.h"
#include "platform/stop_flag.h"
#include "platform/video_drivers.h"

namespace gbavantro {
namespace {

constexpr int kNativeWidth = 240;
constexpr int kNativeHeight = 160;
constexpr float kMinDpi = 40.0f;
constexpr float kFallbackDpi = 96.0f;
constexpr float kMmPerInch = 25.4f;
// Bounds of the environment's numbers, far beyond any display: within them every length the
// touch layout and the reports derive stays an ordinary number.
constexpr float kMaxTouchDpi = 10000.0f;
constexpr long long kMaxSafeInset = 65535;
constexpr long long kMaxForcedDrawable = 65535;
constexpr const char* kDefaultTitle = "gbavantro";
constexpr const char* kDefaultCadenceDump = "_present_cadence.csv";
// SDL's Direct3D 11 request on the desktop it was written for; OpenGL (Mesa) here.
constexpr const char* kRenderDriver = "opengl";

// One decimal integer with optional leading blanks and sign, as "%d" reads it but without
// wrapping: the end of its digits, or null when there are none or the value exceeds 64 bits.
const char* read_integer_field(const char* p, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return nullptr;
  return end;
}

float display_dpi(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  float ddpi = 0.0f;
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi < kMinDpi) return kFallbackDpi;
  return ddpi;
}

// True when the value was taken; otherwise one line says why it was ignored.
bool env_value_taken(EnvValue result, const char* name, const std::string& text, const char* form,
                     const char* range) {
  if (result == EnvValue::kMalformed) {
    std::fprintf(stderr, "host_window: %s=\"%s\" is not %s; ignored\n", name, text.c_str(), form);
  } else if (result == EnvValue::kOutOfRange) {
    std::fprintf(stderr, "host_window: %s=\"%s\" is out of range (%s); ignored\n", name, text.c_str(), range);
  }
  return result == EnvValue::kTaken;
}

void apply_density(HostWindow::Backend& b) {
  const float dpi = display_dpi(b.window);
  b.display_px_per_mm = dpi / kMmPerInch;
  b.px_per_mm = b.display_px_per_mm;
  const std::optional<std::string> forced = env::value("GBAVANTRO_TOUCH_DPI");  // plain value
  if (!forced) return;
  float value = 0.0f;
  if (env_value_taken(parse_touch_dpi(forced->c_str(), &value), "GBAVANTRO_TOUCH_DPI", *forced, "a number",
                      "40..10000")) {
    b.px_per_mm = value / kMmPerInch;
    b.touch_density_overridden = true;
  }
}

void apply_insets(HostWindow::Backend& b) {
  const std::optional<std::string> text = env::value("GBAVANTRO_SAFE_INSETS");  // plain value
  if (!text) return;
  b.insets_from_environment = env_value_taken(parse_safe_insets(text->c_str(), b.insets), "GBAVANTRO_SAFE_INSETS",
                                              *text, "l,t,r,b", "at most 65535 each");
}

SDL_Renderer* create_renderer(SDL_Window* window) {
  const bool vsync = env::is_on("GBAVANTRO_VSYNC", env::Rule::kOnWhenSet) &&
                     !env::is_on("GBAVANTRO_NO_VSYNC", env::Rule::kOnWhenSet);
  if (vsync) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r != nullptr) return r;
    std::fprintf(stderr, "host_window: synchronized renderer unavailable; falling back to unsynchronized presentation: %s\n",
                 SDL_GetError());
  }
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return r != nullptr ? r : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

const char* scaler_name(const HostWindow::Backend& b) { return b.sharp ? "sharp" : b.linear ? "linear" : "nearest"; }

void report_renderer(const HostWindow::Backend& b) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(b.renderer, &info) != 0) return;
  std::fprintf(stderr, "host_window: renderer=%s flags=0x%08x vsync=%s%s scaler=%s\n",
               info.name != nullptr ? info.name : "unknown", info.flags,
               (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? "yes" : "no", b.resize_driven_view ? " (adaptive)" : "",
               scaler_name(b));
  std::fflush(stderr);
  log_display_mode(b.window, "open");
}

void build_colour_table(HostWindow::Backend& b, const char* screen) {
  runtime::ColorSettings settings;
  // The command line refuses a name it does not know; one from game.toml is named here instead.
  if (screen != nullptr && *screen != '\0' && !runtime::screen_kind_from_name(screen, settings.kind)) {
    std::fprintf(stderr, "host_window: screen \"%s\" names no screen kind; colours shown unchanged\n", screen);
  }
  if (const std::optional<std::string> env_screen = env::value("GBAVANTRO_SCREEN")) {  // plain value
    if (!runtime::screen_kind_from_name(*env_screen, settings.kind)) {
      std::fprintf(stderr, "host_window: GBAVANTRO_SCREEN=\"%s\" names no screen kind; ignored\n", env_screen->c_str());
    }
  }
  b.colour = std::make_unique<runtime::ColorLut>(settings);
  if (!b.colour->identity()) b.converted.assign(std::size_t(b.surface_w) * b.surface_h * 3, 0);
}

void init_input_subsystems() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 && SDL_WasInit(SDL_INIT_SENSOR) != 0) return;
  SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
  SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    std::fprintf(stderr, "host_window: SDL controller/sensor init failed: %s\n", SDL_GetError());
  }
}

void destroy_backend(HostWindow::Backend& b) {
  if (b.sharp_target != nullptr) SDL_DestroyTexture(b.sharp_target);
  if (b.frame_texture != nullptr) SDL_DestroyTexture(b.frame_texture);
  if (b.renderer != nullptr) SDL_DestroyRenderer(b.renderer);
  if (b.window != nullptr) SDL_DestroyWindow(b.window);
  b.sharp_target = nullptr;
  b.frame_texture = nullptr;
  b.renderer = nullptr;
  b.window = nullptr;
}

// Real displays only: without one SDL would fall back to its invisible offscreen driver and the
// run would go on with no window anyone can see or close. SDL_VIDEODRIVER still overrides it.
void prefer_real_video_drivers() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, platform::real_video_drivers().c_str(), SDL_HINT_DEFAULT);
}

// What the display question answered first in this process. A display does not come and go
// within a start, and each failed attempt costs a driver probe (KMSDRM reads every DRM node).
enum class DisplayAnswer : int { kNotAsked, kPresent, kAbsent };
std::atomic<DisplayAnswer> g_display_answer{DisplayAnswer::kNotAsked};

DisplayAnswer remember_display(bool present) {
  const DisplayAnswer answer = present ? DisplayAnswer::kPresent : DisplayAnswer::kAbsent;
  g_display_answer.store(answer);
  return answer;
}

}  // namespace

HostWindow* g_haptic_window = nullptr;

bool HostWindow::display_present() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  DisplayAnswer answer = g_display_answer.load();
  if (answer == DisplayAnswer::kNotAsked) {
    prefer_real_video_drivers();
    const bool present = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Stopped again at once: the launcher sets its own hints before it starts the subsystem.
    if (present) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    answer = remember_display(present);
  }
  return answer == DisplayAnswer::kPresent;
}

bool HostWindow::display_available() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  if (g_display_answer.load() == DisplayAnswer::kAbsent) return false;
  prefer_real_video_drivers();
  // Kept up when it starts: the window that follows opens on this connection.
  return remember_display(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) == DisplayAnswer::kPresent;
}

void HostWindow::release_thread_state() { SDL_TLSCleanup(); }

HostWindow::HostWindow() = default;
HostWindow::~HostWindow() { close(); }

bool HostWindow::open(int scale, int width, int height, const char* title, const char* screen, bool linear, bool sharp,
                      bool resize_driven_view, bool resizable) {
  if (is_open()) return true;
  if (width < 1 || height < 1) {
    width = kNativeWidth;
    height = kNativeHeight;
  }
  // A scale beyond the largest step would overflow the window size; the same bounds as the
  // window-size hotkeys.
  scale = std::clamp(scale, kMinWindowScale, kMaxWindowScale);
  prefer_real_video_drivers();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host_window: SDL_InitSubSystem(VIDEO) failed: %s\n", SDL_GetError());
    return false;
  }
  init_input_subsystems();

  auto b = std::make_unique<Backend>();
  AudioOutputOptions audio = AudioOutputOptions::from_environment();
  audio.compile_ns = audio_compile_ns_;
  b->audio.open(audio);
  b->surface_w = width;
  b->surface_h = height;
  b->custom_surface = width != kNativeWidth || height != kNativeHeight;
  b->scale = scale;
  b->resize_driven_view = resize_driven_view;
  b->resizable = resizable;
  b->sharp = sharp;
  b->linear = linear && !sharp;
  b->title = title != nullptr ? title : kDefaultTitle;
  apply_insets(*b);
  init_touch_controls(*b);
  b->input = default_bindings();

  if (platform::stop_requested()) return false;  // a stop came while the display was set up
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
  const bool free_size = b->custom_surface || resize_driven_view;
  const Uint32 flags = SDL_WINDOW_SHOWN | (free_size || resizable ? SDL_WINDOW_RESIZABLE : 0);
  b->window = SDL_CreateWindow(b->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                               height * scale, flags);
  if (b->window == nullptr) {
    std::fprintf(stderr, "host_window: SDL_CreateWindow failed: %s\n", SDL_GetError());
    return false;
  }
  apply_density(*b);
  // Making the renderer is the slow step of the opening (seconds under a software GL on a busy
  // machine), and nothing can cut it short once begun.
  if (platform::stop_requested()) {
    destroy_backend(*b);
    return false;
  }
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, kRenderDriver, SDL_HINT_DEFAULT);
  b->renderer = create_renderer(b->window);
  if (b->renderer == nullptr) {
    std::fprintf(stderr, "host_window: SDL_CreateRenderer failed: %s\n", SDL_GetError());
    destroy_backend(*b);
    return false;
  }
  report_renderer(*b);
  if (env::is_on("GBAVANTRO_PRESENT_CADENCE", env::Rule::kOnWhenSet)) {
    const std::optional<std::string> dump = env::value("GBAVANTRO_PRESENT_CADENCE_DUMP");  // plain value
    b->cadence = std::make_unique<PresentCadenceRecorder>(SDL_GetPerformanceFrequency(),
                                                          dump && !dump->empty() ? *dump : kDefaultCadenceDump);
  }
  if (free_size) {
    SDL_SetRenderDrawColor(b->renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  } else {
    SDL_RenderSetLogicalSize(b->renderer, width, height);
  }
  b->frame_texture =
      SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (b->frame_texture == nullptr) {
    std::fprintf(stderr, "host_window: SDL_CreateTexture failed: %s\n", SDL_GetError());
    destroy_backend(*b);
    return false;
  }
  SDL_SetTextureScaleMode(b->frame_texture, b->linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  open_first_game_controller(*b);
  open_gyro_sensor(*b);
  build_colour_table(*b, screen);
  b->shown_frame.assign(std::size_t(width) * height * 3, 0);

  backend_ = std::move(b);
  open_ = true;
  g_haptic_window = this;
  return true;
}

void HostWindow::close() {
  if (backend_ == nullptr) {
    open_ = false;
    return;
  }
  Backend& b = *backend_;
  if (b.cadence) b.cadence->dump();
  b.audio.close();
  close_game_controller(b);
  if (b.gyro != nullptr) SDL_SensorClose(b.gyro);
  if (b.haptic != nullptr) SDL_HapticClose(b.haptic);
  if (g_haptic_window == this) g_haptic_window = nullptr;
  destroy_backend(b);
  backend_.reset();
  open_ = false;
}

std::uint32_t HostWindow::window_id() const { return is_open() ? SDL_GetWindowID(backend_->window) : 0; }

void log_display_mode(SDL_Window* window, const char* reason) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode{};
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return;
  std::fprintf(stderr, "host_window: %s display=%d mode=%dx%d@%dHz\n", reason, display, mode.w, mode.h,
               mode.refresh_rate);
  std::fflush(stderr);
}

EnvValue parse_safe_insets(const char* text, int out[4]) {
  if (text == nullptr) return EnvValue::kMalformed;
  int v[4];
  const char* p = text;
  bool in_range = true;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != ',') return EnvValue::kMalformed;
    long long number = 0;
    p = read_integer_field(p, number);
    if (p == nullptr) return EnvValue::kMalformed;
    if (number > kMaxSafeInset) in_range = false;
    v[i] = static_cast<int>(std::clamp<long long>(number, 0, kMaxSafeInset));
  }
  if (!in_range) return EnvValue::kOutOfRange;
  std::copy(v, v + 4, out);
  return EnvValue::kTaken;
}

EnvValue parse_touch_dpi(const char* text, float* dpi) {
  if (text == nullptr || *text == '\0') return EnvValue::kMalformed;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0') return EnvValue::kMalformed;
  // Infinity, NaN and numbers beyond single precision fail the range test too.
  if (!(value >= kMinDpi && value <= kMaxTouchDpi)) return EnvValue::kOutOfRange;
  *dpi = value;
  return EnvValue::kTaken;
}

bool forced_drawable_size(int* w, int* h) {
  struct Forced {
    bool on = false;
    int w = 0;
    int h = 0;
  };
  static const Forced forced = [] {
    Forced f;
    const std::optional<std::string> text = env::value("GBAVANTRO_FORCE_DRAWABLE");  // plain value, read once
    if (!text) return f;
    long long width = 0;
    long long height = 0;
    const char* p = read_integer_field(text->c_str(), width);
    if (p != nullptr && *p == 'x') p = read_integer_field(p + 1, height);
    if (p != nullptr && width > 0 && height > 0 && width <= kMaxForcedDrawable && height <= kMaxForcedDrawable) {
      f.w = static_cast<int>(width);
      f.h = static_cast<int>(height);
      f.on = true;
    } else {
      std::fprintf(stderr, "host_window: GBAVANTRO_FORCE_DRAWABLE=\"%s\" is not <w>x<h>; ignored\n", text->c_str());
    }
    return f;
  }();
  if (!forced.on) return false;
  *w = forced.w;
  *h = forced.h;
  return true;
}

}  // namespace gbavantro
