// The window's settings: size, fullscreen, filters, volume, title and the fps readout, with the
// fixed answers of a closed window.
#include <algorithm>
#include <cstdio>

#include "host/window/host_window.h"
#include "host/window/window_backend.h"
#include "host/window/window_title.h"

namespace gbavantro {
namespace {

// Applies display and audio settings to the open window and answers queries about them. Setters
// first check is_open() and do nothing on a closed window, where getters give fixed answers. A
// change to how the picture is drawn or placed also calls redraw_next_present(), because present()
// skips a frame equal to the one shown. The surface size, filter and sharp target live in the
// shared Backend, so textures and buffers that depend on them are replaced here before the next
// frame.
constexpr int kNativeWidth = 240;
constexpr int kNativeHeight = 160;
constexpr int kMaxDisplayMode = 2;

struct DisplayMode {
  Uint32 flags;
  const char* name;
};
// Indexed by the mode number given to set_fullscreen(), so kMaxDisplayMode must stay the last
// index.
constexpr DisplayMode kDisplayModes[] = {
    {0, "windowed"},
    {SDL_WINDOW_FULLSCREEN_DESKTOP, "fullscreen-borderless"},
    {SDL_WINDOW_FULLSCREEN, "fullscreen-exclusive"},
};

SDL_ScaleMode scale_mode(bool linear) { return linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest; }

void drop_sharp_target(HostWindow::Backend& b) {
  if (b.sharp_target != nullptr) SDL_DestroyTexture(b.sharp_target);
  // With the pointer null, sharp_target() builds a new one on its next use.
  b.sharp_target = nullptr;
  b.sharp_w = 0;
  b.sharp_h = 0;
}

}  // namespace

bool HostWindow::set_surface_size(int width, int height) {
  if (!is_open() || width <= 0 || height <= 0) return false;
  Backend& b = *backend_;
  if (width == b.surface_w && height == b.surface_h) return true;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, b.linear ? "linear" : "nearest");
  // The new texture is made before the old one is destroyed, so a failed creation leaves the
  // window working at its previous size.
  SDL_Texture* texture = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) {
    std::fprintf(stderr, "host_window: dynamic SDL_CreateTexture failed: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetTextureScaleMode(texture, scale_mode(b.linear));
  SDL_DestroyTexture(b.frame_texture);
  b.frame_texture = texture;
  drop_sharp_target(b);
  b.surface_w = width;
  b.surface_h = height;
  b.custom_surface = width != kNativeWidth || height != kNativeHeight;
  if (b.colour != nullptr && !b.colour->identity()) b.converted.assign(std::size_t(width) * height * 3, 0);
  // picture_unchanged() needs this buffer at the exact frame size; with a stale size it would have
  // every frame drawn.
  b.shown_frame.assign(std::size_t(width) * height * 3, 0);
  redraw_next_present(b);
  return true;
}

bool HostWindow::drawable_size(int* w, int* h) const {
  if (!is_open() || w == nullptr || h == nullptr) return false;
  if (forced_drawable_size(w, h)) return true;
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(backend_->window, &ww, &wh);
  // The renderer's output is asked only when the window reports no positive size.
  if (ww > 0 && wh > 0) {
    *w = ww;
    *h = wh;
    return true;
  }
  if (SDL_GetRendererOutputSize(backend_->renderer, &ww, &wh) != 0 || ww <= 0 || wh <= 0) return false;
  *w = ww;
  *h = wh;
  return true;
}

void HostWindow::set_view_margins(unsigned left, unsigned right, unsigned top, unsigned bottom) {
  if (!is_open()) return;
  Backend& b = *backend_;
  const unsigned margins[4] = {left, right, top, bottom};
  if (std::equal(margins, margins + 4, b.margins)) return;  // the run sets them every frame
  std::copy(margins, margins + 4, b.margins);
  redraw_next_present(b);
}

void HostWindow::set_host_overlay(void (*callback)(HostOverlay*)) {
  // No redraw is requested: while an overlay is set, picture_unchanged() keeps the shown frame
  // invalid, so the first present after its removal draws in full.
  if (is_open()) backend_->host_overlay = callback;
}

void HostWindow::set_presentation_anchor_top(bool on) {
  if (!is_open() || backend_->anchor_top == on) return;  // the run sets it every frame
  backend_->anchor_top = on;
  redraw_next_present(*backend_);
}

float HostWindow::px_per_mm() const { return is_open() ? backend_->px_per_mm : kDefaultPxPerMm; }

void HostWindow::set_title(const char* title) {
  if (!is_open() || title == nullptr) return;
  // Kept so the fps readout can extend the title and set_fps_readout(false) can bring it back.
  backend_->title = title;
  set_window_title_utf8(backend_->window, title);
}

void HostWindow::set_fps_readout(bool on) {
  if (!is_open()) return;
  Backend& b = *backend_;
  b.fps_on = on;
  // The count restarts, so presents from before the switch do not enter the first figure.
  b.fps_window_start = 0;
  b.fps_presents = 0;
  if (!on) set_window_title_utf8(b.window, b.title.c_str());
}

bool HostWindow::fps_readout() const { return is_open() && backend_->fps_on; }

void HostWindow::set_fullscreen(int mode) {
  if (!is_open()) return;
  Backend& b = *backend_;
  mode = std::clamp(mode, 0, kMaxDisplayMode);
  if (mode == b.display_mode) return;
  // On failure display_mode keeps the old value, and a later call with the same mode tries again.
  if (SDL_SetWindowFullscreen(b.window, kDisplayModes[mode].flags) != 0) return;
  b.display_mode = mode;
  redraw_next_present(b);
  log_display_mode(b.window, kDisplayModes[mode].name);
}

int HostWindow::fullscreen() const { return is_open() ? backend_->display_mode : 0; }

void HostWindow::adjust_scale(int step) {
  if (!is_open() || backend_->display_mode != 0) return;
  Backend& b = *backend_;
  // At scale 8 a step of +1 is clamped back to 8 and nothing happens; from 3 to 4 a 240x160
  // surface resizes the window to 960x640.
  const int scale = std::clamp(b.scale + step, kMinWindowScale, kMaxWindowScale);
  if (scale == b.scale) return;
  b.scale = scale;
  redraw_next_present(b);
  SDL_SetWindowSize(b.window, b.surface_w * scale, b.surface_h * scale);
  SDL_SetWindowPosition(b.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

int HostWindow::window_scale() const { return is_open() ? backend_->scale : 1; }

void HostWindow::set_linear_filter(bool on) {
  if (!is_open()) return;
  Backend& b = *backend_;
  b.linear = on;
  if (on) {
    // Linear filtering switches the sharp scaler off; switching linear off again does not bring
    // sharp back.
    b.sharp = false;
    drop_sharp_target(b);
  }
  SDL_SetTextureScaleMode(b.frame_texture, scale_mode(on));
  redraw_next_present(b);
}

bool HostWindow::linear_filter() const { return is_open() && backend_->linear; }

void HostWindow::set_resize_driven_view(bool on) {
  if (!is_open()) return;
  Backend& b = *backend_;
  b.resize_driven_view = on;
  redraw_next_present(b);
  // Resizing stays possible if a custom surface or the resizable flag asks for it, even with the
  // resize-driven view switched off.
  SDL_SetWindowResizable(b.window, on || b.custom_surface || b.resizable ? SDL_TRUE : SDL_FALSE);
}

void HostWindow::set_volume(int volume) {
  if (is_open()) backend_->audio.set_volume(std::clamp(volume, 0, kMaxVolume));
}

int HostWindow::volume() const { return is_open() ? backend_->audio.volume() : kMaxVolume; }

void HostWindow::set_audio_enabled(bool on) {
  if (is_open()) backend_->audio.set_enabled(on);
}
bool HostWindow::audio_enabled() const { return is_open() && backend_->audio.enabled(); }

void HostWindow::push_audio_samples(const std::int16_t* samples, std::size_t count) {
  if (is_open()) backend_->audio.push(samples, count);
}

// Closed, this answers true, unlike the other on/off queries here.
bool HostWindow::assist_tools_enabled() const { return !is_open() || backend_->input.assist_tools_enabled; }

int HostWindow::fast_forward_multiplier() const {
  return is_open() ? backend_->input.fast_forward_multiplier : kDefaultFastForwardMultiplier;
}

}  // namespace gbavantro
