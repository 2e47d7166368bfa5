// Turns pointer samples into gestures: tap, long press, drag, swipe, two- and three-finger taps
// and cancels. Ten fixed pointer slots, distances in millimetres through the presentation's
// density. No clock and no lock: the touch hub owns the one instance, feeds it under its mutex
// and drives the long-press timer. Nothing here allocates except the caller's output vector.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/touch/touch_types.h"

namespace gbavantro {

class GestureRecognizer {
 public:
  static constexpr int kMaxPointers = 10;
  static constexpr int kHistorySize = 6;

  struct Sample {
    float dx = 0, dy = 0;
    std::uint32_t t_ms = 0;
  };

  struct Pointer {
    bool active = false;
    std::int32_t id = 0;
    TouchSource source = TouchSource::kFinger;
    float start_dx = 0, start_dy = 0, start_x = 0, start_y = 0;
    float dx = 0, dy = 0, x = 0, y = 0;
    bool start_in_view = false;
    std::uint32_t start_ms = 0;
    bool moved = false;  // left the slop circle once; stays set while the slot is in use
    bool drag_active = false;
    bool long_press_fired = false;
    std::array<Sample, kHistorySize> history{};
    std::int32_t history_count = 0;
    std::int32_t history_newest = 0;
  };

  GestureConfig& config() { return config_; }
  const GestureConfig& config() const { return config_; }

  void on_event(const TouchEvent& event, std::vector<Gesture>& out);
  // The long-press timer; nothing while more than one finger has been down in this contact.
  void advance(unsigned now_ms, std::vector<Gesture>& out);
  // Ends every pointer (the window went to the background).
  void cancel_all(unsigned now_ms, std::vector<Gesture>& out);
  void snapshot(std::vector<TouchPointSnapshot>& out) const;

  Pointer* find(int id);
  Pointer* allocate(int id);
  int active_count() const;
  Gesture make(const Pointer& slot, GestureKind kind, unsigned t_ms) const;

  bool multi_finger() const { return multi_finger_; }

 private:
  void on_down(const TouchEvent& event, std::vector<Gesture>& out);
  void on_move_or_up(const TouchEvent& event, std::vector<Gesture>& out);
  void on_cancel(const TouchEvent& event, std::vector<Gesture>& out);
  void release(Pointer& slot, unsigned t_ms, std::vector<Gesture>& out);
  void emit_drag_end(const Pointer& slot, unsigned t_ms, std::vector<Gesture>& out) const;
  bool beyond_slop(const Pointer& slot) const;

  GestureConfig config_;
  std::array<Pointer, kMaxPointers> slots_{};
  bool contact_active_ = false;
  std::uint32_t contact_start_ms_ = 0;
  std::int32_t peak_fingers_ = 0;
  bool contact_moved_ = false;  // a pointer left its slop, or a finger landed too late
  bool multi_finger_ = false;
};

}  // namespace gbavantro
