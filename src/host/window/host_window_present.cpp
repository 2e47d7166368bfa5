// Presenting one guest frame: colour correction, texture upload, layout, the sharp scaler, the
// present itself with its cadence record, and the fps readout in the title.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/window/host_window.h"
#include "host/window/window_backend.h"
#include "host/touch/touch_policy.h"
#include "host/window/window_title.h"

namespace gbavantro {
namespace {

// Draws one guest frame into the window for each present() call, or skips the drawing when the
// window would look the same. The drawable is measured and the layout worked out first, because
// the resulting rectangle is part of the comparison with the last shown frame. Only then are the
// colours mapped, the texture uploaded, and picture and overlay drawn and presented. The Backend
// carries the state between calls: the shown_ fields decide the skip, the last_ fields limit
// logging to changes, and the sharp_ fields cache the enlarging target.
void measure_drawable(HostWindow::Backend& b, int& w, int& h) {
  if (b.resize_driven_view) {
    SDL_GetWindowSize(b.window, &w, &h);
    return;
  }
  if (SDL_GetRendererOutputSize(b.renderer, &w, &h) != 0) SDL_GetWindowSize(b.window, &w, &h);
}

// Prints once per layout change instead of once per frame. The last_ values are kept apart from
// the shown_ ones, so a forced redraw at the same place logs nothing.
void log_layout_change(HostWindow::Backend& b, int dw, int dh, const GameRect& rect) {
  if (dw == b.last_drawable_w && dh == b.last_drawable_h && rect == b.last_rect) return;
  int ow = 0;
  int oh = 0;
  int ww = 0;
  int wh = 0;
  SDL_Rect viewport{};
  SDL_GetRendererOutputSize(b.renderer, &ow, &oh);
  SDL_GetWindowSize(b.window, &ww, &wh);
  SDL_RenderGetViewport(b.renderer, &viewport);
  std::fprintf(stderr,
               "host_window: presentation drawable=%dx%d output=%dx%d window=%dx%d viewport=%d,%d %dx%d "
               "logical=%dx%d layout=%d,%d %dx%d\n",
               dw, dh, ow, oh, ww, wh, viewport.x, viewport.y, viewport.w, viewport.h, b.surface_w, b.surface_h, rect.x,
               rect.y, rect.w, rect.h);
  std::fflush(stderr);
  b.last_drawable_w = dw;
  b.last_drawable_h = dh;
  b.last_rect = rect;
  log_pad_layout(b);
}

// A target over the limit would be refused again on the next frame, so the flag lets one line
// through; sharp_target() clears it once a target is created.
void report_size_fallback(HostWindow::Backend& b, int tw, int th, int max_w, int max_h) {
  if (b.sharp_fallback_reported) return;
  b.sharp_fallback_reported = true;
  std::fprintf(stderr, "host_window: sharp scaler target %dx%d exceeds renderer limit %dx%d; using nearest fallback\n",
               tw, th, max_w, max_h);
  std::fflush(stderr);
}

// The intermediate target of the sharp scaler, sized k times the surface; null: straight copy.
SDL_Texture* sharp_target(HostWindow::Backend& b, int k) {
  const int tw = b.surface_w * k;
  const int th = b.surface_h * k;
  // The cached target serves until the surface size or k changes. A 240x160 surface with k = 4
  // needs 960x640.
  if (b.sharp_target != nullptr && b.sharp_w == tw && b.sharp_h == th) return b.sharp_target;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(b.renderer, &info) == 0 &&
      ((info.max_texture_width > 0 && info.max_texture_width < tw) ||
       (info.max_texture_height > 0 && info.max_texture_height < th))) {
    report_size_fallback(b, tw, th, info.max_texture_width, info.max_texture_height);
    if (b.sharp_target != nullptr) SDL_DestroyTexture(b.sharp_target);
    b.sharp_target = nullptr;
    return nullptr;
  }
  if (b.sharp_target != nullptr) SDL_DestroyTexture(b.sharp_target);
  b.sharp_target = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, tw, th);
  if (b.sharp_target == nullptr) {
    if (!b.sharp_fallback_reported) {
      b.sharp_fallback_reported = true;
      std::fprintf(stderr, "host_window: sharp scaler target creation failed: %s; using nearest fallback\n",
                   SDL_GetError());
    }
    return nullptr;
  }
  b.sharp_fallback_reported = false;
  b.sharp_w = tw;
  b.sharp_h = th;
  SDL_SetTextureBlendMode(b.sharp_target, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(b.sharp_target, SDL_ScaleModeLinear);
  return b.sharp_target;
}

// Scales in two steps: by the whole number k into the target, then linearly to the final size. For
// a 1000x667 rectangle and a 240x160 surface k is 4, so 960x640 is stretched the rest of the way.
// False sends draw_picture() to the straight copy.
bool draw_sharp(HostWindow::Backend& b, const SDL_Rect& dst, int k) {
  SDL_Texture* target = sharp_target(b, k);
  if (target == nullptr) return false;
  if (SDL_SetRenderTarget(b.renderer, target) != 0) {
    SDL_SetRenderTarget(b.renderer, nullptr);
    return false;
  }
  const bool enlarged = SDL_RenderCopy(b.renderer, b.frame_texture, nullptr, nullptr) == 0;
  // Drawing must return to the window before the second copy, and on failure too, or the fallback
  // would land in the target texture.
  const bool back = SDL_SetRenderTarget(b.renderer, nullptr) == 0;
  if (!enlarged || !back) {
    SDL_SetRenderTarget(b.renderer, nullptr);
    return false;
  }
  return SDL_RenderCopy(b.renderer, target, nullptr, &dst) == 0;
}

void draw_picture(HostWindow::Backend& b, const GameRect& rect) {
  if (b.layout_mode() == LayoutMode::kFixed) {
    SDL_RenderCopy(b.renderer, b.frame_texture, nullptr, nullptr);
    return;
  }
  if (rect.w <= 0 || rect.h <= 0) return;
  const SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
  // Whole-number division, and the smaller axis wins: 1000x500 over 240x160 gives min(4, 3) = 3.
  // With k = 1 the extra step would enlarge nothing, so it is skipped.
  const int k = std::min(rect.w / b.surface_w, rect.h / b.surface_h);
  if (b.sharp && rect.factor == 0 && k > 1 && draw_sharp(b, dst, k)) return;
  SDL_RenderCopy(b.renderer, b.frame_texture, nullptr, &dst);
}

void render_present(HostWindow::Backend& b) {
  if (!b.cadence) {
    SDL_RenderPresent(b.renderer);
    return;
  }
  const std::uint64_t before = SDL_GetPerformanceCounter();
  SDL_RenderPresent(b.renderer);
  // The second counter is read as an argument, after SDL_RenderPresent has returned, so the pair
  // brackets any blocking in it.
  b.cadence->record(before, SDL_GetPerformanceCounter(), b.display_mode != 0);
}

void update_fps_title(HostWindow::Backend& b) {
  if (!b.fps_on) return;
  const std::uint32_t now = SDL_GetTicks();
  if (b.fps_presents++ == 0) {
    b.fps_window_start = now;
    return;
  }
  // Unsigned subtraction stays right when the tick counter wraps to 0.
  const std::uint32_t elapsed = now - b.fps_window_start;
  if (elapsed < kFpsWindowMs) return;
  const double fps = b.fps_presents * 1000.0 / elapsed;
  std::snprintf(b.title_buffer, sizeof b.title_buffer, "%s \xE2\x80\x94 %.1f fps", b.title.c_str(), fps);
  set_window_title_utf8(b.window, b.title_buffer);
  b.fps_window_start = now;
  b.fps_presents = 0;
}

// True when this present would draw exactly what the window shows: the same frame, the same
// place, nothing drawn over it and no present timings to record. The frame is kept otherwise.
bool picture_unchanged(HostWindow::Backend& b, const std::uint8_t* rgb, std::size_t frame_bytes, int dw, int dh,
                       const GameRect& rect) {
  // Overlay and touch drawing can change while the frame does not, so with them the picture is
  // drawn each time. The size test also keeps memcmp and memcpy inside the shown_frame buffer.
  if (b.cadence || b.host_overlay != nullptr || touch_features_on(b.touch) || b.shown_frame.size() != frame_bytes) {
    b.shown_valid = false;
    return false;
  }
  const bool same = b.shown_valid && dw == b.shown_drawable_w && dh == b.shown_drawable_h && rect == b.shown_rect &&
                    std::memcmp(b.shown_frame.data(), rgb, frame_bytes) == 0;
  if (same) return true;
  std::memcpy(b.shown_frame.data(), rgb, frame_bytes);
  b.shown_valid = true;
  b.shown_drawable_w = dw;
  b.shown_drawable_h = dh;
  b.shown_rect = rect;
  return false;
}

}  // namespace

