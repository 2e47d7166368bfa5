// The open window's private record: every SDL object and setting, allocated by open and freed
// by close. Shared by the files that implement HostWindow, and by nothing else.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/window/color_lut.h"
#include "host/window/host_window.h"
#include "host/input/input_config.h"
#include "host/window/present_cadence.h"
#include "host/touch/touch_fingers.h"
#include "host/touch/touch_pad.h"
#include "host/window/window_layout.h"

namespace gbavantro {

inline constexpr std::uint8_t kBackdropRgb[3] = {7, 11, 20};  // around the picture
inline constexpr std::size_t kMaxTitleBytes = 191;
inline constexpr std::uint32_t kFpsWindowMs = 500;

struct HostWindow::Backend {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame_texture = nullptr;

  // Sharp scaler: an exact integer enlargement on the GPU, then one linear step.
  SDL_Texture* sharp_target = nullptr;
  int sharp_w = 0;
  int sharp_h = 0;
  bool sharp_fallback_reported = false;

  SDL_GameController* controller = nullptr;
  std::int32_t controller_instance = -1;
  bool controller_gyro = false;
  SDL_Sensor* gyro = nullptr;
  bool gyro_reported = false;
  SDL_Haptic* haptic = nullptr;
  bool haptic_probed = false;

  float px_per_mm = kDefaultPxPerMm;
  float display_px_per_mm = kDefaultPxPerMm;
  bool touch_density_overridden = false;
  int insets[4] = {0, 0, 0, 0};  // left, top, right, bottom
  bool insets_from_environment = false;
  unsigned margins[4] = {0, 0, 0, 0};  // left, right, top, bottom

  int last_drawable_w = 0;
  int last_drawable_h = 0;
  GameRect last_rect;
  void (*host_overlay)(HostOverlay*) = nullptr;
  bool anchor_top = false;
  bool background_entered = false;

  std::unique_ptr<runtime::ColorLut> colour;
  std::vector<std::uint8_t> converted;

  // The picture the window shows: the last frame presented, where it went and in which mode.
  // A present of the same frame to the same place draws nothing; a window event, a display
  // setting or a new surface size makes the next present draw again.
  std::vector<std::uint8_t> shown_frame;
  bool shown_valid = false;
  int shown_drawable_w = 0;
  int shown_drawable_h = 0;
  GameRect shown_rect;

  int surface_w = 0;
  int surface_h = 0;
  bool custom_surface = false;
  bool resize_driven_view = false;
  bool resizable = false;
  bool linear = false;
  bool sharp = false;

  InputBindings input;
  bool rewind_held = false;
  std::uint32_t next_rewind_ms = 0;

  int scale = 1;
  int display_mode = 0;
  AudioOutput audio;

  bool fps_on = false;
  std::string title;
  char title_buffer[kMaxTitleBytes + 1] = {};
  std::uint32_t fps_window_start = 0;
  int fps_presents = 0;

  std::unique_ptr<PresentCadenceRecorder> cadence;  // null unless GBAVANTRO_PRESENT_CADENCE

  TouchPadState touch;
  TouchFingers fingers;

  LayoutMode layout_mode() const {
    if (resize_driven_view) return LayoutMode::kFit;
    return custom_surface ? LayoutMode::kAspectSteps : LayoutMode::kFixed;
  }
};

// The window must draw its next present even when the frame is the one it shows.
inline void redraw_next_present(HostWindow::Backend& b) { b.shown_valid = false; }

// Prints "host_window: <reason> display=.. mode=WxH@HzHz" when the mode can be read.
void log_display_mode(SDL_Window* window, const char* reason);

// Controller handling shared by open and the pump.
bool open_game_controller(HostWindow::Backend& b, int device_index);
void open_first_game_controller(HostWindow::Backend& b);
void close_game_controller(HostWindow::Backend& b);
void open_gyro_sensor(HostWindow::Backend& b);

// Touch (host_window_touch.cpp).
void init_touch_controls(HostWindow::Backend& b);  // GBAVANTRO_TOUCH_CONTROLS at open
OverlayGeometry overlay_geometry(const HostWindow::Backend& b);  // the last presentation
void log_pad_layout(const HostWindow::Backend& b);
void publish_touch_presentation(const HostWindow::Backend& b);
void draw_overlay_stage(HostWindow::Backend& b);
// Back keys, emulated mouse taps and fingers; true when the event was touch's.
bool handle_touch_event(HostWindow::Backend& b, const SDL_Event& e);
void advance_touch_timers(HostWindow::Backend& b);
std::uint16_t touch_pad_keys(const HostWindow::Backend& b);  // set bits: pressed on the pad
void cancel_touches(HostWindow::Backend& b);
void show_touch_pad(HostWindow::Backend& b, bool visible);

}  // namespace gbavantro
