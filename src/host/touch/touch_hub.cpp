/*
 * Collects touch input from several sources under one mutex and hands it over frame by frame. An
 * event gets a number, goes into a history ring and a pending list, and passes through the
 * recogniser; the gestures that come out are numbered and stored the same way, and some are also
 * queued as host actions. drain() plays script steps that are due, runs the recogniser's timers,
 * stamps the frame and moves the pending lists out. While a script runs, its own clock replaces
 * the host's, so long presses depend on frames played and not on real time.
 */
#include "host/touch/touch_hub.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

namespace gbavantro {
namespace {

// One guest frame (280,896 cycles at 16,777,216 Hz) in milliseconds: scripted steps are
// timed in frames and their clock advances by this much per frame of the script.
constexpr double kGuestFrameMs = 16.7427;
// Once a script's steps are played its clock keeps running, one rounded frame per drain,
// until the last scripted pointer lifts.
constexpr std::uint32_t kScriptIdleStepMs = 17;
// Lower limit for the density given to the recogniser, so that a zero or tiny value cannot shrink
// its distances to nothing.
constexpr float kMinPxPerMm = 0.5f;
constexpr float kDefaultViewPerDrawable = 0.25f;

template <typename T>
void keep_newest(std::vector<T>& list, std::size_t bound) {
  // The oldest entries stand at the front and are the ones erased.
  if (list.size() > bound) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(bound));
}

// Trims only when the list reaches twice its bound, so appends stay amortised constant time.
template <typename T>
void append_bounded(std::vector<T>& list, const T& item, std::size_t bound) {
  // With a bound of 64 the list grows to 128, is cut to the newest 64 and then takes the new item
  // as its 65th.
  if (list.size() >= 2 * bound) keep_newest(list, bound);
  list.push_back(item);
}

bool is_host_action(const Gesture& g, std::uint32_t claims) {
  switch (g.kind) {
    // No claim bit is consulted here, so the game cannot keep a three-finger tap from the host.
    case GestureKind::kThreeFingerTap: return true;
    case GestureKind::kLongPress: return (claims & kClaimLongPress) == 0;
    case GestureKind::kBack: return (claims & kClaimBack) == 0;
    default: return false;
  }
}

}  // namespace