void HostWindow::present(const std::uint8_t* rgb) {
  if (!is_open() || rgb == nullptr) return;
  Backend& b = *backend_;
  // The cast comes first so the product is computed in size_t; 240x160 needs 115200 bytes, which
  // rgb must hold.
  const std::size_t frame_bytes = std::size_t(b.surface_w) * b.surface_h * 3;
  int dw = 0;
  int dh = 0;
  measure_drawable(b, dw, dh);
  const LayoutMode mode = b.layout_mode();
  GameRect rect = layout_for(mode, dw, dh, b.surface_w, b.surface_h);
  anchor_top(rect, mode, b.anchor_top, dw, dh, b.insets[1]);
  log_layout_change(b, dw, dh, rect);
  publish_touch_presentation(b);
  if (picture_unchanged(b, rgb, frame_bytes, dw, dh, rect)) {
    update_fps_title(b);  // the game's frame is still shown: it counts
    return;
  }

  const std::uint8_t* pixels = rgb;
  // picture_unchanged() compared the guest's own colours, so the mapping is paid only for frames
  // that are drawn.
  if (b.colour != nullptr && !b.colour->identity() && b.converted.size() == frame_bytes) {
    b.colour->map_rgb888(rgb, b.converted.data(), b.surface_w, b.surface_h);
    pixels = b.converted.data();
  }
  SDL_UpdateTexture(b.frame_texture, nullptr, pixels, b.surface_w * 3);
  SDL_SetRenderDrawColor(b.renderer, kBackdropRgb[0], kBackdropRgb[1], kBackdropRgb[2], SDL_ALPHA_OPAQUE);
  SDL_RenderClear(b.renderer);
  draw_picture(b, rect);
  draw_overlay_stage(b);
  render_present(b);
  update_fps_title(b);
}

}  // namespace gbavantro
