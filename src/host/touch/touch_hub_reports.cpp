// The hub's reports for tools: one-line JSON texts whose member order and number formats are
// what scripts read. Each report holds the hub mutex once while it reads and formats.
#include <locale.h>
#include <stdio.h>

#include <algorithm>
#include <cstdarg>

#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

constexpr unsigned long long kDefaultEventLimit = 512;
constexpr unsigned long long kDefaultGestureLimit = 512;
constexpr unsigned long long kDefaultSynthLimit = 1024;
constexpr unsigned long long kDiagnosticsEvents = 8192;
constexpr unsigned long long kDiagnosticsGestures = 4096;
constexpr unsigned long long kDiagnosticsSynth = 16384;

// Fixed-point numbers print as the "C" locale prints them, whatever the process locale.
class Writer {
 public:
  Writer() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    previous_ = uselocale(c_locale);
  }
  ~Writer() { uselocale(previous_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  __attribute__((format(printf, 2, 3))) void put(const char* format, ...) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
  }
  void add(const char* literal) { text += literal; }
  void boolean(bool value) { text += value ? "true" : "false"; }

  std::string text;

 private:
  locale_t previous_;
};

double f64(float value) { return static_cast<double>(value); }

void write_event(Writer& w, const TouchEvent& e) {
  w.put("{\"seq\":%llu,\"t_ms\":%u,\"frame\":%llu,\"pointer\":%d,\"phase\":\"%s\",\"source\":\"%s\",",
        static_cast<unsigned long long>(e.seq), e.t_ms, static_cast<unsigned long long>(e.frame), e.pointer,
        touch_phase_name(e.phase), touch_source_name(e.source));
  w.put("\"dx\":%.1f,\"dy\":%.1f,\"vx\":%.2f,\"vy\":%.2f,\"in_view\":", f64(e.dx), f64(e.dy), f64(e.vx), f64(e.vy));
  w.boolean(e.in_view);
  w.add("}");
}

void write_gesture(Writer& w, const Gesture& g) {
  w.put("{\"seq\":%llu,\"kind\":\"%s\",\"t_ms\":%u,\"frame\":%llu,\"pointer\":%d,",
        static_cast<unsigned long long>(g.seq), gesture_kind_name(g.kind), g.t_ms,
        static_cast<unsigned long long>(g.frame), g.pointer);
  w.put("\"x\":%.2f,\"y\":%.2f,\"start_x\":%.2f,\"start_y\":%.2f,\"velocity_x\":%.1f,\"velocity_y\":%.1f,", f64(g.x),
        f64(g.y), f64(g.start_x), f64(g.start_y), f64(g.velocity_x), f64(g.velocity_y));
  w.put("\"duration_ms\":%u,\"swipe\":\"%s\",\"fingers\":%u,\"start_in_view\":", g.duration_ms,
        swipe_direction_name(g.swipe), static_cast<unsigned>(g.fingers));
  w.boolean(g.start_in_view);
  w.put(",\"source\":\"%s\"}", touch_source_name(g.source));
}

// The first sequence number a ring of this size still holds (1 while it has not wrapped).
std::uint64_t first_kept(std::uint64_t newest, std::uint64_t ring) { return std::max(newest, ring) - (ring - 1); }

// One page of a numbered ring (sequence numbers from 1): entries after since, at most limit.
template <typename Entry>
std::string ring_page(const char* name, std::uint64_t total, std::uint64_t newest, const Entry* ring,
                      std::uint64_t ring_size, unsigned long long since, unsigned long long limit,
                      void (*write)(Writer&, const Entry&)) {
  const std::uint64_t first = first_kept(newest, ring_size);
  Writer w;
  w.put("{\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"newest\":%llu,\"%s\":[",
        static_cast<unsigned long long>(total), static_cast<unsigned long long>(newest == 0 ? 0 : first),
        static_cast<unsigned long long>(newest), name);
  // since + 1 wraps to 0 for the largest value, which max() then lifts to the oldest kept.
  std::uint64_t seq = std::max<std::uint64_t>(since + 1, first);
  for (unsigned long long written = 0; seq <= newest && written < limit; ++seq, ++written) {
    if (written > 0) w.add(",");
    write(w, ring[(seq - 1) % ring_size]);
  }
  w.add("]}");
  return w.text;
}

}  // namespace

std::string TouchHub::status_json() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TouchPresentation& p = presentation_;
  Writer w;
  w.put("{\"ok\":true,\"claims\":%u,\"active_pointers\":%u,\"script_pending\":%llu,\"script_clock\":", claims_,
        static_cast<unsigned>(recognizer_.active_count()), static_cast<unsigned long long>(script_.size()));
  w.boolean(script_clock_);
  w.put(",\"events\":%llu,\"gestures\":%llu,\"synth_frames\":%llu,", static_cast<unsigned long long>(events_total_),
        static_cast<unsigned long long>(gestures_total_), static_cast<unsigned long long>(synth_total_));
  w.put("\"drawable\":[%d,%d],\"layout\":[%d,%d,%d,%d],\"view\":[%d,%d],", p.drawable_w, p.drawable_h, p.rect_x,
        p.rect_y, p.rect_w, p.rect_h, p.view_w, p.view_h);
  w.put("\"margins\":[%u,%u,%u,%u],\"px_per_mm\":%.3f,\"insets\":[%d,%d,%d,%d]}", p.margin_left, p.margin_right,
        p.margin_top, p.margin_bottom, static_cast<double>(p.px_per_mm), p.inset_left, p.inset_top, p.inset_right,
        p.inset_bottom);
  return w.text;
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
  Writer w;
  w.put("{\"ok\":true,\"total\":%llu,\"samples\":[", static_cast<unsigned long long>(synth_total_));
  unsigned long long written = 0;
  for (std::uint64_t n = synth_total_ - std::min<std::uint64_t>(synth_total_, kKeySynthRing);
       n < synth_total_ && written < limit; ++n) {
    const KeySynthSample& s = synth_ring_[n % kKeySynthRing];
    if (s.frame < since_frame) continue;
    if (written > 0) w.add(",");
    w.put("{\"frame\":%llu,\"host\":%u,\"synth\":%u,\"composed\":%u}", static_cast<unsigned long long>(s.frame),
          static_cast<unsigned>(s.host), static_cast<unsigned>(s.synth), static_cast<unsigned>(s.composed));
    ++written;
  }
  w.add("]}");
  return w.text;
}

// Each part takes the mutex by itself, so the four are not one snapshot.
std::string TouchHub::diagnostics_json() const {
  std::string out = "{\"status\":" + status_json();
  out += ",\"events\":" + events_json(0, kDiagnosticsEvents);
  out += ",\"gestures\":" + gestures_json(0, kDiagnosticsGestures);
  out += ",\"key_synth\":" + key_synth_json(0, kDiagnosticsSynth);
  out += "}";
  return out;
}

}  // namespace gbavantro
