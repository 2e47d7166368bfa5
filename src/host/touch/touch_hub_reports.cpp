// The hub's reports for tools: one-line JSON texts whose member order and number formats are
// what scripts read. Each report holds the hub mutex once while it reads and formats; numbers
// are written whole, however large a recorded position is.
#include <algorithm>

#include "debug/server/json_writer.h"
#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

constexpr unsigned long long kDefaultEventLimit = 512;
constexpr unsigned long long kDefaultGestureLimit = 512;
constexpr unsigned long long kDefaultSynthLimit = 1024;
constexpr unsigned long long kDiagnosticsEvents = 8192;
constexpr unsigned long long kDiagnosticsGestures = 4096;
constexpr unsigned long long kDiagnosticsSynth = 16384;

using debug::JsonWriter;

// Decimals of the fixed-point members: drawable positions and velocities 1, view positions 2,
// the density 3.
constexpr int kDrawableDecimals = 1;
constexpr int kViewDecimals = 2;
constexpr int kDensityDecimals = 3;

void write_event(JsonWriter& w, const TouchEvent& e) {
  w.begin_object().member("seq", e.seq).member("t_ms", e.t_ms).member("frame", e.frame).member("pointer", e.pointer);
  w.member("phase", touch_phase_name(e.phase)).member("source", touch_source_name(e.source));
  w.member_fixed("dx", e.dx, kDrawableDecimals).member_fixed("dy", e.dy, kDrawableDecimals);
  w.member_fixed("vx", e.vx, kViewDecimals).member_fixed("vy", e.vy, kViewDecimals);
  w.member("in_view", e.in_view).end_object();
}

void write_gesture(JsonWriter& w, const Gesture& g) {
  w.begin_object().member("seq", g.seq).member("kind", gesture_kind_name(g.kind)).member("t_ms", g.t_ms);
  w.member("frame", g.frame).member("pointer", g.pointer);
  w.member_fixed("x", g.x, kViewDecimals).member_fixed("y", g.y, kViewDecimals);
  w.member_fixed("start_x", g.start_x, kViewDecimals).member_fixed("start_y", g.start_y, kViewDecimals);
  w.member_fixed("velocity_x", g.velocity_x, kDrawableDecimals);
  w.member_fixed("velocity_y", g.velocity_y, kDrawableDecimals);
  w.member("duration_ms", g.duration_ms).member("swipe", swipe_direction_name(g.swipe));
  w.member("fingers", unsigned{g.fingers}).member("start_in_view", g.start_in_view);
  w.member("source", touch_source_name(g.source)).end_object();
}

template <typename... Numbers>
void write_array(JsonWriter& w, const char* name, Numbers... numbers) {
  w.key(name).begin_array();
  (w.value(numbers), ...);
  w.end_array();
}

// The first sequence number a ring of this size still holds (1 while it has not wrapped).
std::uint64_t first_kept(std::uint64_t newest, std::uint64_t ring) { return std::max(newest, ring) - (ring - 1); }

// One page of a numbered ring (sequence numbers from 1): entries after since, at most limit.
template <typename Entry>
std::string ring_page(const char* name, std::uint64_t total, std::uint64_t newest, const Entry* ring,
                      std::uint64_t ring_size, unsigned long long since, unsigned long long limit,
                      void (*write)(JsonWriter&, const Entry&)) {
  const std::uint64_t first = first_kept(newest, ring_size);
  std::string text;
  JsonWriter w(text);
  w.begin_object().member("ok", true).member("total", total).member("oldest", newest == 0 ? 0 : first);
  w.member("newest", newest).key(name).begin_array();
  // since + 1 wraps to 0 for the largest value, which max() then lifts to the oldest kept.
  std::uint64_t seq = std::max<std::uint64_t>(since + 1, first);
  for (unsigned long long written = 0; seq <= newest && written < limit; ++seq, ++written) {
    write(w, ring[(seq - 1) % ring_size]);
  }
  w.end_array().end_object();
  return text;
}

}  // namespace

std::string TouchHub::status_json() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TouchPresentation& p = presentation_;
  std::string text;
  JsonWriter w(text);
  w.begin_object().member("ok", true).member("claims", claims_);
  w.member("active_pointers", recognizer_.active_count()).member("script_pending", script_.size());
  w.member("script_clock", script_clock_).member("events", events_total_).member("gestures", gestures_total_);
  w.member("synth_frames", synth_total_);
  write_array(w, "drawable", p.drawable_w, p.drawable_h);
  write_array(w, "layout", p.rect_x, p.rect_y, p.rect_w, p.rect_h);
  write_array(w, "view", p.view_w, p.view_h);
  write_array(w, "margins", p.margin_left, p.margin_right, p.margin_top, p.margin_bottom);
  w.member_fixed("px_per_mm", p.px_per_mm, kDensityDecimals);
  write_array(w, "insets", p.inset_left, p.inset_top, p.inset_right, p.inset_bottom);
  w.end_object();
  return text;
}

std::string TouchHub::events_json(unsigned long long since, unsigned long long limit) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ring_page("events", events_total_, next_event_seq_ - 1, event_ring_.get(), kEventRing, since,
                   limit == 0 ? kDefaultEventLimit : limit, write_event);
}

std::string TouchHub::gestures_json(unsigned long long since, unsigned long long limit) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ring_page("gestures", gestures_total_, next_gesture_seq_ - 1, gesture_ring_.get(), kGestureRing, since,
                   limit == 0 ? kDefaultGestureLimit : limit, write_gesture);
}

std::string TouchHub::key_synth_json(unsigned long long since_frame, unsigned long long limit) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (limit == 0) limit = kDefaultSynthLimit;
  std::string text;
  JsonWriter w(text);
  w.begin_object().member("ok", true).member("total", synth_total_).key("samples").begin_array();
  unsigned long long written = 0;
  for (std::uint64_t n = synth_total_ - std::min<std::uint64_t>(synth_total_, kKeySynthRing);
       n < synth_total_ && written < limit; ++n) {
    const KeySynthSample& s = synth_ring_[n % kKeySynthRing];
    if (s.frame < since_frame) continue;
    w.begin_object().member("frame", s.frame).member("host", s.host).member("synth", s.synth);
    w.member("composed", s.composed).end_object();
    ++written;
  }
  w.end_array().end_object();
  return text;
}

// Each part takes the mutex by itself, so the four are not one snapshot.
std::string TouchHub::diagnostics_json() const {
  std::string text;
  JsonWriter w(text);
  w.begin_object().key("status").raw(status_json());
  w.key("events").raw(events_json(0, kDiagnosticsEvents));
  w.key("gestures").raw(gestures_json(0, kDiagnosticsGestures));
  w.key("key_synth").raw(key_synth_json(0, kDiagnosticsSynth));
  w.end_object();
  return text;
}

}  // namespace gbavantro