std::uint32_t touch_clock_ms() {
  // The start time is fixed before the reading below it, so elapsed time is never negative.
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Wraps after 2^32 ms, as every touch time does.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

TouchHub& TouchHub::instance() {
  static TouchHub hub;
  return hub;
}

void TouchHub::reset_instance_for_tests() {
  // A new hub built in the same storage: every member fresh, references to instance() still good.
  TouchHub& hub = instance();
  hub.~TouchHub();
  new (&hub) TouchHub();
}

TouchHub::TouchHub()
    : event_ring_(new TouchEvent[kEventRing]()),
      gesture_ring_(new Gesture[kGestureRing]()),
      synth_ring_(new KeySynthSample[kKeySynthRing]()) {}

void TouchHub::update_config_locked() {
  GestureConfig& config = recognizer_.config();
  config.px_per_mm = std::max(presentation_.px_per_mm, kMinPxPerMm);
  // A picture without width would mean dividing by zero, so the default ratio stands in. Normally
  // a 240 pixel view drawn 960 wide gives 0.25.
  config.view_per_drawable = presentation_.rect_w <= 0
                                 ? kDefaultViewPerDrawable
                                 : static_cast<float>(presentation_.view_w) / static_cast<float>(presentation_.rect_w);
}

void TouchHub::set_presentation(const TouchPresentation& presentation) {
  std::lock_guard lock(mutex_);
  presentation_ = presentation;
  update_config_locked();
}

TouchPresentation TouchHub::presentation() const {
  std::lock_guard lock(mutex_);
  return presentation_;
}

void TouchHub::set_claims(unsigned claims) {
  std::lock_guard lock(mutex_);
  claims_ = claims;
}

unsigned TouchHub::claims() const {
  std::lock_guard lock(mutex_);
  return claims_;
}

void TouchHub::set_timing(unsigned tap_ms, unsigned long_press_ms) {
  std::lock_guard lock(mutex_);
  recognizer_.config().tap_ms = tap_ms;
  recognizer_.config().long_press_ms = long_press_ms;
  update_config_locked();
}

GestureConfig TouchHub::gesture_config() const {
  std::lock_guard lock(mutex_);
  return recognizer_.config();
}

std::vector<TouchPointSnapshot> TouchHub::points() const {
  std::lock_guard lock(mutex_);
  std::vector<TouchPointSnapshot> out;
  recognizer_.snapshot(out);
  return out;
}

bool TouchHub::drawable_to_view_locked(float dx, float dy, float* vx, float* vy) const {
  const TouchPresentation& p = presentation_;
  // Without a usable picture or view the outputs are still written, as (0, 0), and the result is
  // false.
  const bool valid = p.rect_w > 0 && p.rect_h > 0 && p.view_w > 0 && p.view_h > 0;
  float x = 0;
  float y = 0;
  if (valid) {
    x = (dx - static_cast<float>(p.rect_x)) * static_cast<float>(p.view_w) / static_cast<float>(p.rect_w);
    y = (dy - static_cast<float>(p.rect_y)) * static_cast<float>(p.view_h) / static_cast<float>(p.rect_h);
  }
  if (vx != nullptr) *vx = x;
  if (vy != nullptr) *vy = y;
  return valid && x >= 0 && y >= 0 && x < static_cast<float>(p.view_w) && y < static_cast<float>(p.view_h);
}

void TouchHub::view_to_drawable_locked(float vx, float vy, float* dx, float* dy) const {
  const TouchPresentation& p = presentation_;
  const bool valid = p.rect_w > 0 && p.rect_h > 0 && p.view_w > 0 && p.view_h > 0;
  float x = 0;
  float y = 0;
  if (valid) {
    // Inverse of the mapping above: view x 120 of 240 in a picture 960 wide at x 0 lands on
    // drawable x 480.
    x = static_cast<float>(p.rect_w) * vx / static_cast<float>(p.view_w) + static_cast<float>(p.rect_x);
    y = static_cast<float>(p.rect_h) * vy / static_cast<float>(p.view_h) + static_cast<float>(p.rect_y);
  }
  if (dx != nullptr) *dx = x;
  if (dy != nullptr) *dy = y;
}

bool TouchHub::drawable_to_view(float dx, float dy, float* vx, float* vy) const {
  std::lock_guard lock(mutex_);
  return drawable_to_view_locked(dx, dy, vx, vy);
}

void TouchHub::view_to_drawable(float vx, float vy, float* dx, float* dy) const {
  std::lock_guard lock(mutex_);
  view_to_drawable_locked(vx, vy, dx, dy);
}

void TouchHub::submit_locked(TouchEvent event) {
  const std::uint64_t seq = next_event_seq_++;
  event.seq = seq;
  // Numbers start at 1, so event 1 takes slot 0 and event 8193 overwrites it. The stored number
  // tells later readers which event the slot holds.
  event_ring_[(seq - 1) % kEventRing] = event;
  ++events_total_;
  append_bounded(pending_events_, event, kMaxPendingEvents);
  // Every event is recorded, also those the recogniser cannot place.
  scratch_.clear();
  // Runs in the same locked call as the recording, so the gestures an event causes are queued
  // before another thread can add an event.
  recognizer_.on_event(event, scratch_);
  push_gestures_locked(scratch_);
}

void TouchHub::push_gestures_locked(std::vector<Gesture>& gestures) {
  for (Gesture& g : gestures) {
    const std::uint64_t seq = next_gesture_seq_++;
    g.seq = seq;
    gesture_ring_[(seq - 1) % kGestureRing] = g;
    ++gestures_total_;
    append_bounded(pending_gestures_, g, kMaxPendingGestures);
    // The claims in force at this moment decide; changing them later does not alter actions
    // already queued.
    if (is_host_action(g, claims_)) append_bounded(host_actions_, g, kMaxHostActions);
  }
}

void TouchHub::trim_lists_locked() {
  keep_newest(pending_events_, kMaxPendingEvents);
  keep_newest(pending_gestures_, kMaxPendingGestures);
  keep_newest(host_actions_, kMaxHostActions);
}

void TouchHub::submit(TouchEvent event) {
  std::lock_guard lock(mutex_);
  submit_locked(event);
}

void TouchHub::submit_gesture(Gesture gesture) {
  std::lock_guard lock(mutex_);
  // Skips the recogniser, but the gesture is numbered, recorded and checked against the claims
  // like a recognised one.
  scratch_.assign(1, gesture);
  push_gestures_locked(scratch_);
}

void TouchHub::advance(unsigned now_ms) {
  std::lock_guard lock(mutex_);
  // The host's time must not reach the timers while a script clock runs: the two count from
  // different bases, and mixing them could end a long press too early or too late.
  if (script_clock_ || recognizer_.multi_finger()) return;
  scratch_.clear();
  recognizer_.advance(now_ms, scratch_);
  push_gestures_locked(scratch_);
}

void TouchHub::cancel_all(unsigned now_ms) {
  std::lock_guard lock(mutex_);
  scratch_.clear();
  recognizer_.cancel_all(now_ms, scratch_);
  push_gestures_locked(scratch_);
}

std::vector<Gesture> TouchHub::take_host_actions() {
  std::lock_guard lock(mutex_);
  // The list may hold up to twice its bound, so it is cut before it leaves.
  keep_newest(host_actions_, kMaxHostActions);
  std::vector<Gesture> out = std::move(host_actions_);
  // A moved-from vector has no guaranteed content; clearing it makes it surely empty for the next
  // append.
  host_actions_.clear();
  return out;
}

bool TouchHub::script_active() const {
  std::lock_guard lock(mutex_);
  // Remains true after the last step until the script clock stops, so a waiting caller also sees
  // the final pointers lift.
  return !script_.empty() || script_clock_;
}

void TouchHub::record_key_synth(const KeySynthSample& sample) {
  std::lock_guard lock(mutex_);
  // The running total doubles as the write position, and after 16384 samples the oldest is
  // overwritten.
  synth_ring_[synth_total_ % kKeySynthRing] = sample;
  ++synth_total_;
}

void TouchHub::queue_script(std::vector<TouchScriptStep> steps) {
  // Sorted before the lock is taken; equal frames keep the order they were given in.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const TouchScriptStep& a, const TouchScriptStep& b) { return a.frame < b.frame; });
  std::lock_guard lock(mutex_);
  // Replaces whatever steps of an earlier script have not been played yet.
  script_.assign(steps.begin(), steps.end());
  // The next drain counts the script's frames afresh; a scripted clock already running
  // carries on from the time it reached.
  script_started_ = false;
}

std::uint32_t TouchHub::script_clock_for_drain_locked(unsigned long long frame, unsigned now_ms) {
  std::uint64_t elapsed = 0;
  if (!script_started_) {
    script_started_ = true;
    script_base_frame_ = frame;
    // Continuing from the running script clock keeps time from jumping under pointers the earlier
    // script left down.
    script_base_ms_ = script_clock_ ? script_clock_ms_ : now_ms;
    script_clock_ = true;
  } else {
    // Unsigned difference, so the caller's frame numbers must not fall below the base frame.
    elapsed = frame - script_base_frame_;
  }
  // Scaled from the whole elapsed count so that rounding errors do not add up: 60 frames give
  // 1004.562, rounded to 1005 ms, where 60 steps of 17 would give 1020.
  const auto offset = static_cast<std::uint32_t>(std::llround(static_cast<double>(elapsed) * kGuestFrameMs));
  script_clock_ms_ = script_base_ms_ + offset;
  const std::uint32_t clock = script_clock_ms_;

  // Plays all steps that are due, not just those of this frame. If drains jump from frame 2 to 5,
  // steps for 3, 4 and 5 go out together with the same time.
  while (!script_.empty() && script_.front().frame <= elapsed) {
    // Copied because pop_front destroys the element.
    const TouchScriptStep step = script_.front();
    script_.pop_front();
    TouchEvent event;
    event.t_ms = clock;
    event.phase = step.phase;
    event.pointer = step.pointer;
    event.source = TouchSource::kTcp;
    // Steps come in either space; the other pair of coordinates is worked out so that the event
    // carries both.
    if (step.drawable_space) {
      event.dx = step.x;
      event.dy = step.y;
      event.in_view = drawable_to_view_locked(step.x, step.y, &event.vx, &event.vy);
    } else {
      event.vx = step.x;
      event.vy = step.y;
      view_to_drawable_locked(step.x, step.y, &event.dx, &event.dy);
      event.in_view = step.x >= 0 && step.y >= 0 && step.x < static_cast<float>(presentation_.view_w) &&
                      step.y < static_cast<float>(presentation_.view_h);
    }
    // The locked form is needed here, since drain() already holds the mutex and std::mutex cannot
    // be taken twice by one thread.
    submit_locked(event);
  }
  return clock;
}

std::optional<TouchEvent> TouchHub::recorded_event(std::uint64_t seq) const {
  std::lock_guard lock(mutex_);
  // Zero is not a valid number, and subtracting one from it would wrap round to an unrelated slot.
  if (seq == 0) return std::nullopt;
  const TouchEvent& kept = event_ring_[(seq - 1) % kEventRing];
  // A different number in the slot means a newer event has replaced the one asked for, or that it
  // has not been recorded yet.
  return kept.seq == seq ? std::optional<TouchEvent>(kept) : std::nullopt;
}

std::optional<Gesture> TouchHub::recorded_gesture(std::uint64_t seq) const {
  std::lock_guard lock(mutex_);
  if (seq == 0) return std::nullopt;
  const Gesture& kept = gesture_ring_[(seq - 1) % kGestureRing];
  return kept.seq == seq ? std::optional<Gesture>(kept) : std::nullopt;
}

TouchDrain TouchHub::drain(unsigned long long frame, unsigned now_ms) {
  std::lock_guard lock(mutex_);
  std::uint32_t clock = now_ms;
  if (!script_.empty()) {
    // Queues the due steps first, so the timer pass and the hand-over below already include them.
    clock = script_clock_for_drain_locked(frame, now_ms);
  } else if (script_clock_) {
    clock = script_clock_ms_ + kScriptIdleStepMs;
    script_clock_ms_ = clock;
    // This drain still uses the script time; the host's time returns with the next one.
    if (recognizer_.active_count() == 0) script_clock_ = false;
  }
  // Scripted long presses follow scripted time, not the host's.
  if (!recognizer_.multi_finger()) {
    scratch_.clear();
    recognizer_.advance(clock, scratch_);
    push_gestures_locked(scratch_);
  }

  // Must come before the stamping and the moves, so the game gets no more than the bounded number
  // of entries.
  trim_lists_locked();
  for (TouchEvent& e : pending_events_) {
    e.frame = frame;
    TouchEvent& kept = event_ring_[(e.seq - 1) % kEventRing];
    // The frame is known only at hand-over, so the history copy is stamped here too. The number
    // check keeps the stamp off a slot that holds another event.
    if (kept.seq == e.seq) kept.frame = frame;
  }
  for (Gesture& g : pending_gestures_) {
    g.frame = frame;
    Gesture& kept = gesture_ring_[(g.seq - 1) % kGestureRing];
    if (kept.seq == g.seq) kept.frame = frame;
  }

  TouchDrain out;
  out.events = std::move(pending_events_);
  out.gestures = std::move(pending_gestures_);
  pending_events_.clear();
  pending_gestures_.clear();
  // Taken after the events and timers, so the points match the state in which the listed gestures
  // left the recogniser.
  recognizer_.snapshot(out.points);
  out.clock_ms = clock;
  return out;
}

}  // namespace gbavantro
