// The game's window: one SDL window with SDL's 2D renderer and a streaming texture of the guest
// picture, colour correction, the fps readout and the present-cadence recorder, the event pump
// with key bindings and hotkeys, and the display settings the hotkeys change. Every SDL call
// stays on the thread that opened it. A closed window answers with fixed defaults and its
// setters do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/input/host_input.h"

namespace gbavantro {

class HostOverlay;  // the overlay drawing interface

inline constexpr int kMinWindowScale = 1;
inline constexpr int kMaxWindowScale = 8;
inline constexpr int kMaxVolume = 100;
inline constexpr float kDefaultPxPerMm = 3.7795277f;  // 96 dots per inch

class HostWindow {
 public:
  HostWindow();
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The build has a window (always, here). Whether one can open now is display_available().
  static bool is_available() { return true; }
  // Whether SDL can open a display right now (a desktop, Xvfb, or the driver SDL_VIDEODRIVER
  // names): the video subsystem is started and, when it starts, kept for open(), so a run that
  // asks first still connects to the display once.
  static bool display_available();
  // The same question leaving SDL as it was: the video subsystem is started and stopped again.
  // For the launcher road, which decides before its own window sets SDL up. A first answer of
  // either kind is kept for the process; an absent display is not asked about again.
  static bool display_present();
  // SDL frees the records it keeps per thread (its error text among them) by itself only on the
  // threads it started: a thread of ours that called into SDL calls this when it is done with
  // SDL, or they are lost when the thread ends.
  static void release_thread_state();

  // True when the window is open (also when it already was). Prints its reason on failure. A stop
  // of the process (platform::stop_requested) asked for while it opens leaves the rest of the
  // opening undone: false with nothing printed, told from a failure by the stop flag itself.
  bool open(int scale, int width, int height, const char* title, const char* screen, bool linear, bool sharp,
            bool resize_driven_view, bool resizable);
  void close();
  bool is_open() const { return open_ && backend_ != nullptr; }

  // One frame of surface size, packed RGB888 rows. Allocates nothing once open.
  void present(const std::uint8_t* rgb);
  bool set_surface_size(int width, int height);
  bool drawable_size(int* w, int* h) const;
  void set_view_margins(unsigned left, unsigned right, unsigned top, unsigned bottom);
  void set_host_overlay(void (*callback)(HostOverlay*));
  void set_presentation_anchor_top(bool on);
  float px_per_mm() const;
  void set_title(const char* title);
  void set_fps_readout(bool on);
  bool fps_readout() const;

  void set_fullscreen(int mode);
  int fullscreen() const;
  void adjust_scale(int step);
  int window_scale() const;
  void set_linear_filter(bool on);
  bool linear_filter() const;
  void set_resize_driven_view(bool on);
  void set_volume(int volume);
  int volume() const;
  void set_audio_enabled(bool on);
  bool audio_enabled() const;
  bool assist_tools_enabled() const;
  int fast_forward_multiplier() const;
  // The game's samples for this frame, to the audio output (allocates nothing once open).
  void push_audio_samples(const std::int16_t* samples, std::size_t count);
  // Overlay compile time on the game thread in ns, for the audio probe line; set before open.
  void set_audio_compile_time_source(std::uint64_t (*source)()) { audio_compile_ns_ = source; }

  // Drains the pending events and samples keys, controller and sensors. Allocates nothing.
  HostInput pump();
  void load_input_config(const char* dir, bool assist_default, int fast_forward_default);
  bool wait_for_foreground();
  void service_events();
  void haptic_pulse(int ms, float strength);

  // Touch: the game's policy and claims, the pad's default, mouse touch emulation; then the
  // folder whose config.ini [Touch] keeps the pad's visibility and toggle place.
  void configure_touch(bool game_policy, std::uint32_t claims, int pad_default, bool mouse_emulation);
  void set_touch_config_dir(const char* folder);
  bool touch_pad_visible() const;
  void set_touch_pad_visible(bool visible);

  // The SDL window id (0 when closed), for tests that look the window up.
  std::uint32_t window_id() const;

  struct Backend;

 private:
  bool open_ = false;
  std::uint64_t (*audio_compile_ns_)() = nullptr;
  std::unique_ptr<Backend> backend_;
};

// The window that opened last and is still open; rumble goes there.
extern HostWindow* g_haptic_window;
void host_haptic_pulse(int ms, float strength);
void host_request_settings_menu();

// "GBAVANTRO_FORCE_DRAWABLE" as "<w>x<h>", both positive; read once per process.
bool forced_drawable_size(int* w, int* h);
// How an environment value read: taken, not in the expected form, or outside its range.
enum class EnvValue : std::uint8_t { kTaken, kMalformed, kOutOfRange };
// "GBAVANTRO_SAFE_INSETS" as "l,t,r,b": negatives read as 0, more than 65535 is out of range.
// out is written only when the value is taken.
EnvValue parse_safe_insets(const char* text, int out[4]);
// "GBAVANTRO_TOUCH_DPI" as one decimal number from 40 to 10000; *dpi written only when taken.
EnvValue parse_touch_dpi(const char* text, float* dpi);

}  // namespace gbavantro
